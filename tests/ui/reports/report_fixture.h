/*
 * Lets a test fill a profile, open the main window on it, pick a report and read back the table
 * and the cards. The order matters: depots, accounts, ledger rows, sales and taxes are written
 * first, then open builds the window and sets the tools and report pointers, which are null before
 * that. From then on choose and the readers all go through tools. The writing helpers use rows or
 * the profile's data directly, so they work without a window.
 */
#pragma once
// The report page of the real main window over a fresh profile: rows
// written through the profile's own managers before the window opens (so
// the window's ledgers and the page's lists see them), a fixed day for the
// presets, and readers of the page's table and cards.

#include <QComboBox>
#include <QLabel>
#include <QTableWidget>

#include "core/db/records.h"
#include "modules/sales/sale_manager.h"
#include "support/fake_host.h"
#include "ui/main_window/main_window_fixture.h"
#include "ui/reports/report_manager.h"
#include "ui/tools/tools_page.h"

namespace varnek::ui::test {

namespace records = db::records;

// The items of the type chooser, by position.
enum Item {
    // The values are passed to the chooser as indices, and the headings between the reports take
    // up positions too. An entry added to the chooser therefore shifts all values after it.
    FIN_HEADER = 0,
    PROFIT = 1,
    CASH_FLOW = 2,
    STOCK_HEADER = 3,
    PRODUCT_STOCK = 4,
    SCRAP_STOCK = 5,
    ZIYNET_STOCK = 6,
    CUSTOMER_HEADER = 7,
    STATEMENT = 8,
    SERVICE_HEADER = 9,
    SERVICE = 10,
    OTHER_HEADER = 11,
    TAX = 12,
};

class ReportPageTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        rows = std::make_unique<varnek::test::ProfileManagers>(*data_);
    }
    void TearDown() override {
        // Taken down in the reverse order of creation: the window first, then the managers, and
        // only then the base class, whose data the managers were built on.
        window.reset();
        rows.reset();
        MainWindowTest::TearDown();
    }

    // The window for that user, its report page and controller on 16
    // December 2026.
    void open(std::optional<Map> user = std::nullopt) {
        // Replaces the page and the controller along with the window, so both pointers are fetched
        // again here.
        make_window(std::move(user));
        tools = window->page_set.tools;
        report = window->report_manager.get();
        // Reads the member at each call instead of copying it, so a test can change day after
        // opening and the presets follow.
        report->today = [this] { return day; };
        // The page itself opens on the real current month, so both ends of the range are set by
        // hand to keep the results the same on any day.
        tools->report_start_date_entry->setDate(QDate(2026, 12, 1));
        tools->report_end_date_entry->setDate(QDate(2026, 12, 16));
    }
    // Acts through the chooser's change signal, so choosing the entry that is already current
    // starts nothing.
    void choose(Item item) { tools->report_type_combo->setCurrentIndex(item); }

    // ---- rows of the profile ------------------------------------------------
    std::string depot(const std::string& name) {
        // Adds the depot and returns its id, looked up by name, which is the form staff expects in
        // its list of depots.
        rows->depots.add_item(records::Depot().make({{"name", name}}));
        return *rows->depots.get_id_by_name(name);
    }
    std::string account(const std::string& kind, const std::string& name) {
        // Any kind other than "cash" makes a card account. The id is already in the record when
        // make returns, so it can be read after the record has been added.
        const db::Record a = kind == "cash" ? records::CashAccount().make({{"name", name}})
                                            : records::CardAccount().make({{"name", name}});
        (kind == "cash" ? static_cast<db::BaseManager&>(rows->cash_accounts)
                        : static_cast<db::BaseManager&>(rows->card_accounts))
            .add_item(a);
        return a.text("id");
    }
    void transaction(const std::string& kind, const std::string& account_id, const std::string& date,
                     const std::string& type, double amount, const std::string& description = "") {
        // Each account has a ledger of its own, named after kind and id, such as
        // "cash_transactions_" followed by the id. The kind must be the one the account was made
        // with, or the row lands in a ledger that account does not use.
        cash::FinancialTransactionManager ledger(*data_, kind + "_transactions_" + account_id);
        ledger.add_item(records::FinancialTransaction().make({{"transaction_date", date},
                                                              {"transaction_type", type},
                                                              {"original_amount", amount},
                                                              {"currency", "TRY"},
                                                              {"base_amount", amount},
                                                              {"description", description},
                                                              {"account_id", account_id}}));
    }
    void sale(const std::string& date, double amount, const std::string& customer) {
        sales::SaleManager(*data_).add_item(records::Sale().make({{"sale_date", date},
                                                                  {"customer_full_name", customer},
                                                                  {"products_sold", List{}},
                                                                  {"total_amount", amount},
                                                                  {"currency", "TRY"},
                                                                  {"payment_method", "Nakit"}}));
    }
    void tax_record(const std::string& created_at, double tax) {
        // Written as plain SQL so that the test can choose created_at. The subtotal is fixed at
        // 1000, so a tax of 200 gives a grand total of 1200.
        db().execute_non_query(
            "INSERT INTO tax_applications (id, profile_id, source_table, source_id, subtotal, tax_total, "
            "grand_total, currency, snapshot_json, created_at) VALUES (%s, %s, 'sales', 's', 1000, %s, %s, 'TRY', "
            "'{}', %s)",
            {Value(new_id()), Value(profile_id), Value(tax), Value(1000 + tax), Value(created_at)});
    }
    // A staff user with the report page and these depots and accounts.
    static Map staff(const List& depots, const List& cash = {}, const List& card = {}) {
        // Takes ids, not names. Cash and card accounts are empty lists unless given, so a test has
        // to name the accounts the user may see.
        return Map{{"username", "personel"},       {"role", "employee"},        {"name", "Personel"},
                   {"permissions", List{"perm_reports"}}, {"allowed_depots", depots}, {"allowed_cash_accounts", cash},
                   {"allowed_card_accounts", card}};
    }

    // ---- what the page shows ---------------------------------------------------
    QTableWidget* table() const { return tools->report_transactions_table; }
    std::vector<std::string> column(int c) const {
        std::vector<std::string> out;
        // A cell without an item counts as an empty text, so the result has one entry for each row
        // and the indices match the table.
        for (int r = 0; r < table()->rowCount(); ++r)
            out.push_back(table()->item(r, c) ? table()->item(r, c)->text().toStdString() : std::string());
        return out;
    }
    std::string header(int c) const {
        const QTableWidgetItem* h = table()->horizontalHeaderItem(c);
        return h ? h->text().toStdString() : std::string();
    }
    // Cards are counted from 1, as in the summary keys; any number other than 1 or 2 gives the
    // third card.
    QFrame* card(int i) const { return i == 1 ? tools->card1 : i == 2 ? tools->card2 : tools->card3; }
    std::string card_title(int i) const { return card(i)->findChild<QLabel*>("cardTitle")->text().toStdString(); }
    std::string card_value(int i) const { return card(i)->findChild<QLabel*>("cardValue")->text().toStdString(); }
    std::string card_style(int i) const {
        return card(i)->findChild<QLabel*>("cardValue")->styleSheet().toStdString();
    }
    // True only when all three are hidden, so one card left showing is enough to make it false.
    bool cards_hidden() const { return card(1)->isHidden() && card(2)->isHidden() && card(3)->isHidden(); }

    std::unique_ptr<varnek::test::ProfileManagers> rows;
    ToolsPage* tools = nullptr;
    ReportManager* report = nullptr;
    Date day{2026, 12, 16};
};

}  // namespace varnek::ui::test
