#pragma once
// The profile database of the test support with the real stock managers
// of the "Product" kind, a currency manager whose rates come from its
// cache file (the feeds unreachable), and the fake host as the main
// window the dialogs find through their parent.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "core/config/app_config.h"
#include "core/db/data_manager.h"
#include "core/db/records.h"
#include "core/db/settings_manager.h"
#include "core/db_mysql/random_id.h"
#include "modules/cash/currency_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"
#include "support/fake_host.h"
#include "support/fake_prompter.h"
#include "support/profile_db.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui/dialogs/payment/neighbour_dialogs.h"

namespace varnek::ui::payment::test {

// USD buys at 34.50 TRY and sells at 34.60; EUR 37.00 / 37.20.
inline constexpr const char* kRates =
    R"({"USD": {"Alış": "34,50", "Satış": "34,60"}, "EUR": {"Alış": "37,00", "Satış": "37,20"}})";

class PaymentDbTest : public varnek::test::ProfileDbTest {
protected:
    void SetUp() override {
        ProfileDbTest::SetUp();
        profile_id = profile_;
        dm = data_.get();
        products = std::make_unique<stock::ProductDefinitionManager>(*dm, stock::StockType::PRODUCT);
        stock = std::make_unique<stock::StockManager>(*dm);
        const std::string refused = "127.0.0.1:" + std::to_string(varnek::test::free_loopback_port());
        config::set_global_setting("rates_host", Value(refused));
        config::set_global_setting(cash::PUBLIC_RATES_HOST_SETTING, Value(refused));
        varnek::test::write_file(
            (std::filesystem::path(config::get_app_data_directory()) / "rates_cache.json").string(), kRates);
        currency = std::make_unique<cash::CurrencyManager>();
        window = std::make_unique<varnek::test::FakeHost>(*dm);
    }
    void TearDown() override {
        set_gold_entry_opener(nullptr);
        set_remote_scan_opener(nullptr);
        window.reset();
        ProfileDbTest::TearDown();
    }

    void add_definition(const std::string& name, const std::string& karat, double purchase, double sale) {
        products->add_item(db::records::ProductDefinition().make({{"product_name", Value(name)},
                                                                  {"karat_purity", Value(karat)},
                                                                  {"default_purchase_price", Value(purchase)},
                                                                  {"default_sale_price", Value(sale)}}));
    }
    // The depot of that name; the stock manager may already have made the
    // default one ("Merkez"), which is then used.
    std::string add_depot(const std::string& name) {
        if (auto row = db().fetch_one(
                "SELECT id FROM depots WHERE profile_id = %s AND name = %s AND is_deleted = 0", {profile_id, name}))
            return depot_ids[name] = row->get("id").to_text();
        const std::string id = db::new_uuid4();
        db().execute("INSERT INTO depots (id, profile_id, name) VALUES (%s, %s, %s)", {id, profile_id, name});
        depot_ids[name] = id;
        return id;
    }
    // One stock row: a barcoded piece when `barcode` is given.
    void add_stock(const std::string& depot, const std::string& item, double quantity, const std::string& barcode = "",
                   double grams = 0, const std::string& created = "2026-01-01 10:00:00") {
        db().execute(
            "INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, quantity, quantity_gr, "
            "purchase_price_base, unique_barcode, is_deleted, created_at) VALUES (%s, %s, %s, 'Product', %s, %s, %s, "
            "0, %s, 0, %s)",
            {db::new_uuid4(), profile_id, depot_ids.at(depot), item, quantity, grams, barcode, created});
    }
    db::Record cash_account(const std::string& id, const std::string& name) {
        return db::records::CashAccount().make({{"id", Value(id)}, {"name", Value(name)}});
    }
    db::Record card_account(const std::string& id, const std::string& name) {
        return db::records::CardAccount().make({{"id", Value(id)}, {"name", Value(name)}});
    }

    std::string profile_id;
    db::DataManager* dm = nullptr;
    std::unique_ptr<stock::ProductDefinitionManager> products;
    std::unique_ptr<stock::StockManager> stock;
    std::unique_ptr<cash::CurrencyManager> currency;
    std::unique_ptr<varnek::test::FakeHost> window;
    std::map<std::string, std::string> depot_ids;
    varnek::test::FakePrompter prompter;
};

// Presses a key on a widget as the keyboard would: an ignored key travels
// on to the parents (the dialog's default button).
inline void press(QWidget* widget, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &up);
}

}  // namespace varnek::ui::payment::test
