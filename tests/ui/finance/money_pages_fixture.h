#pragma once
// The money pages as the window builds them, over the fake host: the real
// money controller over the test server, the window's scheduled handlers
// replaced by recording fakes under their step names, and a scripted
// prompter.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/config/app_config.h"
#include "modules/cash/cash_db_fixture.h"
#include "modules/cash/currency_manager.h"
#include "support/fake_host.h"
#include "support/fake_prompter.h"
#include "support/page_checks.h"
#include "support/test_server.h"
#include "ui/finance/finance_manager.h"
#include "ui/finance/money_pages.h"
#include "ui/host/ui_steps.h"

namespace varnek::finance::test {

using varnek::test::FakeHost;

class MoneyPagesTest : public cash::test::CashDbTest {
protected:
    using PageMaker = QWidget* (*)(ui::Shell&);

    void SetUp() override {
        CashDbTest::SetUp();
        std::filesystem::remove(std::filesystem::path(config::get_app_data_directory()) / "rates_cache.json");
        // No rate feed answers unless a test starts one.
        const std::string refused = "127.0.0.1:" + std::to_string(varnek::test::free_loopback_port());
        config::set_global_setting("rates_host", Value(refused));
        config::set_global_setting(cash::PUBLIC_RATES_HOST_SETTING, Value(refused));
        make_host();
    }
    void TearDown() override {
        fm.reset();
        app.reset();
        CashDbTest::TearDown();
    }
    // A new host with the money controller attached (or not yet) and the
    // recording window handlers.
    void make_host(std::shared_ptr<cash::RateFeedClient> client = nullptr, bool attach = true,
                   const std::string& display_currency = "TRY") {
        fm.reset();
        app.reset();
        app = std::make_unique<FakeHost>(*data_, std::move(client));
        app->display_currency_ = display_currency;
        fm = std::make_unique<FinanceManager>(app->screen);
        if (attach) app->attach(*fm);
        using ui::Step;
        for (Step step : {Step::add_scheduled_transaction, Step::update_scheduled_transaction_button_states,
                          Step::complete_selected_scheduled_transaction, Step::edit_scheduled_transaction,
                          Step::delete_scheduled_transaction})
            app->page_set.provide(step, [this, step](const List&) { steps.push_back(ui::step_name(step)); });
    }
    // Builds a page into the money tab set, as the category builder does.
    QWidget* build(PageMaker make) {
        QWidget* page = make(*app);
        app->page_set.finance->addTab(page, "page");
        return page;
    }
    void build_all() {
        for (PageMaker make : {&create_income_subtab, &create_expense_subtab, &create_account_transfer_subtab,
                               &create_scheduled_transactions_subtab, &create_cash_content, &create_cards_content,
                               &create_currency_exchange_tab})
            build(make);
    }
    // An account of either kind with its ledger, listed in every pick-list.
    std::string account(const std::string& kind, const std::string& name) {
        const std::string id = kind == "cash" ? add_cash_account(name) : add_card_account(name);
        app->managers.add_ledger(kind, id);
        fm->update_all_account_combos();
        return id;
    }
    cash::FinancialTransactionManager& ledger_of(const std::string& kind, const std::string& id) {
        return *(kind == "cash" ? app->managers.cash_managers : app->managers.card_managers).at(id);
    }
    void book(const std::string& kind, const std::string& id, const std::string& type, double amount,
              const std::string& currency) {
        ledger_of(kind, id).add_item(movement("01.01.2026", type, amount, currency));
    }
    void pick(const std::string& combo_name, const std::string& kind, const std::string& id) {
        QComboBox* c = app->combo(combo_name);
        const int i = c->findData(QStringList{QString::fromStdString(kind), QString::fromStdString(id)});
        ASSERT_GE(i, 0) << combo_name;
        c->setCurrentIndex(i);
    }
    Rows rows_of(const std::string& account_id) {
        return db().fetch_all(
            "SELECT * FROM financial_transactions WHERE account_id = %s AND is_deleted = 0 ORDER BY transaction_type",
            {account_id});
    }
    void type_into(const std::string& line, const std::string& text) {
        app->line(line)->setText(QString::fromStdString(text));
    }
    QPushButton* button(QWidget* page, const std::string& key) {
        QPushButton* b = varnek::test::button_with_text(*page, QString::fromStdString(key));
        EXPECT_NE(b, nullptr) << key;
        return b;
    }

    varnek::test::FakePrompter prompter;
    std::unique_ptr<FinanceManager> fm;
    std::unique_ptr<FakeHost> app;
    std::vector<std::string> steps;
};

}  // namespace varnek::finance::test
