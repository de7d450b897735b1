#pragma once
// The money-screen controller over the fake host: the widgets the
// controller touches built into the money page under their attribute
// names, the real managers over the test server and a scripted prompter.

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <memory>

#include "core/config/app_config.h"
#include "core/config/constants.h"
#include "modules/cash/cash_db_fixture.h"
#include "modules/cash/currency_manager.h"
#include "support/fake_host.h"
#include "support/fake_prompter.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui/finance/finance_manager.h"

namespace varnek::finance::test {

using cash::test::new_id;
using varnek::test::FakeHost;

// The money page's widgets, as the money screens build them.
inline void build_finance_widgets(FakeHost& host) {
    const auto currency_combo = [&](const std::string& name, bool preset) {
        auto* c = host.add<QComboBox>(name);
        for (const auto& code : config::SUPPORTED_CURRENCIES()) c->addItem(QString::fromStdString(code));
        if (preset) c->setCurrentText(QString::fromStdString(host.display_currency_));
    };
    for (const std::string kind : {"cash", "card"}) {
        host.add<QComboBox>(kind + "_account_selector_combo");
        host.add<QPushButton>("edit_" + kind + "_account_btn");
        host.add<QPushButton>("delete_" + kind + "_account_btn");
        auto* t = host.add<QTableWidget>(kind + "_transaction_table", 0, 5);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        auto* box = host.add<QGroupBox>(kind + "_summary_box");
        auto* layout = new QVBoxLayout(box);
        auto* summary = host.add<QWidget>(kind + "_summary_widget");
        layout->addWidget(summary);
    }
    for (const std::string side : {"income", "expense"}) {
        host.add<QLineEdit>("daily_" + side + "_amount");
        currency_combo("daily_" + side + "_currency", true);
        host.add<QLineEdit>("daily_" + side + "_desc");
    }
    for (const char* name :
         {"daily_income_dest_account_combo", "daily_expense_source_account_combo", "st_target_account_combo",
          "exchange_source_account_combo", "exchange_dest_account_combo", "transfer_source_combo",
          "transfer_dest_combo"})
        host.add<QComboBox>(name);
    host.add<QLineEdit>("transfer_amount_entry");
    currency_combo("transfer_currency_combo", true);
    host.add<QLineEdit>("transfer_desc_entry");
    host.add<QLineEdit>("exchange_sold_amount");
    currency_combo("exchange_sold_currency", false);
    host.add<QLineEdit>("exchange_bought_amount");
    currency_combo("exchange_bought_currency", false);
    auto* rates = host.add<QTableWidget>("rates_table", 0, 3);
    rates->setHorizontalHeaderLabels({"currency", "Buy", "Sell"});
    host.add<QLabel>("rates_last_updated_label");
}

// A profile, the fake host with the money page and the controller over it.
class FinanceTest : public cash::test::CashDbTest {
protected:
    void SetUp() override {
        CashDbTest::SetUp();
        std::filesystem::remove(std::filesystem::path(config::get_app_data_directory()) / "rates_cache.json");
        make_window();
    }
    void TearDown() override {
        fm.reset();
        app.reset();
        CashDbTest::TearDown();
    }
    // Builds the host and controller again (after the cache file or the
    // feed client changed).
    void make_window(std::shared_ptr<cash::RateFeedClient> client = nullptr) {
        fm.reset();
        app = std::make_unique<FakeHost>(*data_, std::move(client));
        build_finance_widgets(*app);
        fm = std::make_unique<FinanceManager>(app->screen, stock_legs);
        app->attach(*fm);
    }
    // An account of either kind with its ledger, shown in every pick-list.
    std::string account(const std::string& kind, const std::string& name) {
        const std::string id = kind == "cash" ? add_cash_account(name) : add_card_account(name);
        register_ledger(kind, id);
        fm->update_all_account_combos();
        return id;
    }
    void register_ledger(const std::string& kind, const std::string& id) { app->managers.add_ledger(kind, id); }
    cash::FinancialTransactionManager& ledger(const std::string& kind, const std::string& id) {
        return *(kind == "cash" ? app->managers.cash_managers : app->managers.card_managers).at(id);
    }
    // Chooses the item whose data is (kind, id) in a mixed pick-list.
    void pick(const std::string& combo_name, const std::string& kind, const std::string& id) {
        QComboBox* c = app->combo(combo_name);
        const int i = c->findData(QStringList{QString::fromStdString(kind), QString::fromStdString(id)});
        ASSERT_GE(i, 0) << combo_name << " lacks " << kind << " " << id;
        c->setCurrentIndex(i);
    }
    void select_in(const std::string& selector, const std::string& id) {
        QComboBox* c = app->combo(selector);
        const int i = c->findData(QString::fromStdString(id));
        ASSERT_GE(i, 0);
        c->setCurrentIndex(i);
    }
    // A committed movement on an account's ledger.
    void book(const std::string& kind, const std::string& id, const std::string& type, double amount,
              const std::string& currency, const std::string& date = "01.01.2026") {
        ledger(kind, id).add_item(movement(date, type, amount, currency));
    }
    Rows rows_of(const std::string& account_id) {
        return db().fetch_all("SELECT * FROM financial_transactions WHERE account_id = %s ORDER BY transaction_type",
                              {account_id});
    }
    // Makes every write to a table fail until the guard ends.
    struct FailingWrites {
        std::string trigger;
        FailingWrites(const std::string& table, const std::string& event) : trigger("fail_" + table + "_" + event) {
            db().execute("CREATE TRIGGER " + trigger + " BEFORE " + event + " ON " + table +
                         " FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'write refused'");
        }
        ~FailingWrites() { db().execute("DROP TRIGGER IF EXISTS " + trigger); }
    };

    varnek::test::FakePrompter prompter;
    std::shared_ptr<stock::ExchangeStockLegs> stock_legs;
    std::unique_ptr<FakeHost> app;
    std::unique_ptr<FinanceManager> fm;
};

}  // namespace varnek::finance::test
