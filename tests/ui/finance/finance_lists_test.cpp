// Transaction lists and per-currency totals, and editing and deleting the
// transactions they show.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <set>

#include "ui/finance/finance_fixture.h"

namespace varnek::finance::test {
namespace {

// Books movements straight into a cash ledger, has the finance manager redraw the page, and reads
// the table and the summary back as text. add() touches no widget, so a test redraws with
// update_cash_transaction_display() before it reads, selects or ticks a row. Edits and deletions
// run through the manager's own handlers, with the dialog and question answers queued before the
// call. Their outcome is checked in the stored row and in the messages, statuses and calls the
// fixture records.
class ListsTest : public FinanceTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, since account() and select_in() work on the window
        // and database it provides.
        FinanceTest::SetUp();
        kasa = account("cash", "Kasa");
        select_in("cash_account_selector_combo", kasa);
    }
    // The summary's rows as "label = value".
    std::vector<std::string> summary(const std::string& kind) {
        std::vector<std::string> out;
        // Looked up by name on every call, because a redraw puts a new widget in place of the old
        // one and a kept pointer would go stale.
        auto* form = qobject_cast<QFormLayout*>(app->widget(kind + "_summary_widget")->layout());
        for (int r = 0; r < form->rowCount(); ++r) {
            auto* label = qobject_cast<QLabel*>(form->itemAt(r, QFormLayout::LabelRole)->widget());
            auto* value = qobject_cast<QLabel*>(form->itemAt(r, QFormLayout::FieldRole)->widget());
            out.push_back(label->text().toStdString() + " = " + value->text().toStdString());
        }
        return out;
    }
    // The cell must already be filled: item() gives null for an empty one. Column 0 holds the
    // check box, then come date, type, amount with currency, and description.
    std::string cell(int row, int col) {
        return app->table("cash_transaction_table")->item(row, col)->text().toStdString();
    }
    // The record's id travels as user data on the date cell, which lets a test tie a row to its
    // stored record without relying on the visible text.
    std::string id_at(int row) {
        return app->table("cash_transaction_table")->item(row, 1)->data(Qt::UserRole).toString().toStdString();
    }
    std::string add(const std::string& date, const std::string& type, double amount, const std::string& currency,
                    const std::string& description, const char* created = nullptr) {
        db::Record rec = movement(date, type, amount, currency, description);
        ledger("cash", kasa).add_item(rec);
        // Rows of one date are ordered by creation time, so a test that cares about that order
        // sets the time itself instead of depending on the clock.
        if (created)
            db().execute("UPDATE financial_transactions SET created_at = %s WHERE id = %s", {created, rec.text("id")});
        return rec.text("id");
    }
    // Column 1 is used because the check box cell in column 0 is not selectable.
    void select_row(int row) {
        auto* t = app->table("cash_transaction_table");
        t->setCurrentCell(row, 1);
        t->item(row, 1)->setSelected(true);
    }
    // Ticking is separate from selecting: this changes the box in column 0 and leaves the
    // selection alone.
    void check_row(int row) { app->table("cash_transaction_table")->item(row, 0)->setCheckState(Qt::Checked); }
    std::string kasa;
};

TEST_F(ListsTest, AnAccountWithoutTransactionsShowsTheZeroRow) {
    app->lang_ = config::SafeLangDict(Map{{"net", "Net"}});
    fm->update_cash_transaction_display();
    EXPECT_EQ(app->table("cash_transaction_table")->rowCount(), 0);
    // With no currency to total there is still one row, with a plain label that carries no
    // currency code.
    EXPECT_EQ(summary("cash"), std::vector<std::string>{"<b>Net:</b> = 0.00"});
}

TEST_F(ListsTest, TotalsPerCurrencyInCodeOrderReplaceTheOldSummaryInItsLayout) {
    add("01.01.2026", "Income", 1500, "TRY", "a");
    add("01.01.2026", "Expense", 20.5, "USD", "b");
    add("01.01.2026", "Income", 5, "EUR", "c");
    add("02.01.2026", "Expense", 5, "EUR", "d");  // nets to zero: no row
    QWidget* old = app->widget("cash_summary_widget");
    fm->update_cash_transaction_display();
    // Whole totals print without decimals and others with two: 1500 becomes "1,500" and -20.5
    // becomes "-20.50". EUR comes to 5 - 5 = 0 and drops out.
    EXPECT_EQ(summary("cash"), (std::vector<std::string>{"<b>TRY net:</b> = 1,500", "<b>USD net:</b> = -20.50"}));
    QWidget* fresh = app->widget("cash_summary_widget");
    // The comparison means something because the old widget still exists here, so the new one
    // cannot have been given its address.
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->parentWidget(), app->widget("cash_summary_box"));
    QPointer<QWidget> gone(old);
    // deleteLater() waits for a DeferredDelete event, and with no event loop running the test
    // delivers it itself. The QPointer is taken before that and turns null when the widget is
    // destroyed.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
}

TEST_F(ListsTest, RowsAreNewestFirstWithCheckBoxesIdsTypesAndColours) {
    app->lang_ = config::SafeLangDict(Map{{"income", "Gelir"}});
    // This row and the next share a date, so their creation times alone decide that the one from
    // 17:00 stands above the one from 09:00.
    const std::string early = add("05.01.2026", "Income", 10, "TRY", "early", "2026-01-05 09:00:00");
    const std::string late = add("05.01.2026", "Expense", 2.5, "USD", "late", "2026-01-05 17:00:00");
    const std::string newest = add("07.01.2026", "Income", 1000, "TRY", "newest", "2026-01-07 08:00:00");
    const std::string undated = add("06.01.2026", "Income", 1, "TRY", "undated");
    // The date is removed directly in the table after booking. An undated row is still listed, but
    // below the dated ones.
    db().execute("UPDATE financial_transactions SET transaction_date = NULL WHERE id = %s", {undated});
    const std::string gone = add("08.01.2026", "Income", 1, "TRY", "deleted");
    // Has the latest date of all, so it would be row 0 if rows flagged as deleted were listed.
    db().execute("UPDATE financial_transactions SET is_deleted = 1 WHERE id = %s", {gone});

    fm->update_cash_transaction_display();
    auto* t = app->table("cash_transaction_table");
    ASSERT_EQ(t->rowCount(), 4);
    EXPECT_EQ((std::vector<std::string>{id_at(0), id_at(1), id_at(2), id_at(3)}),
              (std::vector<std::string>{newest, late, early, undated}));
    EXPECT_EQ(cell(0, 1), "07.01.2026");
    EXPECT_EQ(cell(0, 2), "Gelir");
    EXPECT_EQ(cell(1, 2), "Expense");  // no text for the key: the stored type
    EXPECT_EQ(cell(0, 3), "1,000 TRY");
    EXPECT_EQ(cell(1, 3), "2.50 USD");
    EXPECT_EQ(t->item(0, 3)->foreground().color(), QColor("green"));
    EXPECT_EQ(t->item(1, 3)->foreground().color(), QColor("red"));
    EXPECT_EQ(t->item(0, 3)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    QTableWidgetItem* check = t->item(0, 0);
    // Without ItemIsSelectable the box can be ticked but is not part of a selection, and without
    // ItemIsEditable its text cannot be changed.
    EXPECT_EQ(check->flags(), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    EXPECT_EQ(check->checkState(), Qt::Unchecked);
    EXPECT_EQ(cell(2, 4), "early");

    check_row(1);
    fm->update_cash_transaction_display();
    EXPECT_EQ(t->item(1, 0)->checkState(), Qt::Unchecked);  // checks last until the next display
}

TEST_F(ListsTest, LongListsFinishFillingAfterTheDisplayReturns) {
    // All 150 rows go through one cursor in one transaction, so they are committed together and
    // not one by one.
    db().transaction_scope([&](db::Cursor& cursor) {
        for (int i = 0; i < 150; ++i)
            ledger("cash", kasa).add_item(movement("01.01.2026", "Income", i + 1, "TRY", std::to_string(i)),
                                               &cursor);
    });
    fm->update_cash_transaction_display();
    auto* t = app->table("cash_transaction_table");
    // The row count is final at once even though the later rows have no cells yet, so code that
    // runs right after a display must expect null items.
    ASSERT_EQ(t->rowCount(), 150);
    EXPECT_EQ(t->item(120, 1), nullptr);  // not yet
    QApplication::processEvents();
    std::set<std::string> descriptions;
    for (int r = 0; r < 150; ++r) {
        // An assertion, not an expectation, because cell() below would dereference the null item.
        ASSERT_NE(t->item(r, 4), nullptr) << r;
        descriptions.insert(cell(r, 4));
        EXPECT_EQ(cell(r, 1), "01.01.2026");
    }
    // The descriptions are "0" to "149", so 150 distinct ones in 150 rows mean that none was
    // dropped or drawn twice between the first fill and the later one.
    EXPECT_EQ(descriptions.size(), 150u);
}

TEST_F(ListsTest, EmptySelectorsShowEmptyListsAndTheZeroRowOnBothPages) {
    add("01.01.2026", "Income", 10, "TRY", "x");
    fm->update_cash_transaction_display();
    // Shows that the table had a row, so the zero further down comes from clearing it and not from
    // a table that was empty all along.
    ASSERT_EQ(app->table("cash_transaction_table")->rowCount(), 1);
    app->combo("cash_account_selector_combo")->clear();
    fm->update_cash_transaction_display();
    fm->update_card_transaction_display();
    EXPECT_EQ(app->table("cash_transaction_table")->rowCount(), 0);
    // No texts are loaded here, so the label is the key "net" itself.
    EXPECT_EQ(summary("cash"), std::vector<std::string>{"<b>net:</b> = 0.00"});
    EXPECT_EQ(summary("card"), std::vector<std::string>{"<b>net:</b> = 0.00"});
    // Edit and delete do nothing without an account.
    fm->_edit_cash_transaction();
    fm->_delete_cash_transaction();
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ListsTest, EditingReadsTheAmountWithACommaAndKeepsTheLinks) {
    add_person("Ayşe");
    db::Record rec = movement("03.01.2026", "Income", 10, "TRY", "ilk", Value("Ayşe"), Value("link-1"));
    ledger("cash", kasa).add_item(rec);
    struct Case {
        std::string typed;
        std::optional<double> stored;  // none: refused with the process_error box
    };
    // The comma is a decimal sign, not a thousands separator: "1,250" is 1.25. With a point as
    // well, or a second comma, the text is no longer a number. Zero and negative amounts are
    // accepted here, although the daily entry screen refuses them.
    const std::vector<Case> cases = {{"12,5", 12.5}, {"1,250", 1.25}, {" 7 ", 7.0}, {"-3", -3.0}, {"0", 0.0},
                                     {"1.000,5", std::nullopt}, {"1,2,3", std::nullopt}, {"abc", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        fm->update_cash_transaction_display();
        select_row(0);
        prompter.shown.clear();
        app->statuses.clear();
        app->dialog_answers.push_back(Map{{"transaction_date", "04.01.2026"},
                                          {"transaction_type", "Expense"},
                                          {"original_amount", c.typed},
                                          {"currency", "USD"},
                                          {"description", "düzeltme"}});
        fm->_edit_cash_transaction();
        const Row row = stored(rec.text("id"));
        if (!c.stored) {
            ASSERT_EQ(prompter.shown.size(), 1u);
            EXPECT_EQ(prompter.shown[0].title, "process_error");
            // rfind() with position 0 tests for a prefix; what follows it is the error's own text
            // and is left open.
            EXPECT_EQ(prompter.shown[0].text.rfind("process_error: ", 0), 0u);
            continue;
        }
        EXPECT_DOUBLE_EQ(row.get("amount").as_double(), *c.stored);
        // The base amount has to follow the edited amount, or the two would disagree after an
        // edit.
        EXPECT_DOUBLE_EQ(row.get("base_amount").as_double(), *c.stored);
        EXPECT_EQ(row.get("transaction_type").to_text(), "Expense");
        EXPECT_EQ(row.get("currency").to_text(), "USD");
        EXPECT_EQ(row.get("transaction_date"), Value(Date{2026, 1, 4}));
        // The account, link and person are not among the dialog's answers, so they must be carried
        // over from the stored record.
        EXPECT_EQ(row.get("account_id").to_text(), kasa);
        EXPECT_EQ(row.get("related_record_id").to_text(), "link-1");
        EXPECT_FALSE(row.get("related_person_id").is_null());
        EXPECT_EQ(app->statuses, std::vector<std::string>{"financial_transaction updated."});
    }
    // The first dialog opened, before any edit was written, so it shows the description as it was
    // booked.
    EXPECT_EQ(app->dialog_inputs.front().get("description"), Value("ilk"));
}

TEST_F(ListsTest, EditNeedsASelectionAndWorksOnTheFirstSelectedRow) {
    add("01.01.2026", "Income", 1, "TRY", "eski", "2026-01-01 08:00:00");
    add("02.01.2026", "Income", 2, "TRY", "yeni", "2026-01-02 08:00:00");
    app->lang_ = config::SafeLangDict(Map{{"financial_transaction", "Finansal İşlem"},
                                          {"no_selection", "Seçili {item_type} yok"}});
    fm->update_cash_transaction_display();
    fm->_edit_cash_transaction();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "warning");
    // The item name is put in lower case, and "İ" becomes "i" followed by a combining dot. A plain
    // "i" in this string would not match.
    EXPECT_EQ(prompter.shown[0].text, "Seçili finansal i̇şlem yok");

    select_row(1);
    // Row 1 was selected first and row 0 is added afterwards. The edit takes "eski" from row 1, so
    // "first" means the order of selecting, not the topmost row.
    app->table("cash_transaction_table")->item(0, 4)->setSelected(true);
    app->dialog_answers.push_back(std::nullopt);  // cancelled: nothing written
    fm->_edit_cash_transaction();
    ASSERT_EQ(app->dialog_inputs.size(), 1u);
    EXPECT_EQ(app->dialog_inputs[0].get("description"), Value("eski"));
    EXPECT_TRUE(app->statuses.empty());
}

TEST_F(ListsTest, DeletingTakesCheckedRowsFirstElseTheSelectedOnesOnce) {
    const std::string a = add("03.01.2026", "Income", 1, "TRY", "a");
    const std::string b = add("02.01.2026", "Income", 2, "TRY", "b");
    const std::string c = add("01.01.2026", "Income", 3, "TRY", "c");
    // A deletion only sets a flag, so the row can still be fetched by its id afterwards.
    auto deleted = [&](const std::string& id) { return stored(id).get("is_deleted").as_int() == 1; };

    fm->update_cash_transaction_display();
    // Row 2 is "c" and row 0 is "a", as the newest date is on top. The tick outranks the
    // selection, so "a" must survive.
    check_row(2);
    select_row(0);
    prompter.answers.push_back(false);  // cancelled: nothing deleted
    fm->_delete_cash_transaction();
    EXPECT_FALSE(deleted(c));

    prompter.answers.push_back(true);
    // Nothing was redrawn after the cancelled attempt, so the tick on "c" still counts and need
    // not be set again.
    fm->_delete_cash_transaction();
    EXPECT_TRUE(deleted(c));
    EXPECT_FALSE(deleted(a));
    EXPECT_EQ(app->statuses.back(), "1 transactions deleted.");

    fm->update_cash_transaction_display();
    auto* t = app->table("cash_transaction_table");
    t->clearSelection();
    // Four selected cells of one row must count as one transaction, hence "1" in the question
    // below.
    for (int col = 1; col < 5; ++col) t->item(1, col)->setSelected(true);  // several cells of row "b"
    app->lang_ = config::SafeLangDict(Map{{"confirm_delete_transactions", "{count} silinsin mi?"}});
    prompter.answers.push_back(true);
    fm->_delete_cash_transaction();
    EXPECT_EQ(prompter.shown.back().text, "1 silinsin mi?");
    EXPECT_TRUE(deleted(b));
    EXPECT_FALSE(deleted(a));
    EXPECT_EQ(app->calls.back(), "refresh_dashboard_cards");
}

TEST_F(ListsTest, DeletingOneLegLeavesTheOther) {
    const std::string other = account("cash", "Diğer");
    // Both legs carry the link "pair" but sit on different accounts, and the table shows just the
    // leg of the selected one.
    db::Record out = movement("01.01.2026", "Expense", 5, "TRY", "out", Value(), Value("pair"));
    db::Record in = movement("01.01.2026", "Income", 5, "TRY", "in", Value(), Value("pair"));
    ledger("cash", kasa).add_item(out);
    ledger("cash", other).add_item(in);
    fm->update_cash_transaction_display();
    check_row(0);
    prompter.answers.push_back(true);
    fm->_delete_cash_transaction();
    EXPECT_EQ(stored(out.text("id")).get("is_deleted").as_int(), 1);
    EXPECT_EQ(stored(in.text("id")).get("is_deleted").as_int(), 0);
}

TEST_F(ListsTest, FailedWritesAreShownAndNeverReportedAsDone) {
    add("01.01.2026", "Income", 1, "TRY", "a");
    fm->update_cash_transaction_display();
    // Set up after the row is booked and drawn. Deleting is an UPDATE of the flag, so this one
    // refusal covers both the edit and the deletion.
    FailingWrites refuse("financial_transactions", "UPDATE");

    select_row(0);
    app->dialog_answers.push_back(Map{{"transaction_date", "01.01.2026"},
                                      {"transaction_type", "Income"},
                                      {"original_amount", "9"},
                                      {"currency", "TRY"},
                                      {"description", "x"}});
    fm->_edit_cash_transaction();
    EXPECT_EQ(prompter.shown.back().kind, "critical");

    check_row(0);
    prompter.answers.push_back(true);
    fm->_delete_cash_transaction();
    // Questions are recorded in the same list, so a critical box in last place came after the
    // confirmation and is not the one left by the edit.
    EXPECT_EQ(prompter.shown.back().kind, "critical");
    EXPECT_TRUE(app->statuses.empty());
}

}  // namespace
}  // namespace varnek::finance::test
