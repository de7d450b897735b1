#pragma once
// A small main window for the money-screen controller: it holds the widgets
// the controller touches under their attribute names, the real managers
// over the test server, a scripted prompter and edit dialog, and records
// the refresh calls and status messages.

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <deque>
#include <filesystem>
#include <map>

#include "core/config/app_config.h"
#include "core/config/constants.h"
#include "modules/cash/cash_db_fixture.h"
#include "modules/cash/currency_manager.h"
#include "support/fake_prompter.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui/app_context.h"
#include "ui/finance/finance_manager.h"

namespace varnek::finance::test {

using cash::test::new_id;

class FixtureWindow : public ui::AppContext {
public:
    FixtureWindow(db::DataManager& dm, std::shared_ptr<cash::RateFeedClient> client = nullptr)
        : dm_(dm), cash_accounts_(dm), card_accounts_(dm), currency_(std::move(client)) {
        user_ = Map{{"username", "admin"}, {"role", "admin"}};
        build_widgets();
    }

    // --- AppContext ---
    db::DataManager& data_manager() override { return dm_; }
    cash::CurrencyManager& currency_manager() override { return currency_; }
    cash::CashAccountManager& cash_account_manager() override { return cash_accounts_; }
    cash::CardAccountManager& card_account_manager() override { return card_accounts_; }
    ui::TransactionManagers& cash_managers() override { return cash_managers_; }
    ui::TransactionManagers& card_managers() override { return card_managers_; }
    finance::FinanceManager* finance_manager() override { return finance_; }
    const config::SafeLangDict& lang() const override { return lang_; }
    const Map& current_user() const override { return user_; }
    std::string display_currency() const override { return display_currency_; }
    QWidget* widget(const std::string& name) const override {
        auto it = widgets_.find(name);
        return it == widgets_.end() ? nullptr : it->second.data();
    }
    void set_widget(const std::string& name, QWidget* w) override { widgets_[name] = w; }
    QWidget* window() override { return &window_; }
    std::optional<Map> run_edit_transaction_dialog(const Map& transaction) override {
        dialog_inputs.push_back(transaction);
        if (dialog_answers.empty()) return std::nullopt;
        auto a = dialog_answers.front();
        dialog_answers.pop_front();
        return a;
    }
    void _show_status_message(const std::string& message, int timeout_ms = 3000) override {
        statuses.push_back(message);
        status_timeouts.push_back(timeout_ms);
    }
    // The finance refresh as the main window runs it.
    void refresh_cash_table() override {
        calls.push_back("refresh_cash_table");
        if (!finance_) return;
        finance_->update_cash_transaction_display();
        finance_->update_card_transaction_display();
        finance_->update_all_account_combos();
    }
    void refresh_current_account_table() override { calls.push_back("refresh_current_account_table"); }
    void refresh_dashboard_cards() override { calls.push_back("refresh_dashboard_cards"); }
    void refresh_account_balances() override { calls.push_back("refresh_account_balances"); }
    void reload_related_combos() override {
        calls.push_back("reload_related_combos");
        if (finance_) finance_->update_all_account_combos();
    }
    void update_all_displays(bool) override { calls.push_back("update_all_displays"); }
    // Like the main window: the first hundred rows now, the rest on a later
    // turn of the event loop.
    void populate_table_in_batches(QTableWidget* table, int count,
                                   const std::function<void(int)>& fill_row) override {
        table->setRowCount(0);
        table->setRowCount(count);
        for (int i = 0; i < std::min(count, 100); ++i) fill_row(i);
        QTimer::singleShot(0, table, [count, fill_row] {
            for (int i = 100; i < count; ++i) fill_row(i);
        });
    }

    // --- fixture helpers ---
    void attach(finance::FinanceManager& fm) { finance_ = &fm; }
    // A ledger for an existing account row, as the service container makes it.
    void register_ledger(const std::string& kind, const std::string& id) {
        auto& map = kind == "cash" ? cash_managers_ : card_managers_;
        map[id] = std::make_shared<cash::FinancialTransactionManager>(dm_, kind + "_transactions_" + id);
    }
    cash::FinancialTransactionManager& ledger(const std::string& kind, const std::string& id) {
        return *(kind == "cash" ? cash_managers_ : card_managers_).at(id);
    }
    template <typename W>
    W* w(const std::string& name) {
        return qobject_cast<W*>(widget(name));
    }
    QComboBox* combo(const std::string& name) { return w<QComboBox>(name); }
    QLineEdit* line(const std::string& name) { return w<QLineEdit>(name); }
    QTableWidget* table(const std::string& name) { return w<QTableWidget>(name); }
    // Chooses the item whose data is (kind, id) in a mixed pick-list.
    void pick(const std::string& combo_name, const std::string& kind, const std::string& id) {
        QComboBox* c = combo(combo_name);
        const int i = c->findData(QStringList{QString::fromStdString(kind), QString::fromStdString(id)});
        ASSERT_GE(i, 0) << combo_name << " lacks " << kind << " " << id;
        c->setCurrentIndex(i);
    }
    void select_in(const std::string& selector, const std::string& id) {
        QComboBox* c = combo(selector);
        const int i = c->findData(QString::fromStdString(id));
        ASSERT_GE(i, 0);
        c->setCurrentIndex(i);
    }
    void drop_widget(const std::string& name) {
        delete widget(name);
        widgets_.erase(name);
    }

    config::SafeLangDict lang_;
    Map user_;
    std::string display_currency_ = "TRY";
    std::vector<std::string> calls;
    std::vector<std::string> statuses;
    std::vector<int> status_timeouts;
    std::deque<std::optional<Map>> dialog_answers;
    std::vector<Map> dialog_inputs;

private:
    template <typename W, typename... A>
    W* add(const std::string& name, A&&... args) {
        auto* widget = new W(std::forward<A>(args)...);
        widget->setParent(&window_);
        widgets_[name] = widget;
        return widget;
    }
    void currency_combo(const std::string& name, bool preset) {
        auto* c = add<QComboBox>(name);
        for (const auto& code : config::SUPPORTED_CURRENCIES()) c->addItem(QString::fromStdString(code));
        if (preset) c->setCurrentText(QString::fromStdString(display_currency_));
    }
    void build_widgets() {
        for (const std::string kind : {"cash", "card"}) {
            add<QComboBox>(kind + "_account_selector_combo");
            add<QPushButton>("edit_" + kind + "_account_btn");
            add<QPushButton>("delete_" + kind + "_account_btn");
            auto* t = add<QTableWidget>(kind + "_transaction_table", 0, 5);
            t->setEditTriggers(QAbstractItemView::NoEditTriggers);
            auto* box = new QGroupBox(&window_);
            auto* layout = new QVBoxLayout(box);
            auto* summary = new QWidget;
            layout->addWidget(summary);
            widgets_[kind + "_summary_widget"] = summary;
            widgets_[kind + "_summary_box"] = box;
        }
        for (const std::string side : {"income", "expense"}) {
            add<QLineEdit>("daily_" + side + "_amount");
            currency_combo("daily_" + side + "_currency", true);
            add<QLineEdit>("daily_" + side + "_desc");
        }
        for (const char* name :
             {"daily_income_dest_account_combo", "daily_expense_source_account_combo", "st_target_account_combo",
              "exchange_source_account_combo", "exchange_dest_account_combo", "transfer_source_combo",
              "transfer_dest_combo"})
            add<QComboBox>(name);
        add<QLineEdit>("transfer_amount_entry");
        currency_combo("transfer_currency_combo", true);
        add<QLineEdit>("transfer_desc_entry");
        add<QLineEdit>("exchange_sold_amount");
        currency_combo("exchange_sold_currency", false);
        add<QLineEdit>("exchange_bought_amount");
        currency_combo("exchange_bought_currency", false);
        auto* rates = add<QTableWidget>("rates_table", 0, 3);
        rates->setHorizontalHeaderLabels({"currency", "Buy", "Sell"});
        add<QLabel>("rates_last_updated_label");
    }

    QWidget window_;
    db::DataManager& dm_;
    cash::CashAccountManager cash_accounts_;
    cash::CardAccountManager card_accounts_;
    cash::CurrencyManager currency_;
    ui::TransactionManagers cash_managers_, card_managers_;
    std::map<std::string, QPointer<QWidget>> widgets_;
    finance::FinanceManager* finance_ = nullptr;
};

// A profile, its fixture window and the controller over it.
class FinanceTest : public cash::test::CashDbTest {
protected:
    void SetUp() override {
        CashDbTest::SetUp();
        std::filesystem::remove(std::filesystem::path(config::get_app_data_directory()) / "rates_cache.json");
        make_window();
    }
    // Builds the window and controller again (after the cache file or the
    // feed client changed).
    void make_window(std::shared_ptr<cash::RateFeedClient> client = nullptr) {
        fm.reset();
        app = std::make_unique<FixtureWindow>(*data_, std::move(client));
        fm = std::make_unique<FinanceManager>(*app, stock_legs);
        app->attach(*fm);
    }
    // An account of either kind with its ledger, shown in every pick-list.
    std::string account(const std::string& kind, const std::string& name) {
        const std::string id = kind == "cash" ? add_cash_account(name) : add_card_account(name);
        app->register_ledger(kind, id);
        fm->update_all_account_combos();
        return id;
    }
    // A committed movement on an account's ledger.
    void book(const std::string& kind, const std::string& id, const std::string& type, double amount,
              const std::string& currency, const std::string& date = "01.01.2026") {
        app->ledger(kind, id).add_item(movement(date, type, amount, currency));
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
    std::unique_ptr<FixtureWindow> app;
    std::unique_ptr<FinanceManager> fm;
};

}  // namespace varnek::finance::test
