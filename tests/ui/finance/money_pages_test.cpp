// The money pages built as the window builds them: their widgets, presets,
// validators, tab order and first button states, and the bookings their
// buttons make through the real money controller.

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QTimer>
#include <QDate>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QTest>

#include "core/config/language.h"
#include "support/https_test_server.h"
#include "support/screenshots.h"
#include "ui/finance/money_pages_fixture.h"
#include "ui/finance/rates_feed.h"

namespace varnek::finance::test {
namespace {

using varnek::test::next_tab_stop;

// Builds money pages into a fake host, works their widgets as a user would and compares the
// outcome with the database, the prompter and the widgets themselves. A click goes from the page
// to the FinanceManager attached to the host and on to the account's ledger; a refusal comes back
// as a recorded prompter box. Pages are usually built before account() is called, because that
// call refills the pick-lists. Scheduled-transaction buttons end in fakes that record step names.
// The rate tests near the end add a local HTTPS feed and count its requests.
const char* const kAmountFields[] = {"daily_income_amount", "daily_expense_amount", "transfer_amount_entry",
                                     "st_amount_entry",     "exchange_sold_amount", "exchange_bought_amount"};

// Returns the entries in list order, so comparing the result checks the order too.
std::vector<std::string> items_of(QComboBox* c) {
    std::vector<std::string> out;
    for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
    return out;
}

// Widgets are looked up by name through the host, and an unregistered name gives null, as the last
// check shows. A renamed widget therefore fails here with its name in the message, not as a null
// pointer in a later test.
TEST_F(MoneyPagesTest, EveryPageHoldsItsWidgetsUnderTheirNames) {
    build_all();
    for (const char* name :
         {"daily_income_amount", "daily_income_currency", "daily_income_desc", "daily_income_dest_account_combo",
          "daily_expense_amount", "daily_expense_currency", "daily_expense_desc",
          "daily_expense_source_account_combo", "transfer_source_combo", "transfer_dest_combo",
          "transfer_amount_entry", "transfer_currency_combo", "transfer_desc_entry", "st_due_date", "st_type_combo",
          "st_amount_entry", "st_currency_combo", "st_description_entry", "st_target_account_combo",
          "st_person_combo", "scheduled_transactions_table", "st_complete_btn", "st_edit_btn", "st_delete_btn",
          "cash_account_selector_combo", "edit_cash_account_btn", "delete_cash_account_btn",
          "cash_transaction_table", "cash_edit_btn", "cash_delete_btn", "cash_summary_widget",
          "card_account_selector_combo", "edit_card_account_btn", "delete_card_account_btn",
          "card_transaction_table", "card_edit_btn", "card_delete_btn", "card_summary_widget",
          "exchange_source_account_combo", "exchange_dest_account_combo", "exchange_sold_amount",
          "exchange_sold_currency", "exchange_bought_amount", "exchange_bought_currency", "rates_last_updated_label",
          "rates_table"})
        EXPECT_NE(app->widget(name), nullptr) << name;
    // Built by no page of this category.
    EXPECT_EQ(app->widget("quick_acc_account_combo"), nullptr);
}

TEST_F(MoneyPagesTest, CurrencyListsStartOnTheDisplayCurrencyOnlyWhenItIsSupported) {
    const struct {
        const char* display;
        // The match is exact: CHF is not in the list and "usd" differs in case, so both leave the
        // first entry, TRY, current.
        const char* expected;
    } cases[] = {{"TRY", "TRY"}, {"USD", "USD"}, {"GBP", "GBP"}, {"CHF", "TRY"}, {"usd", "TRY"}};
    const std::vector<std::string> supported{"TRY", "USD", "EUR", "GBP"};
    for (const auto& c : cases) {
        // The display currency has to be in the host before the pages are built, since the lists
        // are preset from it. Each case therefore starts with a new host and new pages.
        make_host(nullptr, true, c.display);
        build_all();
        for (const char* name : {"daily_income_currency", "daily_expense_currency", "transfer_currency_combo",
                                 "st_currency_combo"}) {
            EXPECT_EQ(app->combo(name)->currentText().toStdString(), c.expected) << c.display << " " << name;
            EXPECT_EQ(items_of(app->combo(name)), supported) << name;
        }
        // The exchange page leaves its first currency current.
        for (const char* name : {"exchange_sold_currency", "exchange_bought_currency"}) {
            // Expected to be TRY in each case, even where the display currency is USD or GBP and
            // the other forms follow it.
            EXPECT_EQ(app->combo(name)->currentText(), "TRY") << c.display << " " << name;
            EXPECT_EQ(items_of(app->combo(name)), supported) << name;
        }
    }
}

TEST_F(MoneyPagesTest, AmountFieldsTakeDigitsWithOneMarkAndAtMostTwoDecimals) {
    build_all();
    // Comma and point both serve as the decimal mark, with at least one digit before it and at
    // most two after. "12," is already acceptable, while ",5" is not. A point never groups
    // thousands, so "1.234,5" counts as two marks and is refused.
    const char* const accepted[] = {"", "0", "7", "1250", "12,", "12.", "12,5", "12.55", "0,01"};
    const char* const refused[] = {"12.555", "-5", "+5", "abc", "1 2", "1,2,3", "1.2.3", ",5", ".5", "1e3", "1.234,5"};
    for (const char* field : kAmountFields) {
        QLineEdit* edit = app->line(field);
        ASSERT_NE(edit, nullptr) << field;
        for (const char* t : accepted) EXPECT_TRUE(varnek::test::accepts(edit, t)) << field << " '" << t << "'";
        for (const char* t : refused) EXPECT_FALSE(varnek::test::typable(edit, t)) << field << " '" << t << "'";
    }
}

TEST_F(MoneyPagesTest, TabWalksEachFormInItsOrder) {
    // The returned pages are kept because the push buttons without a name are found by their text
    // within a page, and "save" stands on both the income and the expense page.
    QWidget* income = build(&create_income_subtab);
    QWidget* expense = build(&create_expense_subtab);
    QWidget* transfer = build(&create_account_transfer_subtab);
    QWidget* scheduled = build(&create_scheduled_transactions_subtab);
    QWidget* cash = build(&create_cash_content);
    QWidget* exchange = build(&create_currency_exchange_tab);
    const auto w = [&](const char* name) { return app->widget(name); };
    // Each inner list is the expected tab order of one page. Adding or moving a field on a page
    // means changing its list here as well.
    const std::vector<std::vector<QWidget*>> chains = {
        {w("daily_income_amount"), w("daily_income_currency"), w("daily_income_desc"),
         w("daily_income_dest_account_combo"), button(income, "save")},
        {w("daily_expense_amount"), w("daily_expense_currency"), w("daily_expense_desc"),
         w("daily_expense_source_account_combo"), button(expense, "save")},
        {w("transfer_source_combo"), w("transfer_dest_combo"), w("transfer_amount_entry"),
         w("transfer_currency_combo"), w("transfer_desc_entry"), button(transfer, "execute_transfer")},
        {w("st_due_date"), w("st_type_combo"), w("st_amount_entry"), w("st_currency_combo"),
         w("st_description_entry"), w("st_target_account_combo"), w("st_person_combo"), button(scheduled, "add"),
         w("scheduled_transactions_table"), w("st_complete_btn"), w("st_edit_btn"), w("st_delete_btn")},
        {w("cash_account_selector_combo"), button(cash, "add_cash_account"), w("edit_cash_account_btn"),
         w("delete_cash_account_btn"), w("cash_transaction_table"), w("cash_edit_btn"), w("cash_delete_btn")},
        {w("exchange_source_account_combo"), w("exchange_dest_account_combo"), w("exchange_sold_amount"),
         w("exchange_sold_currency"), w("exchange_bought_amount"), w("exchange_bought_currency"),
         button(exchange, "execute_exchange"), button(exchange, "refresh"), w("rates_table")},
    };
    // Checks neighbouring pairs, so i stops one before the end: a chain of five widgets gives four
    // checks. Where the focus goes after the last widget is left open.
    for (std::size_t c = 0; c < chains.size(); ++c)
        for (std::size_t i = 0; i + 1 < chains[c].size(); ++i)
            EXPECT_EQ(next_tab_stop(chains[c][i], chains[c]), chains[c][i + 1]) << "chain " << c << " after " << i;
}

// The object name is what a style sheet can select a button by. autoDefault decides whether Enter
// clicks a focused QPushButton; outside a dialog Qt leaves it off, so the pages must switch it on
// where Enter should book. The empty name for "refresh" means it keeps the plain look.
TEST_F(MoneyPagesTest, FormButtonsCarryTheThemeNamesAndEnterOnlyWhereMeant) {
    QWidget* income = build(&create_income_subtab);
    QWidget* transfer = build(&create_account_transfer_subtab);
    QWidget* scheduled = build(&create_scheduled_transactions_subtab);
    QWidget* exchange = build(&create_currency_exchange_tab);
    const struct {
        QPushButton* b;
        const char* object_name;
        bool auto_default;
    } cases[] = {{button(income, "save"), "primaryButton", true},
                 {button(transfer, "execute_transfer"), "primaryButton", true},
                 {button(scheduled, "add"), "primaryButton", false},
                 {button(exchange, "execute_exchange"), "primaryButton", true},
                 {button(exchange, "refresh"), "", false},
                 {qobject_cast<QPushButton*>(app->widget("st_complete_btn")), "primaryButton", false},
                 {qobject_cast<QPushButton*>(app->widget("st_delete_btn")), "dangerButton", false}};
    for (const auto& c : cases) {
        // button() and qobject_cast can both yield null, for a missing text or a widget that is
        // not a push button, so this check comes before the pointer is used.
        ASSERT_NE(c.b, nullptr);
        EXPECT_EQ(c.b->objectName().toStdString(), c.object_name) << c.b->text().toStdString();
        EXPECT_EQ(c.b->autoDefault(), c.auto_default) << c.b->text().toStdString();
    }
}

// ---- income and expense ---------------------------------------------------------------

TEST_F(MoneyPagesTest, IncomeAndExpenseBookThroughTheControllerAndRefuseAnOverdraft) {
    QWidget* income = build(&create_income_subtab);
    QWidget* expense = build(&create_expense_subtab);
    // Created after the pages, so account() fills their lists. It is the only account, so both
    // forms already stand on it and nothing has to be picked.
    const std::string kasa = account("cash", "Ana Kasa");

    // The comma is read as a decimal mark: the ledger must hold 150.5.
    type_into("daily_income_amount", "150,5");
    type_into("daily_income_desc", "Satış");
    button(income, "save")->click();
    Rows rows = rows_of(kasa);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].get("transaction_type").to_text(), "Income");
    EXPECT_DOUBLE_EQ(rows[0].get("amount").as_double(), 150.5);
    EXPECT_EQ(rows[0].get("description").to_text(), "Satış");
    // A successful booking empties the amount and the description but leaves the currency, ready
    // for the next entry.
    EXPECT_TRUE(app->line("daily_income_amount")->text().isEmpty());
    EXPECT_TRUE(app->line("daily_income_desc")->text().isEmpty());
    EXPECT_EQ(app->combo("daily_income_currency")->currentText(), "TRY");

    // More than the account holds: refused, the form keeps what was typed.
    type_into("daily_expense_amount", "200");
    type_into("daily_expense_desc", "Kira");
    button(expense, "save")->click();
    EXPECT_EQ(rows_of(kasa).size(), 1u);
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().kind, "warning");
    // The balance has a fraction and is shown as 150.50, while the whole request is shown as 200.
    // The first word is a text key, which the fake host shows as it is.
    EXPECT_EQ(prompter.shown.back().text, "insufficient_balance!\n\nMevcut: 150.50 TRY\nİstenen: 200 TRY");
    EXPECT_EQ(app->line("daily_expense_amount")->text(), "200");
    EXPECT_EQ(app->line("daily_expense_desc")->text(), "Kira");

    // Enter on the focused save button books as a click does.
    type_into("daily_expense_amount", "50");
    // Works because the save button has autoDefault switched on; a plain button in a page would
    // ignore Return.
    QTest::keyClick(button(expense, "save"), Qt::Key_Return);
    rows = rows_of(kasa);
    ASSERT_EQ(rows.size(), 2u);
    // rows_of sorts by transaction type, and "Expense" comes before "Income", so the newer booking
    // is row 0.
    EXPECT_EQ(rows[0].get("transaction_type").to_text(), "Expense");
    EXPECT_DOUBLE_EQ(rows[0].get("amount").as_double(), 50.0);
    EXPECT_EQ(rows[0].get("description").to_text(), "Kira");
}

TEST_F(MoneyPagesTest, WithoutAnAccountSavingWarnsAndBooksNothing) {
    QWidget* income = build(&create_income_subtab);
    // Refills the lists while no account exists, so the form has nothing selected when it is
    // saved.
    fm->update_all_account_combos();
    EXPECT_EQ(app->combo("daily_income_dest_account_combo")->count(), 0);
    type_into("daily_income_amount", "10");
    button(income, "save")->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "warning");
    EXPECT_EQ(prompter.shown[0].text, "no_selection");
    // Asks for the whole profile, since there is no account to ask by.
    EXPECT_EQ(db().fetch_all("SELECT id FROM financial_transactions WHERE profile_id = %s", {profile_}).size(), 0u);
}

TEST_F(MoneyPagesTest, TheSaveButtonReachesTheControllerOfTheMomentOfTheClick) {
    // The page is built while the host has no controller, and the controller is attached
    // afterwards. A page that kept the controller it found at build time would book nothing here,
    // so the handler must look it up at the click.
    make_host(nullptr, /*attach=*/false);
    QWidget* income = build(&create_income_subtab);
    app->attach(*fm);
    const std::string kasa = account("cash", "Kasa");
    type_into("daily_income_amount", "25");
    button(income, "save")->click();
    EXPECT_EQ(rows_of(kasa).size(), 1u);
}

// ---- transfer -------------------------------------------------------------------------------

TEST_F(MoneyPagesTest, TransferRefusesOneAccountOnBothSidesAndMovesMoneyAcrossKinds) {
    QWidget* transfer = build(&create_account_transfer_subtab);
    const std::string kasa = account("cash", "Ana Kasa");
    const std::string banka = account("card", "Banka");
    // Booked straight into the ledger, so the 40 transferred below is covered.
    book("cash", kasa, "Income", 100, "TRY");
    QPushButton* execute = button(transfer, "execute_transfer");

    // Both lists start on the same first account.
    EXPECT_EQ(app->combo("transfer_source_combo")->currentData(), app->combo("transfer_dest_combo")->currentData());
    type_into("transfer_amount_entry", "40");
    execute->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "accounts_must_be_different");
    // The one row is the opening income; the refused transfer added none.
    EXPECT_EQ(rows_of(kasa).size(), 1u);

    // Changing the destination is enough for the second try, because the refused form still holds
    // the 40.
    pick("transfer_dest_combo", "card", banka);
    execute->click();
    Rows source = rows_of(kasa), dest = rows_of(banka);
    ASSERT_EQ(source.size(), 2u);
    ASSERT_EQ(dest.size(), 1u);
    // The sort by type puts the transfer's expense before the opening income, so source[0] is the
    // new row.
    EXPECT_EQ(source[0].get("transaction_type").to_text(), "Expense");
    EXPECT_DOUBLE_EQ(source[0].get("amount").as_double(), 40.0);
    EXPECT_EQ(dest[0].get("transaction_type").to_text(), "Income");
    // The two halves of a transfer carry the same related_id, which is how they can be matched
    // across accounts.
    EXPECT_EQ(source[0].get("related_id"), dest[0].get("related_id"));
    EXPECT_TRUE(app->line("transfer_amount_entry")->text().isEmpty());
    // An entry's data is the pair of kind and id, so value(1) is the id. The destination must
    // still be the card account after the transfer.
    EXPECT_EQ(app->combo("transfer_dest_combo")->currentData().toStringList().value(1).toStdString(), banka);

    // Back from the card to the cash account, more than the card holds.
    pick("transfer_source_combo", "card", banka);
    pick("transfer_dest_combo", "cash", kasa);
    // The card holds exactly the 40 just received, so 41 is one too many. The 40 tried next
    // empties the account and must pass: the limit itself is allowed.
    type_into("transfer_amount_entry", "41");
    execute->click();
    EXPECT_EQ(prompter.shown.back().text, "insufficient_balance for 'Banka' in TRY!");
    EXPECT_EQ(rows_of(banka).size(), 1u);
    type_into("transfer_amount_entry", "40");
    execute->click();
    EXPECT_EQ(rows_of(banka).size(), 2u);
    // The cash account now has its opening income, the 40 sent and the 40 returned; the card has
    // one income and one expense.
    EXPECT_EQ(rows_of(kasa).size(), 3u);
}

// ---- exchange -------------------------------------------------------------------------------

TEST_F(MoneyPagesTest, ExchangeOnOneAccountNeedsTwoCurrencies) {
    QWidget* exchange = build(&create_currency_exchange_tab);
    // With a single account, both lists of the exchange page stand on it without a pick.
    const std::string kasa = account("cash", "Kasa");
    // The 100 USD cover the 10 sold, so a refusal below cannot be for lack of money.
    book("cash", kasa, "Income", 100, "USD");
    QPushButton* execute = button(exchange, "execute_exchange");
    EXPECT_EQ(items_of(app->combo("exchange_source_account_combo")), items_of(app->combo("exchange_dest_account_combo")));

    // The same account and the same currency on both sides creates nothing
    // but two rows: refused.
    type_into("exchange_sold_amount", "10");
    type_into("exchange_bought_amount", "12");
    app->combo("exchange_sold_currency")->setCurrentText("USD");
    app->combo("exchange_bought_currency")->setCurrentText("USD");
    execute->click();
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().kind, "warning");
    EXPECT_EQ(prompter.shown.back().text, "accounts_must_be_different");
    EXPECT_EQ(rows_of(kasa).size(), 1u);
    EXPECT_EQ(app->line("exchange_sold_amount")->text(), "10");

    // Dollars into lira on the same account is an exchange.
    app->combo("exchange_bought_currency")->setCurrentText("TRY");
    // 345 lira for 10 dollars is a rate of 34.5. This fixture points the rate hosts at a port that
    // refuses connections, so the exchange has to work without a fresh rate.
    type_into("exchange_bought_amount", "345");
    prompter.answers.push_back(true);  // should the rate be far from the market's
    execute->click();
    Rows rows = rows_of(kasa);
    // The opening income plus one row for the currency given and one for the currency received.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(app->line("exchange_sold_amount")->text().isEmpty());
    EXPECT_TRUE(app->line("exchange_bought_amount")->text().isEmpty());
    // As on the income form, amounts are cleared while the chosen currencies stay.
    EXPECT_EQ(app->combo("exchange_sold_currency")->currentText(), "USD");
    EXPECT_EQ(app->combo("exchange_bought_currency")->currentText(), "TRY");
}

// ---- account pages --------------------------------------------------------------------------

TEST_F(MoneyPagesTest, AccountPagesStartWithOnlyTheAddButtonEnabled) {
    QWidget* cash = build(&create_cash_content);
    QWidget* card = build(&create_cards_content);
    for (const char* kind : {"cash", "card"}) {
        // The widget names of the two pages differ only in their kind, so they are put together
        // from it: "edit_" + "cash" + "_account_btn". The names on both pages have to keep this
        // pattern.
        const std::string k = kind;
        QWidget* page = k == "cash" ? cash : card;
        EXPECT_TRUE(button(page, "add_" + k + "_account")->isEnabled()) << kind;
        for (const std::string& name : {"edit_" + k + "_account_btn", "delete_" + k + "_account_btn", k + "_edit_btn",
                                       k + "_delete_btn"})
            EXPECT_FALSE(app->widget(name)->isEnabled()) << name;
        QTableWidget* table = app->table(k + "_transaction_table");
        EXPECT_EQ(table->rowCount(), 0);
        EXPECT_EQ(table->columnCount(), 5);
        EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        // Column 0 holds the check boxes and keeps a fixed width of 30, while the other four
        // columns share the remaining space.
        EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        EXPECT_EQ(table->horizontalHeader()->sectionSize(0), 30);
        for (int col = 1; col < 5; ++col)
            EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(col), QHeaderView::Stretch);
        EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "date");
        // Until an account is picked the summary is an empty widget without a layout; picking one
        // puts a filled widget in its place.
        EXPECT_EQ(app->widget(k + "_summary_widget")->layout(), nullptr);
    }
}

TEST_F(MoneyPagesTest, PickingAnAccountListsItsMovementsAndReplacesTheSummaryInItsGroup) {
    build(&create_cash_content);
    build(&create_cards_content);
    account("cash", "A Kasa");
    const std::string b = account("cash", "B Kasa");
    const std::string banka = account("card", "Banka");
    book("cash", b, "Income", 100, "TRY");
    // book() writes to the ledger directly. The expense form would refuse this, as the account has
    // no USD, but the test needs a negative net.
    book("cash", b, "Expense", 5, "USD");
    book("card", banka, "Income", 7, "EUR");

    QComboBox* selector = app->combo("cash_account_selector_combo");
    EXPECT_EQ(selector->currentText(), "A Kasa");  // the refill chose silently
    // The refill set the current account without loading its movements, so the table is still
    // empty until the user picks.
    EXPECT_EQ(app->table("cash_transaction_table")->rowCount(), 0);
    // A QPointer turns null when its widget is destroyed, which a raw pointer could not show. The
    // parent is read now, while the old widget is still in place.
    QPointer<QWidget> old_summary = app->widget("cash_summary_widget");
    QWidget* group = old_summary->parentWidget();

    selector->setCurrentIndex(selector->findData(QString::fromStdString(b)));
    QTableWidget* table = app->table("cash_transaction_table");
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_TRUE(app->widget("edit_cash_account_btn")->isEnabled());
    EXPECT_TRUE(app->widget("delete_cash_account_btn")->isEnabled());
    QWidget* summary = app->widget("cash_summary_widget");
    // The same name must now lead to a different widget: the summary is replaced, not refilled.
    ASSERT_NE(summary, old_summary.data());
    EXPECT_EQ(summary->parentWidget(), group);
    // A count of 1 proves that the old summary left the group's layout; if the new one had merely
    // been added, the count would be 2.
    ASSERT_EQ(group->layout()->count(), 1);
    EXPECT_EQ(group->layout()->itemAt(0)->widget(), summary);
    // deleteLater waits for the event loop, which does not run here, so the pending deletions are
    // delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old_summary.isNull());
    std::vector<std::string> texts;
    for (QLabel* l : summary->findChildren<QLabel*>()) texts.push_back(l->text().toStdString());
    // One pair of labels per currency, without conversion: 100 in, nothing out for TRY, and 5 out,
    // nothing in for USD.
    EXPECT_EQ(texts, (std::vector<std::string>{"<b>TRY net:</b>", "100", "<b>USD net:</b>", "-5"}));

    // The card page's list stays as it was.
    EXPECT_EQ(app->table("card_transaction_table")->rowCount(), 0);
    QComboBox* card_selector = app->combo("card_account_selector_combo");
    // The card list already stands on index 0, its only account, and setting the same index again
    // emits no signal. Going through -1 makes the second call a real change that loads the
    // movements.
    card_selector->setCurrentIndex(-1);
    card_selector->setCurrentIndex(0);
    EXPECT_EQ(app->table("card_transaction_table")->rowCount(), 1);
    // table still points at the cash table: loading the card page must not have touched its two
    // rows.
    EXPECT_EQ(table->rowCount(), 2);
}

TEST_F(MoneyPagesTest, MovementButtonsFollowTheSelection) {
    build(&create_cash_content);
    account("cash", "A Kasa");
    const std::string b = account("cash", "B Kasa");
    book("cash", b, "Income", 1, "TRY");
    book("cash", b, "Income", 2, "TRY");
    QComboBox* selector = app->combo("cash_account_selector_combo");
    // Picking the second account is a real change of index, so its two movements are loaded; the
    // items used below exist only after that.
    selector->setCurrentIndex(selector->findData(QString::fromStdString(b)));
    QTableWidget* table = app->table("cash_transaction_table");
    QWidget* edit = app->widget("cash_edit_btn");
    QWidget* del = app->widget("cash_delete_btn");

    // One selected cell is enough; it need not be the check box column.
    table->item(0, 4)->setSelected(true);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(del->isEnabled());
    table->item(1, 2)->setSelected(true);  // cells in two rows
    EXPECT_TRUE(edit->isEnabled());
    table->clearSelection();
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(del->isEnabled());
    // The check boxes stay tickable although the cells are not editable.
    EXPECT_TRUE(table->item(0, 0)->flags() & Qt::ItemIsUserCheckable);
}

TEST_F(MoneyPagesTest, DeletingAccountsOrMovementsNeedsTheDeleteRight) {
    QWidget* cash = build(&create_cash_content);
    (void)cash;
    const std::string a = account("cash", "A Kasa");
    const std::string b = account("cash", "B Kasa");
    book("cash", b, "Income", 1, "TRY");
    // Both users may see the accounts, but only delete_all may delete. The first case carries an
    // unrelated right, to show that having some permission does not open the delete buttons.
    const struct {
        const char* permission;
        bool may_delete;
    } cases[] = {{"perm_add_income", false}, {"delete_all", true}};
    for (const auto& c : cases) {
        // A staff user needs the accounts in allowed_cash_accounts as well as the view right, so
        // both ids are listed and the second account can be picked.
        app->user_ = Map{{"role", "staff"},
                         {"permissions", List{"perm_cash_view", c.permission}},
                         {"allowed_cash_accounts", List{a, b}}};
        // The user changed after the lists were filled, so they are refilled under the new rights
        // before an account is picked.
        fm->update_all_account_combos();
        QComboBox* selector = app->combo("cash_account_selector_combo");
        selector->setCurrentIndex(selector->findData(QString::fromStdString(b)));
        app->table("cash_transaction_table")->item(0, 1)->setSelected(true);
        // Boxes of the previous case are dropped, so the count of 2 below stands for this case's
        // two clicks, one on the movement and one on the account.
        prompter.shown.clear();
        qobject_cast<QPushButton*>(app->widget("cash_delete_btn"))->click();
        qobject_cast<QPushButton*>(app->widget("delete_cash_account_btn"))->click();
        ASSERT_EQ(prompter.shown.size(), 2u) << c.permission;
        for (const auto& box : prompter.shown) {
            if (c.may_delete) {
                EXPECT_EQ(box.kind, "question") << c.permission;  // answered No
            } else {
                EXPECT_EQ(box.kind, "warning");
                EXPECT_EQ(box.title, "Yetki Hatası");
                EXPECT_EQ(box.text, "Bu kaydı silmeye yetkiniz yok.\n(Yönetici onayı gerekir)");
            }
        }
        // Holds in both cases: the first user is refused, and the second is asked but answers No.
        // As nothing is deleted, both cases can use the same account and movement.
        EXPECT_EQ(rows_of(b).size(), 1u);
        EXPECT_TRUE(cash_accounts_->find_by_id(b).has_value());
    }
}

// ---- scheduled transactions -----------------------------------------------------------------

TEST_F(MoneyPagesTest, ScheduledFormStartsAWeekAheadWithTheListButtonsAskedOnce) {
    QWidget* page = build(&create_scheduled_transactions_subtab);
    auto* due = qobject_cast<QDateEdit*>(app->widget("st_due_date"));
    ASSERT_NE(due, nullptr);
    EXPECT_EQ(due->date(), QDate::currentDate().addDays(7));
    // The field shows day, month and four-digit year, whatever the locale of the machine running
    // the test.
    EXPECT_EQ(due->text(), QDate::currentDate().addDays(7).toString("dd.MM.yyyy"));
    EXPECT_TRUE(due->calendarPopup());
    QComboBox* type = app->combo("st_type_combo");
    EXPECT_FALSE(type->isEditable());
    EXPECT_EQ(items_of(type), (std::vector<std::string>{"income", "expense"}));
    EXPECT_EQ(type->currentIndex(), 0);
    QComboBox* person = app->combo("st_person_combo");
    // The person can be typed freely, as the list starts empty, whereas the type is limited to its
    // two entries.
    EXPECT_TRUE(person->isEditable());
    EXPECT_EQ(person->lineEdit()->placeholderText(), "person_name_placeholder");
    EXPECT_EQ(person->count(), 0);
    QTableWidget* table = app->table("scheduled_transactions_table");
    EXPECT_EQ(table->columnCount(), 7);
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    std::vector<std::string> headers;
    for (int c = 0; c < 7; ++c) {
        headers.push_back(table->horizontalHeaderItem(c)->text().toStdString());
        EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(c), QHeaderView::Stretch);
    }
    EXPECT_EQ(headers, (std::vector<std::string>{"due_date", "transaction_type", "amount", "person", "description",
                                                 "source", "status"}));
    // Building the page asks for the button states once, through the step the window provides. The
    // fake only records the call, so it is the sole entry.
    EXPECT_EQ(steps, std::vector<std::string>{"_update_scheduled_transaction_button_states"});

    // The account list is the refresher's.
    const std::string kasa = account("cash", "Kasa");
    // The list holds pairs of kind and id, and the new account must have become current without a
    // pick.
    EXPECT_EQ(app->combo("st_target_account_combo")->currentData().toStringList().value(1).toStdString(), kasa);
    (void)page;
}

TEST_F(MoneyPagesTest, ScheduledControlsReachTheWindowsHandlers) {
    QWidget* page = build(&create_scheduled_transactions_subtab);
    // Drops the call made while the page was built, so the list compared below holds only what the
    // controls cause.
    steps.clear();
    button(page, "add")->click();
    qobject_cast<QPushButton*>(app->widget("st_complete_btn"))->click();
    qobject_cast<QPushButton*>(app->widget("st_edit_btn"))->click();
    qobject_cast<QPushButton*>(app->widget("st_delete_btn"))->click();
    QTableWidget* table = app->table("scheduled_transactions_table");
    // The handlers are fakes and add nothing to the table, so a row is put in by hand to have
    // something to select.
    table->setRowCount(1);
    table->setItem(0, 0, new QTableWidgetItem("01.01.2027"));
    table->item(0, 0)->setSelected(true);
    // The order matters: four clicks, one step each, and last the selection change, which asks for
    // the button states again.
    EXPECT_EQ(steps, (std::vector<std::string>{"_add_scheduled_transaction", "_complete_selected_scheduled_transaction",
                                               "_edit_scheduled_transaction", "_delete_scheduled_transaction",
                                               "_update_scheduled_transaction_button_states"}));
}

TEST_F(MoneyPagesTest, AHandlerThatRaisesIsShownNotPassedOn) {
    // Takes the place of the recording fake that make_host provided for this step.
    app->page_set.provide(ui::Step::add_scheduled_transaction,
                          [](const List&) { throw std::runtime_error("plan store unavailable"); });
    QWidget* page = build(&create_scheduled_transactions_subtab);
    // The exception must be caught before it reaches Qt, which does not support exceptions passing
    // through its signal handling; otherwise the test would never get to its checks. The text of
    // what() goes into a critical box instead.
    button(page, "add")->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "critical");
    EXPECT_EQ(prompter.shown[0].text, "plan store unavailable");
}

}  // namespace
}  // namespace varnek::finance::test

namespace varnek::finance::test {
namespace {


// MoneyPagesTest with a feed that answers. The base SetUp points both host settings at a refusing
// port and makes a host without a client, so this one overwrites the settings and then makes the
// host again with a client that accepts the test certificate.
class RatesPageTest : public MoneyPagesTest {
protected:
    void SetUp() override {
        MoneyPagesTest::SetUp();
        server.start();
        server.set_route(kMirror, 200, kFeed);
        config::set_global_setting("rates_host", Value(server.host_port()));
        config::set_global_setting(cash::PUBLIC_RATES_HOST_SETTING, Value(server.host_port()));
        auto client = std::make_shared<cash::RateFeedClient>();
        client->add_ca_certificates(varnek::test::HttpsTestServer::ca_certificates());
        make_host(client);
    }
    // Counts the requests the server received for the feed's path, which shows whether a refresh
    // went out or was held back.
    int fetches() const { return server.request_count(kMirror); }
    varnek::test::HttpsTestServer server;
};

TEST_F(RatesPageTest, TheFirstRefreshComesAboutASecondAfterTheLoopStarts) {
    QElapsedTimer clock;
    // Started before the page is built, so the measured time includes the whole delay before the
    // first refresh.
    clock.start();
    build(&create_currency_exchange_tab);
    QTableWidget* table = app->table("rates_table");
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "currency");
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Buy");
    EXPECT_EQ(table->horizontalHeaderItem(2)->text(), "Sell");
    EXPECT_TRUE(app->w<QLabel>("rates_last_updated_label")->text().isEmpty());
    // qWait runs the event loop, so a refresh without a delay would have happened by now. The next
    // two checks show that neither the table nor the server has seen one.
    QTest::qWait(400);
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(fetches(), 0);
    // Polls while events are processed, and allows up to ten seconds for the fetch on a slow
    // machine.
    QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 9, 10000);
    // 950 and not 1000, because Qt's coarse timers may fire up to five percent early: 1000 - 50 =
    // 950.
    EXPECT_GE(clock.elapsed(), 950);
    EXPECT_EQ(fetches(), 1);
    // The first refresh also replaces the header "currency" the page was built with.
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Unit (TRY)");
    EXPECT_EQ(table->item(0, 0)->text(), "USD");
    EXPECT_TRUE(app->w<QLabel>("rates_last_updated_label")->text().startsWith("Last Update: "));
}

TEST_F(RatesPageTest, TheRefreshButtonRefillsWithoutDuplicatesAndNeverNestsAFetch) {
    app->managers.currency.cache_duration = std::chrono::seconds(0);  // every refresh asks the feed
    QWidget* page = build(&create_currency_exchange_tab);
    QPushButton* refresh = button(page, "refresh");
    refresh->click();
    refresh->click();
    QTableWidget* table = app->table("rates_table");
    // Two refreshes of nine instruments leave nine rows; if the table were not emptied first,
    // there would be 18.
    EXPECT_EQ(table->rowCount(), 9);
    EXPECT_EQ(fetches(), 2);

    // A click waiting in the queue while a refresh lets events through
    // before its fetch starts no second fetch inside the first.
    app->statuses.clear();
    // A timer of zero is due as soon as events are processed. The click below is already inside
    // its refresh when it lets events through, so this second click arrives in the middle of it.
    // With refresh as the context object, the timer is dropped if the button is destroyed.
    QTimer::singleShot(0, refresh, [refresh] { refresh->click(); });
    refresh->click();
    // Two earlier fetches and one for the outer click. A nested fetch would make four.
    EXPECT_EQ(fetches(), 3);
    // One pair of messages, so the click in between did not report a refresh of its own either.
    EXPECT_EQ(app->statuses, (std::vector<std::string>{"updating_rates", "rates_updated"}));
    EXPECT_EQ(table->rowCount(), 9);
}

}  // namespace
}  // namespace varnek::finance::test

namespace varnek::finance::test {
namespace {

// A picture of the cash account page as a cashier sees it, on request
// (VARNEK_SCREENSHOT_DIR, under a real X server).
TEST_F(MoneyPagesTest, Screenshot) {
    // Without a folder the test is skipped, so an ordinary run writes no picture.
    const auto dir = varnek::test::screenshot_folder();
    if (!dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
    // The shipped Turkish texts, as a shop's desktop shows them.
    app->lang_ = config::load_language("TR");
    QWidget* page = build(&create_cash_content);
    // This account becomes the current one during the refill, so picking the second below is a
    // real change and loads its movements.
    account("cash", "Ana Kasa");
    const std::string vitrin = account("cash", "Vitrin Kasası");
    ledger_of("cash", vitrin).add_item(movement("17.12.2026", "Income", 12500, "TRY", "Bilezik satışı - Ayşe Demir"));
    ledger_of("cash", vitrin).add_item(movement("18.12.2026", "Expense", 1750.5, "TRY", "Dükkan kirası"));
    ledger_of("cash", vitrin).add_item(movement("19.12.2026", "Income", 300, "USD", "Döviz girişi"));
    QComboBox* selector = app->combo("cash_account_selector_combo");
    selector->setCurrentIndex(selector->findData(QString::fromStdString(vitrin)));
    // A selected row also enables the edit and delete buttons, so the picture shows them in their
    // active state.
    app->table("cash_transaction_table")->selectRow(1);
    app->page_set.finance->setCurrentWidget(page);
    app->page_set.finance->setTabText(app->page_set.finance->indexOf(page), "Kasa Hesapları");
    // A fixed size keeps the layout of the picture the same from one desktop to another.
    app->page_set.finance->resize(1100, 650);
    ASSERT_TRUE(varnek::test::save_screenshot(*app->page_set.finance, *dir, "cash_account_page.png"));
}

}  // namespace
}  // namespace varnek::finance::test
