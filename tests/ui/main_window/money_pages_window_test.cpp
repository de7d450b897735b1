// The money pages in the real window: the scheduled list's buttons follow
// the selection through the window's own handler, the window runs the two
// edit dialogs through the prompter, and the repair page's buttons are the
// window's.

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTableWidget>

#include "main_window_fixture.h"
#include "ui/dialogs/transactions/edit_scheduled_transaction_dialog.h"
#include "ui/dialogs/transactions/edit_transaction_dialog.h"
#include "ui/finance/finance_manager.h"

namespace varnek::ui::test {
namespace {

// Tests insert rows straight into the test database, have the window redraw its tables, then act
// through the page's own widgets and check button states or the stored row. open() has to come
// first: it creates the window that money() dereferences and the account id that insert_plan()
// writes as a plan's target.
class MoneyWindowTest : public MainWindowTest {
protected:
    // The account is stored before the window exists, so it is there when the combos are filled.
    // make_window() turns start_runtime off, so the startup flag is cleared and the combos are
    // refilled by hand.
    void open() {
        kasa = add_account("Kasa", "cash");
        make_window();
        window->_startup_phase = false;
        window->finance_manager()->update_all_account_combos();
    }
    std::string add_account(const std::string& name, const std::string& kind) {
        const std::string id = new_id();
        db().execute("INSERT INTO financial_accounts (id, profile_id, name, type) VALUES (%s, %s, %s, %s)",
                     {id, profile_id, name, kind});
        return id;
    }
    // The status also goes into the description ("plan Pending"), which tells the rows apart in a
    // failing test.
    std::string insert_plan(const std::string& status) {
        const std::string id = new_id();
        db().execute(
            "INSERT INTO scheduled_transactions (id, profile_id, due_date, transaction_type, amount, currency, "
            "description, target, status, is_deleted) VALUES (%s, %s, %s, 'Income', 100, 'TRY', %s, %s, %s, 0)",
            {id, profile_id, Date{2027, 1, 5}, "plan " + status, kasa, status});
        return id;
    }
    FinancePage& money() { return *window->page_set.finance; }
    // Matches the id kept as UserRole data in the given column, so tests do not depend on the
    // table's sort order. The cells in that column need an item, because item() is dereferenced;
    // an id that is not found gives -1.
    int row_of(QTableWidget* table, int column, const std::string& id) {
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, column)->data(Qt::UserRole).toString().toStdString() == id) return r;
        return -1;
    }
    std::string kasa;
};

TEST_F(MoneyWindowTest, TheScheduledButtonsFollowTheSelectionOfPendingAndCompletedPlans) {
    open();
    const std::string pending = insert_plan("Pending");
    const std::string completed = insert_plan("Completed");
    window->update_scheduled_transactions_display();
    QTableWidget* table = money().scheduled_transactions_table;
    ASSERT_EQ(table->rowCount(), 2);
    // Reads the buttons afresh on each call, in the order complete, edit, delete.
    const auto states = [&] {
        return std::vector<bool>{money().st_complete_btn->isEnabled(), money().st_edit_btn->isEnabled(),
                                 money().st_delete_btn->isEnabled()};
    };
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false}));
    // Column 3 here and column 1 below: the buttons must follow the row, whichever of its cells is
    // picked.
    table->setCurrentCell(row_of(table, 0, pending), 3);
    EXPECT_EQ(states(), (std::vector<bool>{true, true, true}));
    // A completed plan cannot be completed again, so only the first flag drops while edit and
    // delete stay on.
    table->setCurrentCell(row_of(table, 0, completed), 1);
    EXPECT_EQ(states(), (std::vector<bool>{false, true, true}));
    // clearSelection() leaves the current cell where it was, so the buttons must follow the
    // selection and not the current cell.
    table->clearSelection();
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false}));
}

TEST_F(MoneyWindowTest, TheWindowRunsTheScheduledEditDialogAndStoresItsData) {
    open();
    const std::string plan = insert_plan("Pending");
    window->update_scheduled_transactions_display();
    QTableWidget* table = money().scheduled_transactions_table;
    table->setCurrentCell(row_of(table, 0, plan), 0);
    // The answer is queued before the click because the dialog runs inside it. A dialog of another
    // type makes the reference cast throw.
    prompter.dialogs.push_back([](QDialog& d) {
        auto& edit = dynamic_cast<EditScheduledTransactionDialog&>(d);
        // The decimal comma is read as a point, 250,75 becoming 250.75, and the outer spaces of
        // the description are trimmed before storing.
        edit.st_amount_entry->setText("250,75");
        edit.st_description_entry->setText("  kira  ");
        return static_cast<int>(QDialog::Accepted);
    });
    qobject_cast<QPushButton*>(money().st_edit_btn.data())->click();
    const Row row = db().fetch_one("SELECT * FROM scheduled_transactions WHERE id = %s", {plan}).value_or(Row{});
    EXPECT_DOUBLE_EQ(row.get("amount").as_double(), 250.75);
    EXPECT_EQ(row.get("description").to_text(), "kira");
    // The script never touches the target, so saving must keep the account the plan was inserted
    // with.
    EXPECT_EQ(row.get("target").to_text(), kasa);
}

TEST_F(MoneyWindowTest, TheWindowRunsTheMoneyEditDialogAndACancelChangesNothing) {
    open();
    window->page_set.finance->setCurrentIndex(0);
    money().daily_income_amount->setText("100");
    window->finance_manager()->_add_daily_transaction("Income");
    window->finance_manager()->update_cash_transaction_display();
    QTableWidget* table = money().cash_transaction_table;
    ASSERT_EQ(table->rowCount(), 1);
    // This table keeps its ids in column 1, unlike the scheduled list, which has them in column 0.
    const std::string id = table->item(0, 1)->data(Qt::UserRole).toString().toStdString();
    table->setCurrentCell(0, 4);

    auto* edit = qobject_cast<QPushButton*>(money().cash_edit_btn.data());
    ASSERT_TRUE(edit->isEnabled());
    edit->click();  // no answer queued: cancelled
    // Queries the database on each call, so it sees what was stored and not what the table shows.
    const auto amount = [&] {
        return db().fetch_one("SELECT amount FROM financial_transactions WHERE id = %s", {id})->get("amount").as_double();
    };
    EXPECT_DOUBLE_EQ(amount(), 100.0);

    // Selects the row again so the second edit does not depend on what the cancelled one did to
    // the selection.
    table->setCurrentCell(0, 4);
    prompter.dialogs.push_back([](QDialog& d) {
        auto& dialog = dynamic_cast<EditTransactionDialog&>(d);
        // The field opens with the stored amount as 100.00, with a point and two decimals, yet
        // accepts 12,5 with a comma.
        EXPECT_EQ(dialog.amount_entry->text(), "100.00");
        dialog.amount_entry->setText("12,5");
        return static_cast<int>(QDialog::Accepted);
    });
    edit->click();
    EXPECT_DOUBLE_EQ(amount(), 12.5);
}

TEST_F(MoneyWindowTest, AWindowWithoutItsRuntimeStartsNoRateRefresh) {
    open();
    // Keeps the event loop running for 1.3 seconds, so a refresh timer due in that time would fire
    // and could leave a message or rate rows.
    QTest::qWait(1300);
    EXPECT_EQ(window->statusBar()->currentMessage(), "");
    EXPECT_EQ(money().rates_table->rowCount(), 0);
}

TEST_F(MoneyWindowTest, TheRepairButtonsStartDisabledThroughTheWindow) {
    open();
    ServicesPage& services = *window->page_set.services;
    ASSERT_TRUE(services.repair_table);
    for (QWidget* b : {services.repair_change_status_btn.data(), services.repair_deliver_collect_btn.data(),
                       services.repair_delete_btn.data()})
        EXPECT_FALSE(b->isEnabled());
    services.repair_table->setRowCount(1);
    // Gives each of the six columns an item, so a selection handler reading one of them finds it.
    // The table takes ownership of the items.
    for (int c = 0; c < 6; ++c) services.repair_table->setItem(0, c, new QTableWidgetItem("x"));
    services.repair_table->selectRow(0);
    EXPECT_TRUE(services.repair_delete_btn->isEnabled());
    EXPECT_TRUE(services.repair_change_status_btn->isEnabled());
}

}  // namespace
}  // namespace varnek::ui::test
