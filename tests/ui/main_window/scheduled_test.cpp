// The scheduled incomes and expenses of the money category and the checks
// of a profile's opening, on the main window over the real server: the
// plans' table, adding, editing, deleting and completing plans from the
// sub-tab (its widgets built here as the money page would hold them), the
// due plans asked about at start and the reminders that follow. Every box
// is answered by the scripted prompter and read back in order.

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>

#include "core/db/records.h"
#include "main_window_fixture.h"
#include "modules/cash/scheduled_plans.h"
#include "modules/cash/scheduled_transaction_manager.h"
#include "modules/utils/calendar_manager.h"

namespace varnek::ui::test {
namespace {

using Shown = varnek::test::FakePrompter::Shown;

// The window's language for these tests, so that box titles and texts can be compared word for
// word. Parts such as {item_type} and {count} are placeholders the window fills in before showing:
// with three due plans, the second reads "3 planın vadesi geldi."
Map texts() {
    return Map{{"income", "Gelir"},
               {"expense", "Gider"},
               {"amount", "Tutar"},
               {"warning", "Uyarı"},
               {"missing_info", "Eksik bilgi"},
               {"no_selection", "Seçilmedi: {item_type}"},
               {"source_account", "Kaynak hesap"},
               {"cash", "Nakit"},
               {"card", "Kart"},
               {"delete", "Sil"},
               {"confirm_delete_prompt", "Emin misiniz?"},
               {"complete_now", "Şimdi tamamla"},
               {"error", "Hata"},
               {"invalid_value", "Geçersiz değer"},
               {"due_transactions_notification", "Vadesi gelenler"},
               {"there_are_due_transactions", "{count} planın vadesi geldi."},
               {"due_date", "Vade"},
               {"transaction_type", "Tür"},
               {"description", "Açıklama"},
               {"source", "Kaynak"},
               {"postpone", "Ertele"},
               {"postpone_for_days", "Kaç gün?"},
               {"ignore", "Yoksay"},
               {"transaction_postponed", "Ertelendi"},
               {"transaction_completed", "Tamamlandı"},
               {"reminders", "Hatırlatmalar"},
               {"agenda_reminders_for_today", "Bugünün ajandası"},
               {"upcoming_due_dates", "Yaklaşan vadeler"},
               {"no_reminders", "Hatırlatma yok"},
               {"status_completed", "Bitti"}};  // no status_pending: the stored text shows
}

const Map kAdmin{{"username", "admin"}, {"role", "admin"}, {"name", "Admin"}, {"permissions", "ALL"}};

// Drives the window against a real database and a scripted prompter. A test inserts accounts and
// plans by SQL, queues answers in prompter.clicks, prompter.inputs or prompter.answers, calls a
// window method and then reads three things back: the boxes in prompter.shown, the rows in the
// database and the status bar. open() has to come before build_sub_tab(), which needs the window's
// money page and the two account ids.
class ScheduledScreenTest : public MainWindowTest {
protected:
    // The accounts exist before the window, so it holds their ledgers.
    void open(const Map& user = kAdmin, MainWindowOptions options = {}) {
        kasa = add_account("Kasa", "cash");
        banka = add_account("Banka", "card");
        make_window(user, std::move(options));
        window->_startup_phase = false;
        window->lang_ = config::SafeLangDict(texts());
        // The refresh of the whole window, as one more entry of the box log.
        window->register_ui_step(Step::update_product_comboboxes,
                                 [this](const List&) { prompter.shown.push_back({"refresh", "", ""}); });
    }
    // The sub-tab's form, table and buttons, as the money page holds them.
    void build_sub_tab() {
        auto* page = window->page_set.finance.data();
        ASSERT_TRUE(page);
        // Gives the widget to the money page as its parent, which then deletes it, and registers
        // it under the name the window looks up. A fatal gtest assertion only returns from the
        // function it stands in, here the lambda.
        const auto put = [&](const std::string& name, QWidget* w) {
            w->setParent(page);
            ASSERT_TRUE(window->page_set.put(name, w)) << name;
        };
        due = new QDateEdit(QDate(2026, 12, 26));
        put("st_due_date", due);
        type = new QComboBox;
        // The order matters: tests pick index 1 for an expense, and the labels equal the texts for
        // income and expense.
        type->addItems({"Gelir", "Gider"});
        put("st_type_combo", type);
        amount = new QLineEdit;
        put("st_amount_entry", amount);
        currency = new QComboBox;
        currency->addItems({"TRY", "USD", "EUR"});
        put("st_currency_combo", currency);
        description = new QLineEdit;
        put("st_description_entry", description);
        account = new QComboBox;
        // The item's data is a pair of account kind and id; the label is for display and the id is
        // what a stored plan's target holds.
        account->addItem("Nakit - Kasa", QStringList{"cash", QString::fromStdString(kasa)});
        account->addItem("Kart - Banka", QStringList{"card", QString::fromStdString(banka)});
        put("st_target_account_combo", account);
        person = new QComboBox;
        person->setEditable(true);
        // The empty first entry stands for no person; being editable, the box also takes a name
        // that is not in the list.
        person->addItem("");
        put("st_person_combo", person);
        table = new QTableWidget(0, 7);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        put("scheduled_transactions_table", table);
        for (const char* name : {"st_complete_btn", "st_edit_btn", "st_delete_btn"}) {
            auto* button = new QPushButton(name);
            put(name, button);
        }
    }

    // Writes straight to the database. The window does not learn of an account added after open(),
    // so it has no ledger for it, which one test relies on.
    std::string add_account(const std::string& name, const std::string& kind) {
        const std::string id = new_id();
        db().execute("INSERT INTO financial_accounts (id, profile_id, name, type) VALUES (%s, %s, %s, %s)",
                     {id, profile_id, name, kind});
        return id;
    }
    // Inserts a plan past the window's own checks, so that states the form would refuse can be set
    // up, such as an unknown account. By default it is a live, pending income of 100 TRY. An empty
    // text becomes "plan " plus the id, which lets a test find the plan a box is about.
    std::string insert_plan(const Value& due_date, const std::string& target, const std::string& status = "Pending",
                            int deleted = 0, const std::string& kind = "Income", double value = 100,
                            const std::string& code = "TRY", const std::string& text = "") {
        const std::string id = new_id();
        db().execute(
            "INSERT INTO scheduled_transactions (id, profile_id, due_date, transaction_type, amount, currency, "
            "description, target, status, is_deleted) VALUES (%s, %s, %s, %s, %s, %s, %s, %s, %s, %s)",
            {id, profile_id, due_date, kind, value, code, text.empty() ? "plan " + id : text, target, status,
             deleted});
        return id;
    }
    // Gives an empty Row when the id is unknown.
    Row plan_row(const std::string& id) {
        return db().fetch_one("SELECT * FROM scheduled_transactions WHERE id = %s", {id}).value_or(Row{});
    }
    // Includes plans marked as deleted, as the query does not filter on is_deleted.
    Rows plans() { return db().fetch_all("SELECT * FROM scheduled_transactions WHERE profile_id = %s", {profile_id}); }
    // Counts the ledger entries that point back at the plan: 0 means it was not posted, 1 posted
    // once, and 2 would be a double posting.
    std::size_t movements(const std::string& plan_id) {
        return db().fetch_all("SELECT id FROM financial_transactions WHERE related_record_id = %s", {plan_id}).size();
    }
    std::string status() const { return window->statusBar()->currentMessage().toStdString(); }
    // Shows the plans and selects the row of one.
    void select(const std::string& id) {
        window->update_scheduled_transactions_display();
        table->clearSelection();
        // Column 0 keeps the plan id in its user data, so the row is found whatever the sort
        // order. The assertion below fails if the display left the plan out.
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 0)->data(Qt::UserRole).toString().toStdString() == id) table->selectRow(r);
        ASSERT_FALSE(table->selectedItems().isEmpty()) << id;
    }
    // Expects an item in each cell of the column, which the display has to provide for the rows it
    // adds.
    std::vector<std::string> column(int c) {
        std::vector<std::string> out;
        for (int r = 0; r < table->rowCount(); ++r) out.push_back(table->item(r, c)->text().toStdString());
        return out;
    }
    static std::vector<std::string> kinds(const std::vector<Shown>& shown) {
        std::vector<std::string> out;
        for (const auto& s : shown) out.push_back(s.kind);
        return out;
    }

    const Date today = Date::today();
    std::string kasa, banka;
    // The page owns these widgets, so the pointers are guarded and turn null when it deletes them.
    QPointer<QDateEdit> due;
    QPointer<QComboBox> type, currency, account, person;
    QPointer<QLineEdit> amount, description;
    QPointer<QTableWidget> table;
};

// ---- the start-up check ---------------------------------------------------------------

TEST_F(ScheduledScreenTest, DuePlansAreAnnouncedThenAskedAboutOneByOne) {
    open();
    // Seven plans go in and three are due. Tomorrow's, the completed, the deleted and the undated
    // one must be left out, while one 400 days late with an unknown account is still asked about.
    const std::string due_today = insert_plan(today, kasa);
    const std::string last_month = insert_plan(today.add_days(-30), banka, "Pending", 0, "Expense", 250, "USD");
    insert_plan(today.add_days(1), kasa);
    insert_plan(today.add_days(-5), kasa, "Completed");
    insert_plan(today.add_days(-5), kasa, "Pending", 1);
    insert_plan(Value(), kasa);  // no date: skipped
    const std::string third = insert_plan(today.add_days(-400), new_id());  // no such account

    window->_run_startup_checks();

    // The order the pending query gave them.
    std::vector<std::string> expected_order;
    // The expected order is read from the manager's own query, as the boxes follow that and not
    // the order of insertion.
    for (const auto& plan : window->scheduled_transaction_manager->get_pending_transactions())
        if (plan.text("id") == due_today || plan.text("id") == last_month || plan.text("id") == third)
            expected_order.push_back(plan.text("id"));
    ASSERT_EQ(expected_order.size(), 3u);

    ASSERT_EQ(kinds(prompter.shown), (std::vector<std::string>{"information", "buttons", "buttons", "buttons"}));
    EXPECT_EQ(prompter.shown[0].title, "Vadesi gelenler");
    EXPECT_EQ(prompter.shown[0].text, "3 planın vadesi geldi.");
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Row row = plan_row(expected_order[i]);
        EXPECT_EQ(prompter.shown[1 + i].title, "Vadesi gelenler");
        EXPECT_NE(prompter.shown[1 + i].text.find("<b>Açıklama:</b> " + row.get("description").to_text()),
                  std::string::npos);
    }
    // The click numbers used in other tests are indexes into this list: 0 completes the plan and 1
    // postpones it.
    EXPECT_EQ(prompter.button_sets.at(0),
              (std::vector<PromptButton>{{"Şimdi tamamla", PromptButton::Role::Accept},
                                         {"Ertele", PromptButton::Role::Action},
                                         {"Yoksay", PromptButton::Role::Reject}}));
    // The box text carries line breaks and an eight-space indent between its parts, so an exact
    // comparison has to include them.
    const std::string gap = "\n        ";
    // Box 0 is the announcement, so a plan at position i of the query is asked about in box 1 + i.
    const std::size_t at = 1 + static_cast<std::size_t>(
                               std::find(expected_order.begin(), expected_order.end(), last_month) -
                               expected_order.begin());
    EXPECT_EQ(prompter.shown[at].text, gap + "<b>Vade:</b> " + today.add_days(-30).format("%d.%m.%Y") + "<br>" +
                                           gap + "<b>Tür:</b> Gider<br>" + gap + "<b>Tutar:</b> 250 USD<br>" + gap +
                                           "<b>Açıklama:</b> plan " + last_month + "<br>" + gap +
                                           "<b>Kaynak:</b> Kart (Banka)" + gap);
    const std::size_t unknown_at = 1 + static_cast<std::size_t>(
                                       std::find(expected_order.begin(), expected_order.end(), third) -
                                       expected_order.begin());
    // An account that cannot be found gives "Unknown" as the source and does not suppress the
    // question.
    EXPECT_NE(prompter.shown[unknown_at].text.find("<b>Kaynak:</b> Unknown"), std::string::npos);

    // Nothing answered: ignored, nothing changed, asked again next time;
    // the reminders follow (none to tell).
    for (const auto& id : {due_today, last_month, third}) EXPECT_EQ(plan_row(id).get("status").to_text(), "Pending");
    EXPECT_EQ(status(), "Hatırlatma yok");
}

TEST_F(ScheduledScreenTest, WithNothingDueTheRemindersFollowAtOnce) {
    open();
    insert_plan(today.add_days(1), kasa);
    window->_run_startup_checks();
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(status(), "Hatırlatma yok");

    // A debt due this week and a name typed with markup: the box, escaped.
    db().execute(
        "INSERT INTO debt_records (id, profile_id, person_full_name, record_type, transaction_date, debt_category, "
        "total_amount_base, paid_amount_base, due_date) VALUES (%s, %s, %s, 'Receivable', %s, 'Cash', 1250, "
        "249.5, %s)",
        {new_id(), profile_id, "<b>Ali</b>", today, today.add_days(3)});
    // The amount told is what is still owed, 1250 - 249.5 = 1000.50, printed with grouping and two
    // decimals and followed by the display currency's code.
    window->display_currency_ = "EUR";
    window->_show_startup_reminders();
    ASSERT_EQ(kinds(prompter.shown), (std::vector<std::string>{"information"}));
    EXPECT_EQ(prompter.shown[0].title, "Hatırlatmalar");
    // A person's name is plain data inside a rich-text box. Escaping makes its angle brackets show
    // as typed, where they would otherwise turn the name bold.
    EXPECT_EQ(prompter.shown[0].text, "<br><b>Yaklaşan vadeler</b><br>- &lt;b&gt;Ali&lt;/b&gt;: 1,000.50 EUR (Vade: " +
                                          today.add_days(3).format("%d.%m.%Y") + ")");

    // Today's note saved as a reminder comes first.
    window->calendar_manager_->save_note(today.format("%d.%m.%Y"), "<p>Kasa &amp; vitrin sayımı</p>", true);
    prompter.shown.clear();
    window->_show_startup_reminders();
    ASSERT_EQ(prompter.shown.size(), 1u);
    // Searching backwards from position 0 can match just at the start, so this tests a prefix. The
    // note's paragraph tags are gone, its escaped ampersand is not escaped a second time, and the
    // due dates follow after an empty line.
    EXPECT_EQ(prompter.shown[0].text.rfind("<b>Bugünün ajandası</b><br>- Kasa &amp; vitrin sayımı<br><br><b>", 0), 0u);
}

TEST_F(ScheduledScreenTest, CompletingADuePlanPostsItAndRefreshesBeforeTheNextQuestion) {
    open();
    const std::string card_plan = insert_plan(today, banka, "Pending", 0, "Expense", 250, "USD");
    const std::string orphan_account = add_account("Silinen", "cash");  // made after the window: no ledger
    const std::string orphan = insert_plan(today, orphan_account);
    // Both plans fall due today, so the test reads their order from the query and builds its
    // expectation from it.
    std::vector<std::string> query_order;
    for (const auto& plan : window->scheduled_transaction_manager->get_pending_transactions())
        query_order.push_back(plan.text("id"));
    prompter.clicks = {0, 0};
    window->_check_for_due_transactions();

    // The entry and the completed status must go together: a posted plan that stayed pending would
    // be asked about again and could be posted twice.
    EXPECT_EQ(movements(card_plan), 1u);
    EXPECT_EQ(plan_row(card_plan).get("status").to_text(), "Completed");
    const Row posted =
        db().fetch_one("SELECT * FROM financial_transactions WHERE related_record_id = %s", {card_plan}).value();
    EXPECT_EQ(posted.get("account_id").to_text(), banka);
    EXPECT_EQ(posted.get("transaction_date"), Value(today));
    // Without a ledger nothing may be posted, and the plan stays pending so that it comes up
    // again.
    EXPECT_EQ(movements(orphan), 0u);
    EXPECT_EQ(plan_row(orphan).get("status").to_text(), "Pending");

    // The plan that posts refreshes the window before the next box; the
    // one without a ledger gets its error box and no refresh.
    std::vector<std::string> expected{"information"};
    for (const std::string& id : query_order) {
        // The refresh entry comes from the step that open() registered; its place right after the
        // buttons shows that the window is up to date before the next question.
        if (id == card_plan) expected.insert(expected.end(), {"buttons", "refresh"});
        if (id == orphan) expected.insert(expected.end(), {"buttons", "critical"});
    }
    EXPECT_EQ(kinds(prompter.shown), expected);
    const Shown& error = *std::find_if(prompter.shown.begin(), prompter.shown.end(),
                                       [](const Shown& s) { return s.kind == "critical"; });
    EXPECT_EQ(error.title, "Hata");
    EXPECT_EQ(error.text, "Account for scheduled transaction not found (ID: " + orphan_account + ")");
}

TEST_F(ScheduledScreenTest, PostponingCountsFromTheStoredDate) {
    open();
    build_sub_tab();
    // A fixed date at a month's end: 30 days on, 28 of them use up February and two run into
    // March, which gives 02.03.2027 whatever day the test runs.
    const std::string id = insert_plan(Date{2027, 1, 31}, kasa);
    // The same record serves for the whole loop. It stays in step with the database because just
    // the last case moves the date.
    const db::Record plan = *window->scheduled_transaction_manager->find_by_id(id);

    // typed is the answer to the question for days, with nullopt for a cancelled box; stored is
    // the date expected afterwards, and told says whether the status bar reports a postponement.
    struct Case {
        std::optional<std::string> typed;
        std::string stored;
        bool told;
    };
    // The input must consist of digits: a trailing space, a sign, a decimal point or nothing
    // leaves the plan alone without an error box. "0" is accepted, so it is reported although the
    // date stays the same.
    const std::vector<Case> cases = {
        {"3 ", "31.01.2027", false}, {"-3", "31.01.2027", false}, {"1.5", "31.01.2027", false},
        {"", "31.01.2027", false},   {std::nullopt, "31.01.2027", false},  // cancelled
        {"0", "31.01.2027", true},   {"30", "02.03.2027", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.value_or("<cancel>"));
        window->statusBar()->clearMessage();
        prompter.shown.clear();
        prompter.clicks = {1};
        prompter.inputs = {c.typed};
        window->_handle_due_transaction(plan);
        EXPECT_EQ(kinds(prompter.shown), (std::vector<std::string>{"buttons", "text_input"}));
        EXPECT_EQ(prompter.shown[1].title, "Ertele");
        EXPECT_EQ(prompter.shown[1].text, "Kaç gün?");
        EXPECT_EQ(window->scheduled_transaction_manager->find_by_id(id)->text("due_date"), c.stored);
        EXPECT_EQ(status(), c.told ? "Ertelendi" : "");
    }
    EXPECT_EQ(column(0), (std::vector<std::string>{"02.03.2027"}));  // the table was refilled

    // A failed write: the error box, no "postponed", no refill.
    db().execute("CREATE TRIGGER refuse_plan BEFORE UPDATE ON scheduled_transactions FOR EACH ROW "
                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'write refused'");
    // Emptying the table makes a refill visible: a row found after the failed write would have
    // come from one.
    table->setRowCount(0);
    window->statusBar()->clearMessage();
    prompter.shown.clear();
    prompter.clicks = {1};
    prompter.inputs = {"5"};
    window->_handle_due_transaction(*window->scheduled_transaction_manager->find_by_id(id));
    // The trigger goes before the checks, since a failing ASSERT leaves the test at once and would
    // keep it in the database.
    db().execute("DROP TRIGGER refuse_plan");
    ASSERT_EQ(kinds(prompter.shown), (std::vector<std::string>{"buttons", "text_input", "critical"}));
    EXPECT_EQ(prompter.shown[2].title, "Hata");
    EXPECT_EQ(prompter.shown[2].text, "Hata");
    EXPECT_EQ(status(), "");
    EXPECT_EQ(table->rowCount(), 0);
    // Five days more would be 07.03.2027; the stored date is still that of the last good
    // postponement.
    EXPECT_EQ(plan_row(id).get("due_date"), Value(Date{2027, 3, 2}));
}

// ---- the sub-tab ------------------------------------------------------------------------

TEST_F(ScheduledScreenTest, TheTableListsCompletedFirstThenPendingByCalendarDate) {
    open();
    build_sub_tab();
    const std::string gone = add_account("Eski Kasa", "cash");
    // A deleted account still lends its name to plans that refer to it, shown as "Nakit (Eski
    // Kasa)" below; an id that matches no account gives "Unknown".
    db().execute("UPDATE financial_accounts SET is_deleted = 1 WHERE id = %s", {gone});
    insert_plan(Date{2027, 1, 5}, kasa, "Pending", 0, "Income", 1500, "TRY", "ocak");
    insert_plan(Date{2026, 12, 20}, gone, "Pending", 0, "Expense", 20, "USD", "aralık");
    insert_plan(Date{2026, 6, 1}, banka, "Completed", 0, "Expense", 5, "EUR", "haziran");
    insert_plan(Date{2026, 12, 1}, new_id(), "Pending", 0, "Income", 7, "TRY", "bilinmeyen");
    insert_plan(Date{2026, 11, 1}, kasa, "Pending", 1, "Income", 7, "TRY", "silinen");

    window->update_scheduled_transactions_display();
    // The plans went in unordered. Sorting the shown text would put "05.01.2027" before
    // "20.12.2026", so this order shows that real dates are compared. The deleted plan is absent.
    EXPECT_EQ(column(4), (std::vector<std::string>{"haziran", "bilinmeyen", "aralık", "ocak"}));
    EXPECT_EQ(column(0), (std::vector<std::string>{"01.06.2026", "01.12.2026", "20.12.2026", "05.01.2027"}));
    EXPECT_EQ(column(1), (std::vector<std::string>{"Gider", "Gelir", "Gider", "Gelir"}));
    // Whole amounts are shown without decimals but with grouping, so 1500 gives "1,500".
    EXPECT_EQ(column(2), (std::vector<std::string>{"5 EUR", "7 TRY", "20 USD", "1,500 TRY"}));
    EXPECT_EQ(column(5), (std::vector<std::string>{"Kart (Banka)", "Unknown", "Nakit (Eski Kasa)", "Nakit (Kasa)"}));
    // The completed status is translated; the pending one has no translation in texts() and falls
    // back to the stored word.
    EXPECT_EQ(column(6), (std::vector<std::string>{"Bitti", "Pending", "Pending", "Pending"}));
    EXPECT_EQ(table->item(0, 6)->foreground().color(), QColor("gray"));
    EXPECT_NE(table->item(1, 6)->foreground().color(), QColor("gray"));

    // The complete button follows the stored status even without a
    // translation of "Pending".
    auto* complete = window->widget("st_complete_btn");
    // Row 0 is the completed plan and row 1 the first pending one; editing stays possible for
    // both.
    for (const auto& [row, enabled] : std::vector<std::pair<int, bool>>{{0, false}, {1, true}}) {
        table->clearSelection();
        table->selectRow(row);
        window->_update_scheduled_transaction_button_states();
        EXPECT_EQ(complete->isEnabled(), enabled) << row;
        EXPECT_TRUE(window->widget("st_edit_btn")->isEnabled());
    }
}

TEST_F(ScheduledScreenTest, AddingChecksTheFormAndKeepsItsChoices) {
    open();
    build_sub_tab();
    struct Case {
        std::string label, amount, description;
        int account_index;
        std::vector<std::string> box;  // kind, title, text
    };
    // Each case breaks one field and leaves the others fit. An empty amount is missing information
    // and gives a warning, while a zero is a wrong value and gives an error; a description of
    // spaces counts as empty, and index -1 is a combo box with nothing chosen.
    const std::vector<Case> refused = {
        {"zero amount", "0", "Kira", 0,
         {"critical", "Hata", "'Tutar' geçersiz değer. Geçerli bir sayı giriniz.\n(Girdiğiniz: 0)"}},
        {"no amount", "", "Kira", 0, {"warning", "Eksik bilgi", "'Tutar' eksik bilgi."}},
        {"no description", "150", "   ", 0, {"warning", "Uyarı", "Eksik bilgi"}},
        {"no account", "150", "Kira", -1, {"warning", "Uyarı", "Seçilmedi: Kaynak hesap"}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.label);
        prompter.shown.clear();
        amount->setText(QString::fromStdString(c.amount));
        description->setText(QString::fromStdString(c.description));
        account->setCurrentIndex(c.account_index);
        window->_add_scheduled_transaction();
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ((std::vector<std::string>{prompter.shown[0].kind, prompter.shown[0].title, prompter.shown[0].text}),
                  c.box);
        EXPECT_TRUE(plans().empty());
        EXPECT_EQ(amount->text().toStdString(), c.amount);  // the form keeps its contents
    }

    prompter.shown.clear();
    type->setCurrentIndex(1);
    currency->setCurrentText("USD");
    account->setCurrentIndex(1);
    // Turkish notation, with a point for thousands and a comma for decimals: it has to be stored
    // as 1250.5.
    amount->setText("1.250,50");
    description->setText("  Kira  ");
    person->setEditText("  Yeni Tedarikçi ");
    window->_add_scheduled_transaction();
    EXPECT_TRUE(prompter.shown.empty());
    ASSERT_EQ(plans().size(), 1u);
    const Row stored = plans()[0];
    EXPECT_EQ(stored.get("due_date"), Value(Date{2026, 12, 26}));
    EXPECT_EQ(stored.get("transaction_type").to_text(), "Expense");
    EXPECT_DOUBLE_EQ(stored.get("amount").to_number().value_or(0), 1250.5);
    EXPECT_EQ(stored.get("currency").to_text(), "USD");
    EXPECT_EQ(stored.get("description").to_text(), "Kira");
    EXPECT_EQ(stored.get("target").to_text(), banka);
    EXPECT_EQ(stored.get("person_full_name").to_text(), "Yeni Tedarikçi");
    EXPECT_EQ(stored.get("status").to_text(), "Pending");
    EXPECT_EQ(status(), "Scheduled transaction added.");
    EXPECT_EQ(table->rowCount(), 1);
    // After a good save the amount and description are cleared, and the other fields keep their
    // values for the next plan. The person box even keeps its spaces, as trimming applies to the
    // stored value.
    EXPECT_TRUE(amount->text().isEmpty());
    EXPECT_TRUE(description->text().isEmpty());
    EXPECT_EQ(due->date(), QDate(2026, 12, 26));
    EXPECT_EQ(type->currentIndex(), 1);
    EXPECT_EQ(currency->currentText(), "USD");
    EXPECT_EQ(account->currentIndex(), 1);
    EXPECT_EQ(person->currentText(), "  Yeni Tedarikçi ");

    // An empty person stores none; a failed insert is told and the form kept.
    person->setEditText("");
    amount->setText("10");
    description->setText("Aidat");
    window->_add_scheduled_transaction();
    // The empty person is stored as NULL and not as an empty string, which the next query counts.
    EXPECT_EQ(plans().size(), 2u);
    EXPECT_EQ(db().fetch_all("SELECT id FROM scheduled_transactions WHERE person_full_name IS NULL AND "
                             "profile_id = %s",
                             {profile_id})
                  .size(),
              1u);
    db().execute("CREATE TRIGGER refuse_new_plan BEFORE INSERT ON scheduled_transactions FOR EACH ROW "
                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'write refused'");
    prompter.shown.clear();
    window->statusBar()->clearMessage();
    amount->setText("10");
    description->setText("Aidat");
    window->_add_scheduled_transaction();
    db().execute("DROP TRIGGER refuse_new_plan");
    ASSERT_EQ(kinds(prompter.shown), (std::vector<std::string>{"critical"}));
    EXPECT_EQ(prompter.shown[0].title, "Hata");
    // Here the box carries the database's own message, so the test looks for the trigger's text
    // within it.
    EXPECT_NE(prompter.shown[0].text.find("write refused"), std::string::npos);
    EXPECT_EQ(status(), "");
    EXPECT_EQ(amount->text().toStdString(), "10");
    EXPECT_EQ(description->text().toStdString(), "Aidat");
    EXPECT_EQ(plans().size(), 2u);
}

TEST_F(ScheduledScreenTest, DeletingNeedsTheRightThenAsksAndDeletesSoftly) {
    // Staff without the delete right: refused before the selection is read.
    open(Map{{"username", "ayse"}, {"role", "employee"}, {"permissions", List{Value("dashboard")}}});
    build_sub_tab();
    window->_delete_scheduled_transaction();
    ASSERT_EQ(kinds(prompter.shown), (std::vector<std::string>{"critical"}));
    EXPECT_EQ(prompter.shown[0].title, "Yetki Hatası");
    EXPECT_EQ(prompter.shown[0].text, "Bu kaydı silmeye yetkiniz yok.\n(Yönetici onayı gerekir)");

    const std::string id = insert_plan(today, kasa, "Completed");
    // The user is exchanged on the open window, and the next call follows the new permissions, so
    // the right is read at the time of the call.
    window->current_user_ = Map{{"role", "employee"}, {"permissions", List{Value("delete_all")}}};
    prompter.shown.clear();
    window->update_scheduled_transactions_display();
    window->_delete_scheduled_transaction();  // nothing selected: nothing shown
    EXPECT_TRUE(prompter.shown.empty());

    select(id);
    prompter.answers = {false};
    window->_delete_scheduled_transaction();
    EXPECT_EQ(plan_row(id).get("is_deleted").to_number(), 0.0);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "Sil");
    EXPECT_EQ(prompter.shown[0].text, "Emin misiniz?");

    // A failed delete is told, with no status message.
    db().execute("CREATE TRIGGER refuse_delete BEFORE UPDATE ON scheduled_transactions FOR EACH ROW "
                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'write refused'");
    prompter.shown.clear();
    prompter.answers = {true};
    // Deleting is an UPDATE that sets is_deleted, which is why a trigger on updates can refuse it.
    window->_delete_scheduled_transaction();
    db().execute("DROP TRIGGER refuse_delete");
    EXPECT_EQ(kinds(prompter.shown), (std::vector<std::string>{"question", "critical"}));
    EXPECT_EQ(prompter.shown.back().text, "Hata");
    EXPECT_EQ(status(), "");

    // Neither the declined question nor the failed write took the selection away, so the same row
    // is deleted now.
    prompter.answers = {true};
    window->_delete_scheduled_transaction();  // a completed plan can go too
    EXPECT_EQ(plan_row(id).get("is_deleted").to_number(), 1.0);  // the row stays
    EXPECT_EQ(status(), "Scheduled transaction deleted.");
    EXPECT_EQ(table->rowCount(), 0);
}

TEST_F(ScheduledScreenTest, CompletingTheSelectedPlanAsksFirstAndSkipsCompletedOnes) {
    open();
    build_sub_tab();
    // Due in ten days: completing from the sub-tab does not wait for the date.
    const std::string pending = insert_plan(today.add_days(10), kasa, "Pending", 0, "Income", 80, "TRY", "Aidat");
    const std::string done = insert_plan(today, kasa, "Completed");

    window->_complete_selected_scheduled_transaction();  // nothing selected
    select(done);
    window->_complete_selected_scheduled_transaction();  // completed: nothing
    EXPECT_TRUE(prompter.shown.empty());

    select(pending);
    prompter.answers = {false};
    window->_complete_selected_scheduled_transaction();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "Şimdi tamamla");
    EXPECT_EQ(prompter.shown[0].text, "'Aidat' - Emin misiniz?");
    EXPECT_EQ(movements(pending), 0u);

    prompter.answers = {true};
    window->_complete_selected_scheduled_transaction();
    EXPECT_EQ(movements(pending), 1u);
    EXPECT_EQ(plan_row(pending).get("status").to_text(), "Completed");
    EXPECT_EQ(status(), "Tamamlandı");

    // The row still shows it pending; the plan is read afresh and is not
    // asked about again.
    prompter.shown.clear();
    // Reading the plan again is what prevents a second entry: the row alone would still allow it,
    // and the count has to stay at 1.
    window->_complete_selected_scheduled_transaction();
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(movements(pending), 1u);
}

TEST_F(ScheduledScreenTest, TheEditDialogOffersTheUsersAccountsAndRefusesUnfitValues) {
    std::vector<std::vector<ScheduledAccountChoice>> offered;
    std::deque<ScheduledEditAnswer> answers;
    MainWindowOptions options;
    // Takes the place of the edit dialog: it notes the accounts offered and returns the next
    // queued answer. With an empty queue it returns a default answer, which the window treats as
    // cancelled. The lambda holds references to offered and answers, so both must live as long as
    // the window may call it.
    options.edit_scheduled_dialog = [&](const Map&, const std::vector<ScheduledAccountChoice>& accounts) {
        offered.push_back(accounts);
        if (answers.empty()) return ScheduledEditAnswer{};
        ScheduledEditAnswer a = answers.front();
        answers.pop_front();
        return a;
    };
    // More accounts, so that the scope and the order show.
    const std::string zeta = add_account("Zeta", "cash");
    const std::string alfa = add_account("alfa", "cash");
    const std::string cekmece = add_account("Çekmece", "cash");
    const std::string ziraat = add_account("Ziraat", "card");
    // Access is limited to the listed ids, so the fixture's Kasa and Banka must not be offered
    // although they exist.
    open(Map{{"role", "employee"},
             {"permissions", List{Value("perm_scheduled")}},
             {"allowed_cash_accounts", List{Value(zeta), Value(alfa), Value(cekmece)}},
             {"allowed_card_accounts", List{Value(ziraat)}}},
         options);
    build_sub_tab();
    const std::string id = insert_plan(today, zeta, "Pending", 0, "Income", 100, "TRY", "Kira");

    window->_edit_scheduled_transaction();  // nothing selected
    EXPECT_TRUE(offered.empty());
    select(id);
    window->_edit_scheduled_transaction();  // cancelled
    ASSERT_EQ(offered.size(), 1u);
    std::vector<std::string> labels;
    for (const auto& a : offered[0]) labels.push_back(a.label + "|" + a.kind);
    // Cash accounts come before card accounts. The order within cash agrees with character codes,
    // not with the alphabet: capital Z, then small a, then Ç, which lies beyond ASCII.
    EXPECT_EQ(labels, (std::vector<std::string>{"Nakit - Zeta|cash", "Nakit - alfa|cash", "Nakit - Çekmece|cash",
                                                "Kart - Ziraat|card"}));
    EXPECT_TRUE(prompter.shown.empty());

    const Map good{{"due_date", "02.01.2027"}, {"transaction_type", "Expense"}, {"amount", 95.5},
                   {"currency", "EUR"},        {"description", "Kira (yeni)"}, {"target", ziraat}};
    // Three copies of the good answer, each to be spoilt in one field.
    Map zero = good, negative = good, blank = good;
    zero.set("amount", 0.0);
    negative.set("amount", -5.0);
    blank.set("description", "  ");
    // One answer per attempt, queued in the order of boxes below. An accepted dialog without
    // values is treated as missing information, as is a description of spaces.
    answers = {{true, std::nullopt}, {true, zero}, {true, negative}, {true, blank}};
    const std::vector<std::vector<std::string>> boxes = {
        {"warning", "Uyarı", "Eksik bilgi"},
        {"critical", "Hata", "'Tutar' geçersiz değer. Geçerli bir sayı giriniz.\n(Girdiğiniz: 0.0)"},
        {"critical", "Hata", "'Tutar' geçersiz değer. Geçerli bir sayı giriniz.\n(Girdiğiniz: -5.0)"},
        {"warning", "Uyarı", "Eksik bilgi"},
    };
    for (const auto& box : boxes) {
        SCOPED_TRACE(box[2]);
        prompter.shown.clear();
        window->_edit_scheduled_transaction();
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ((std::vector<std::string>{prompter.shown[0].kind, prompter.shown[0].title, prompter.shown[0].text}),
                  box);
        // The refusal must come before the write, so the amount is still 100.
        EXPECT_DOUBLE_EQ(plan_row(id).get("amount").to_number().value_or(0), 100.0);
    }

    // A failed write is told; a good one stored, the person and status kept.
    db().execute("CREATE TRIGGER refuse_edit BEFORE UPDATE ON scheduled_transactions FOR EACH ROW "
                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'write refused'");
    answers = {{true, good}};
    prompter.shown.clear();
    window->_edit_scheduled_transaction();
    db().execute("DROP TRIGGER refuse_edit");
    EXPECT_EQ(kinds(prompter.shown), (std::vector<std::string>{"critical"}));
    EXPECT_EQ(status(), "");

    answers = {{true, good}};
    prompter.shown.clear();
    window->_edit_scheduled_transaction();
    EXPECT_TRUE(prompter.shown.empty());
    // The dialog's answer holds neither person nor status, so the update has to leave those
    // columns alone.
    const Row row = plan_row(id);
    EXPECT_EQ(row.get("due_date"), Value(Date{2027, 1, 2}));
    EXPECT_EQ(row.get("transaction_type").to_text(), "Expense");
    EXPECT_DOUBLE_EQ(row.get("amount").to_number().value_or(0), 95.5);
    EXPECT_EQ(row.get("target").to_text(), ziraat);
    EXPECT_EQ(row.get("status").to_text(), "Pending");
    EXPECT_EQ(status(), "Scheduled transaction updated.");

    // Saving it unchanged is no failure.
    select(id);
    answers = {{true, good}};
    window->statusBar()->clearMessage();
    // This save writes the same values again. An UPDATE that changes nothing can report zero
    // affected rows, so success must not be judged by that count.
    window->_edit_scheduled_transaction();
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(status(), "Scheduled transaction updated.");
}

TEST_F(ScheduledScreenTest, PostingRefusesAnAccountOutsideTheUsersScope) {
    // Empty lists of allowed accounts mean no account, not unlimited access.
    open(Map{{"role", "employee"},
             {"permissions", List{Value("perm_scheduled")}},
             {"allowed_cash_accounts", List{}},
             {"allowed_card_accounts", List{}}});
    const std::string id = insert_plan(today, kasa);
    prompter.clicks = {0};
    // The plan is still announced and asked about; the scope is enforced when posting. The refusal
    // gives its reason in the error box, and neither an entry nor a status change is left behind.
    window->_check_for_due_transactions();
    ASSERT_EQ(kinds(prompter.shown), (std::vector<std::string>{"information", "buttons", "critical"}));
    EXPECT_EQ(prompter.shown[2].title, "Hata");
    EXPECT_EQ(prompter.shown[2].text, "Scheduled transaction could not be completed:\nBu hesabı kullanma yetkiniz yok.");
    EXPECT_EQ(movements(id), 0u);
    EXPECT_EQ(plan_row(id).get("status").to_text(), "Pending");
}

}  // namespace
}  // namespace varnek::ui::test
