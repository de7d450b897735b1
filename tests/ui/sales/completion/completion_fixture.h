#pragma once
// Completing counter sales on the real window against the private test
// server: the counter-sale fixture with gold pieces, coins and scrap in
// stock, a scripted payment dialog that pays in cash, and a wait for the
// booking worker. The per-piece and barcode choice dialogs are the real
// ones, run through the scripted prompter.

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/number_text.h"
#include "modules/sales/counter_cart.h"
#include "modules/stock/barcode_history_manager.h"
#include "modules/stock/stock_manager.h"
#include "ui/crm/crm_manager.h"
#include "ui/dialogs/barcodes/barcode_selection_dialogs.h"
#include "ui/dialogs/barcodes/created_barcodes_dialog.h"
#include "ui/dialogs/barcodes/gold_entry_dialog.h"
#include "ui/dialogs/payment/payment_dialog.h"
#include "ui/sales/counter_fixture.h"
#include "ui/sales/sale_completion.h"

namespace varnek::ui::test {

class CompletionTest : public CounterTest {
protected:
    void SetUp() override {
        CounterTest::SetUp();
        open();
        vitrin = add_depot("Vitrin");
        kasa = add_depot("Kasa Arkasi");
        bilezik = add_definition("Product", "Bilezik", Map{{"karat_purity", "22"}});
        add_definition("Ziynet", "Çeyrek");
        add_definition("Scrap", "Hurda 22");
    }
    void TearDown() override {
        if (locker.joinable()) locker.join();
        CounterTest::TearDown();
    }

    SaleCompletion& completion() { return *window->sale_completion; }

    void add_piece(const std::string& depot_id, const std::string& barcode, double grams,
                   const std::string& item = "Bilezik", double quantity = 1) {
        db().execute(
            "INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, quantity_gr, "
            "purchase_price_base, unique_barcode, is_deleted, created_at) VALUES (%s, %s, %s, 'Product', %s, %s, "
            "%s, 1000, %s, 0, %s)",
            {new_id(), profile_id, depot_id, item, quantity, grams, barcode,
             "2026-01-01 10:00:0" + std::to_string(piece_count++ % 10)});
        window->barcode_history_manager->register_buy(barcode, item, grams, "22", "Toptanci", 1000.0, "Alis");
    }
    // A gold line as the per-piece dialog makes it, or without barcodes.
    Map gold_line(const Value& barcodes, double quantity = 1, const std::string& depot = "Vitrin",
                  double price = 1000) {
        Map line = sales::product_line(bilezik, "Bilezik", 5.0, "", "22", price, "TRY", depot);
        line.set("quantity", quantity);
        line.set("unique_barcode", barcodes);
        line.set("subtotal", quantity * price);
        return line;
    }

    // The payment dialog pays the whole amount into the first cash account
    // (or is cancelled); what it was opened with is kept.
    void pay_in_cash() {
        prompter.dialogs.push_back([this](QDialog& shown) {
            auto& d = dynamic_cast<payment::PaymentDialog&>(shown);
            paid.push_back({d.total_amount, d.display_currency, d.person_name, d.product_trade_direction});
            d.payment_mode_combo->setCurrentIndex(0);
            d.account_combo->setCurrentIndex(0);
            d.cash_amount_entry->setText(QString::fromStdString(number::fixed(d.total_amount, 2)));
            d._add_payment_part();
            d.accept();
            return d.result();
        });
    }
    void cancel_payment() {
        prompter.dialogs.push_back([this](QDialog& shown) {
            auto& d = dynamic_cast<payment::PaymentDialog&>(shown);
            paid.push_back({d.total_amount, d.display_currency, d.person_name, d.product_trade_direction});
            return int(QDialog::Rejected);
        });
    }
    // The per-piece dialog filled with these barcodes (and weights, on a
    // purchase) and confirmed.
    void enter_pieces(std::vector<std::pair<std::string, std::string>> rows) {
        prompter.dialogs.push_back([rows](QDialog& shown) {
            auto& d = dynamic_cast<barcodes::AdvancedGoldEntryDialog&>(shown);
            for (std::size_t r = 0; r < rows.size(); ++r) {
                d.table->item(int(r), 0)->setText(QString::fromStdString(rows[r].first));
                if (!rows[r].second.empty()) d.table->item(int(r), 1)->setText(QString::fromStdString(rows[r].second));
            }
            d.verify();
            return d.result();
        });
    }
    // Waits until the booking worker has reported and been released.
    static bool wait_for(SaleCompletion& c, int ms = 30000) {
        QDeadlineTimer deadline(ms);
        while (c.worker() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !c.worker();
    }
    bool wait_booking() { return wait_for(completion()); }

    void complete(const std::string& kind, const std::string& dir) { page(kind, dir).complete_button->click(); }

    long long count(const std::string& table) {
        return db().fetch_one("SELECT COUNT(*) AS n FROM `" + table + "` WHERE profile_id = %s", {profile_id})
            ->get("n")
            .as_int();
    }
    // The live stock rows carrying the barcode with quantity above 0.
    long long in_stock(const std::string& barcode) {
        return db().fetch_one("SELECT COUNT(*) AS n FROM stock_items WHERE profile_id = %s AND unique_barcode = %s "
                              "AND quantity > 0 AND is_deleted = 0",
                              {profile_id, barcode})
            ->get("n")
            .as_int();
    }
    double quantity_of(const std::string& kind, const std::string& item) {
        return db().fetch_one("SELECT COALESCE(SUM(quantity), 0) AS q FROM stock_items WHERE profile_id = %s AND "
                              "stock_type = %s AND item_type_name = %s AND is_deleted = 0",
                              {profile_id, kind, item})
            ->get("q")
            .to_number()
            .value_or(-1);
    }
    // Holds a lock on the gold stock rows of the profile for `ms`, so a
    // booking that writes them waits meanwhile; returns once it is held.
    void hold_stock_lock(int ms) {
        std::atomic<bool> held{false};
        locker = std::thread([this, ms, &held] {
            db().transaction_scope([&](db::Cursor& c) {
                c.execute("SELECT id FROM stock_items WHERE profile_id = %s FOR UPDATE", {profile_id});
                c.fetchall();
                held = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            });
        });
        while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::vector<std::string> boxes(const std::string& kind = "") const {
        std::vector<std::string> out;
        for (const auto& s : prompter.shown)
            if (kind.empty() || s.kind == kind) out.push_back(s.title + "|" + s.text);
        return out;
    }

    struct Paid {
        double total;
        std::string currency, person, direction;
    };
    std::vector<Paid> paid;
    std::string vitrin, kasa, bilezik;
    int piece_count = 0;
    std::thread locker;
};

}  // namespace varnek::ui::test
