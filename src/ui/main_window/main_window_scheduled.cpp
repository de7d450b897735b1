// The scheduled incomes and expenses of the money category, and the checks
// of a profile's opening: the plans' table and its four actions, the
// questions about the plans that have fallen due, and the reminders of the
// day. The plans are read and written through the plans' service; every
// box goes through the prompter.

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableWidget>
#include <algorithm>

#include "core/text.h"
#include "modules/cash/account_managers.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/scheduled_plans.h"
#include "modules/cash/scheduled_transaction_manager.h"
#include "modules/crm/startup_reminders.h"
#include "ui/finance/lang_text.h"
#include "ui/main_window/main_window.h"
#include "ui/prompter.h"

namespace varnek::ui {

namespace {

// These texts are fixed here and not looked up in lang_, so they read the same whatever language
// the profile uses. PLAN_NOT_COMPLETED ends in a colon because the exception's text is appended to
// it on a new line.
constexpr const char* PLAN_ADDED = "Scheduled transaction added.";
constexpr const char* PLAN_UPDATED = "Scheduled transaction updated.";
constexpr const char* PLAN_DELETED = "Scheduled transaction deleted.";
constexpr const char* PLAN_NOT_COMPLETED = "Scheduled transaction could not be completed:";
constexpr const char* DELETE_REFUSED_TITLE = "Yetki Hatası";
constexpr const char* DELETE_REFUSED_TEXT = "Bu kaydı silmeye yetkiniz yok.\n(Yönetici onayı gerekir)";
constexpr const char* UNKNOWN_ACCOUNT = "Unknown";
// The status column carries the raw stored status under Qt::UserRole besides the translated text.
// The other columns are written with literal numbers when the table is filled, so a change of the
// column order has to be made there as well.
constexpr int kStatusColumn = 6;

QString q(const std::string& s) { return QString::fromStdString(s); }

// The stored type or status shown through its key ("income",
// "status_pending"), the stored text itself when the key is missing.
std::string keyed_text(const config::SafeLangDict& lang, const std::string& prefix, const std::string& stored) {
    // Only the key is lowered, not the fallback: a stored "Income" with an empty prefix looks up
    // "income", and if that key is missing the reader sees "Income" as it was stored.
    return lang.text(prefix + text::lower_ascii(stored), stored);
}

// The admin role passes whatever its permissions hold. Any other role needs a permissions list
// containing "delete_all"; a value that is not a list, such as the text "ALL", gives no right to
// delete here. The window's default user passes through its role, not through its permissions.
bool may_delete(const Map& user) {
    if (user.get("role").to_text() == "admin") return true;
    const Value& perms = user.get("permissions");
    if (!perms.is_list()) return false;
    for (const Value& p : perms.as_list())
        if (p.to_text() == "delete_all") return true;
    return false;
}

}  // namespace

// A new service is built for each call over the window's own managers. The pointers are
// dereferenced here, so this may only be called once _initialize_managers has set them.
cash::ScheduledPlanService VaridorAzazuZav::_plan_service() {
    return cash::ScheduledPlanService(*data_manager_, *scheduled_transaction_manager, *currency_manager_);
}

// Gives the id of the plan in the row of the first selected cell. A table that is not there, an
// empty selection and a row without an id all give no value, and the edit, delete and complete
// actions then end without a message.
std::optional<std::string> VaridorAzazuZav::_selected_plan_id() const {
    auto* table = held(page_set.finance, &FinancePage::scheduled_transactions_table);
    if (!table) return std::nullopt;
    const auto selected = table->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    // The selected cell can lie in any column, but the id is stored only on the date cell in
    // column 0, so the lookup goes by row.
    const QTableWidgetItem* first = table->item(selected.first()->row(), 0);
    if (!first) return std::nullopt;
    const std::string id = first->data(Qt::UserRole).toString().toStdString();
    if (id.empty()) return std::nullopt;
    return id;
}

// Names the account a plan points to, trying cash before card. With ledgers_only, an account is
// named only if a ledger with that id is in cash_managers_ or card_managers_; without it, the
// account record alone is enough. So a target that has a record but no ledger is named in the
// table, yet reads "Unknown" in the question about a due plan.
std::string VaridorAzazuZav::_plan_account_line(const std::string& target, bool ledgers_only) {
    using finance::tr;
    const bool cash_ledger = cash_managers_->count(target) > 0;
    // An id found among the cash ledgers is not looked for among the card ledgers, so with
    // ledgers_only at most one of the two lookups below runs.
    const bool card_ledger = !cash_ledger && card_managers_->count(target) > 0;
    if (!ledgers_only || cash_ledger) {
        if (auto account = cash_account_manager_->find_by_id(target))
            return tr(lang_, "cash") + " (" + account->text("name") + ")";
    }
    if (!ledgers_only || card_ledger) {
        if (auto account = card_account_manager_->find_by_id(target))
            return tr(lang_, "card") + " (" + account->text("name") + ")";
    }
    return UNKNOWN_ACCOUNT;
}

// The details go to the log only; the user sees just the translated word for an error, as title
// and as text. Updating, deleting and postponing report through here, while adding and completing
// show the exception's text in boxes of their own.
void VaridorAzazuZav::_show_plan_write_error(const std::string& what, const std::string& error) {
    main_window_logger().error("Scheduled transaction " + what + " error: " + error);
    const std::string text = finance::tr(lang_, "error");
    show_critical(text, text);
}

// ---- the table --------------------------------------------------------------------

void VaridorAzazuZav::update_scheduled_transactions_display() {
    auto* table = held(page_set.finance, &FinancePage::scheduled_transactions_table);
    if (!table || !scheduled_transaction_manager) return;
    // Setting the count to zero first removes the old rows together with their items, so no cell
    // of an earlier filling can remain when the new rows are written.
    table->setRowCount(0);
    const std::vector<db::Record> plans = cash::plans_in_table_order(scheduled_transaction_manager->get_all());
    table->setRowCount(static_cast<int>(plans.size()));
    for (int row = 0; row < static_cast<int>(plans.size()); ++row) {
        const db::Record& plan = plans[static_cast<std::size_t>(row)];
        const std::string status = plan.text("status");
        auto* date = new QTableWidgetItem(q(plan.text("due_date")));
        // _selected_plan_id reads the id back from this cell. Without it the edit, delete and
        // complete actions would find nothing selected.
        date->setData(Qt::UserRole, q(plan.text("id")));
        table->setItem(row, 0, date);
        table->setItem(row, 1, new QTableWidgetItem(q(keyed_text(lang_, "", plan.text("transaction_type")))));
        table->setItem(row, 2, new QTableWidgetItem(q(currency_manager_->format_currency(
                                   Value(plan.real("amount")), plan.text("currency")))));
        table->setItem(row, 3, new QTableWidgetItem(q(plan.text("person_full_name"))));
        table->setItem(row, 4, new QTableWidgetItem(q(plan.text("description"))));
        // The false asks for the account by its record, so the table can name an account even when
        // no ledger is loaded for it.
        table->setItem(row, 5, new QTableWidgetItem(q(_plan_account_line(plan.text("target"), false))));
        auto* status_item = new QTableWidgetItem(q(keyed_text(lang_, "status_", status)));
        // The complete button reads the stored status, not the shown text.
        status_item->setData(Qt::UserRole, q(status));
        if (status == cash::PLAN_COMPLETED) status_item->setForeground(QColor("gray"));
        table->setItem(row, kStatusColumn, status_item);
    }
}

// ---- the sub-tab's actions ----------------------------------------------------------

void VaridorAzazuZav::_add_scheduled_transaction() {
    using finance::tr;
    FinancePage* page = page_set.finance;
    // Each widget read or cleared further down is checked here at once, so the action either has
    // the whole form or does nothing.
    if (!page || !page->st_due_date || !page->st_type_combo || !page->st_amount_entry || !page->st_currency_combo ||
        !page->st_description_entry || !page->st_target_account_combo || !page->st_person_combo)
        return;
    cash::PlanFields fields;
    // The due date is handed on as text with day and month padded to two digits: 5 March 2025
    // becomes "05.03.2025".
    fields.due_date = page->st_due_date->date().toString("dd.MM.yyyy").toStdString();
    // The choice is recognised by its shown text, so the combo must be filled with the same
    // translation of "income". Any other text counts as an expense. What is stored is the fixed
    // English word, which does not depend on the language.
    fields.transaction_type =
        page->st_type_combo->currentText().toStdString() == tr(lang_, "income") ? "Income" : "Expense";
    const auto amount = get_float_from_entry(page->st_amount_entry, tr(lang_, "amount"), false);
    if (!amount) return;
    fields.amount = *amount;
    fields.currency = page->st_currency_combo->currentText().toStdString();
    fields.description = text::strip(page->st_description_entry->text().toStdString());
    if (fields.description.empty()) {
        show_warning(tr(lang_, "warning"), tr(lang_, "missing_info"));
        return;
    }
    // The combo's data is a list of texts whose second entry is the account id kept as the plan's
    // target. A list with fewer than two entries or with an empty id counts as no account chosen.
    const QStringList account = page->st_target_account_combo->currentData().toStringList();
    if (account.size() < 2 || account[1].isEmpty()) {
        show_warning(tr(lang_, "warning"),
                     tr(lang_, "no_selection", {{"item_type", tr(lang_, "source_account")}}));
        return;
    }
    fields.target = account[1].toStdString();
    // The person is optional free text: if only blanks were typed, the field stays unset instead
    // of holding an empty name.
    const std::string person = text::strip(page->st_person_combo->currentText().toStdString());
    if (!person.empty()) fields.person_full_name = person;

    try {
        _plan_service().add_plan(fields);
    } catch (const std::exception& e) {
        // The form keeps what was typed.
        main_window_logger().error(std::string("Scheduled transaction add error: ") + e.what());
        show_critical(tr(lang_, "error"), tr(lang_, "error") + ":\n" + e.what());
        return;
    }
    update_scheduled_transactions_display();
    _show_status_message(PLAN_ADDED);
    // Only amount and description are emptied, and only after the plan was written. Date, type,
    // currency, account and person stay as they are for the next entry.
    page->st_amount_entry->clear();
    page->st_description_entry->clear();
}

// Lists the accounts that can be chosen in the edit dialog: first all accessible cash accounts,
// then the card accounts, each group sorted by name. The shown text joins the translated kind and
// the name, as in "Cash - Main", while kind and id travel beside it untranslated.
std::vector<ScheduledAccountChoice> VaridorAzazuZav::_scheduled_account_choices() {
    using finance::tr;
    std::vector<ScheduledAccountChoice> out;
    // The accounts are taken by value because they are sorted in place.
    const auto add_kind = [&](std::vector<db::Record> accounts, const std::string& kind) {
        // Character codes: capitals before small letters, marked letters last.
        std::stable_sort(accounts.begin(), accounts.end(),
                         [](const db::Record& a, const db::Record& b) { return a.text("name") < b.text("name"); });
        for (const db::Record& a : accounts) out.push_back({tr(lang_, kind) + " - " + a.text("name"), kind, a.text("id")});
    };
    add_kind(screen_host->_get_accessible_cash_accounts(), "cash");
    add_kind(screen_host->_get_accessible_card_accounts(), "card");
    return out;
}

// Edits the selected plan in four steps: read its record, ask through the dialog, check the
// answer, write the changes. Each early return leaves the stored plan untouched.
void VaridorAzazuZav::_edit_scheduled_transaction() {
    using finance::tr;
    const auto id = _selected_plan_id();
    if (!id) return;
    // The record is read again by its id and not rebuilt from the table, whose cells hold
    // translated and formatted text. A plan that is no longer found ends the action quietly.
    const auto plan = scheduled_transaction_manager->find_by_id(*id);
    if (!plan) return;
    // A dialog function set in options_ takes the place of the real dialog and gets the same plan
    // and the same account choices, so the rest of the method runs alike for both.
    const ScheduledEditAnswer answer =
        options_.edit_scheduled_dialog
            ? options_.edit_scheduled_dialog(plan->to_dict(), _scheduled_account_choices())
            : run_edit_scheduled_dialog(this, lang_, plan->to_dict(), _scheduled_account_choices());
    if (!answer.accepted) return;
    // An answer can be accepted and still carry no data, which is treated as an incomplete form
    // and not as a cancel.
    if (!answer.data) {
        show_warning(tr(lang_, "warning"), tr(lang_, "missing_info"));
        return;
    }
    const Map& data = *answer.data;
    // An amount that is not a number goes into the check as 0.0. The error box nevertheless shows
    // the text as it was entered, since it is taken from the answer and not from the converted
    // number.
    switch (cash::check_plan_values(data.get("amount").to_number().value_or(0.0), data.get("description").to_text())) {
        case cash::PlanValueProblem::Amount:
            show_critical(tr(lang_, "error"), invalid_number_text(tr(lang_, "amount"), data.get("amount").to_text()));
            return;
        case cash::PlanValueProblem::Description:
            show_warning(tr(lang_, "warning"), tr(lang_, "missing_info"));
            return;
        case cash::PlanValueProblem::None: break;
    }
    // Only these six fields can be changed from here, and only those present in the answer are
    // passed on. Other entries of the answer, such as a status or a person, do not reach the
    // update.
    Map changes;
    for (const char* key : {"due_date", "transaction_type", "amount", "currency", "description", "target"})
        if (data.contains(key)) changes.set(key, data.get(key));
    try {
        _plan_service().update_plan(*id, changes);
    } catch (const std::exception& e) {
        _show_plan_write_error("update", e.what());
        return;
    }
    update_scheduled_transactions_display();
    _show_status_message(PLAN_UPDATED);
}

// The right to delete is checked before the selection, so a user without it gets the refusal even
// when no row is selected.
void VaridorAzazuZav::_delete_scheduled_transaction() {
    using finance::tr;
    if (!may_delete(current_user_)) {
        show_critical(DELETE_REFUSED_TITLE, DELETE_REFUSED_TEXT);
        return;
    }
    const auto id = _selected_plan_id();
    if (!id) return;
    if (!_show_confirm_dialog(tr(lang_, "delete"), tr(lang_, "confirm_delete_prompt"))) return;
    bool deleted = false;
    // Deleting can fail in two ways, by an exception or by a false result. This text serves the
    // second case; an exception replaces it with its own, and both then end in the same error
    // report.
    std::string error = "no row was deleted";
    try {
        deleted = _plan_service().delete_plan(*id);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!deleted) {
        _show_plan_write_error("delete", error);
        return;
    }
    update_scheduled_transactions_display();
    _show_status_message(PLAN_DELETED);
}

// The plan is read again before anything is asked, so a status changed since the table was filled
// is respected. A plan already completed is left alone, which keeps it from being posted a second
// time from this action.
void VaridorAzazuZav::_complete_selected_scheduled_transaction() {
    using finance::tr;
    const auto id = _selected_plan_id();
    if (!id) return;
    const auto plan = scheduled_transaction_manager->find_by_id(*id);
    if (!plan || plan->text("status") == cash::PLAN_COMPLETED) return;
    if (!_show_confirm_dialog(tr(lang_, "complete_now"),
                              "'" + plan->text("description") + "' - " + tr(lang_, "confirm_delete_prompt")))
        return;
    _complete_scheduled_transaction(*plan);
}

// ---- due plans and their posting ------------------------------------------------------

void VaridorAzazuZav::_check_for_due_transactions() {
    using finance::tr;
    // The shell runs this as a step of the opening. A failed read below is only logged, so the
    // reminders that follow still get their turn.
    if (!scheduled_transaction_manager) return;
    std::vector<db::Record> due;
    try {
        due = _plan_service().due_plans(Date::today());
    } catch (const std::exception& e) {
        main_window_logger().error(std::string("Due scheduled transactions could not be read: ") + e.what());
        return;
    }
    if (due.empty()) return;
    // One notice with the number comes first: for three due plans "{count}" becomes "3". Then each
    // plan gets its own question.
    show_information(tr(lang_, "due_transactions_notification"),
                     text::replace_all(tr(lang_, "there_are_due_transactions"), "{count}",
                                       std::to_string(due.size())));
    // The plans come from the list read above, so an answer that postpones or completes one of
    // them does not change which others are asked about.
    for (const db::Record& plan : due) _handle_due_transaction(plan);
}

// Asks what to do with one due plan and carries out the answer: complete it, move it by a number
// of days, or leave it unchanged.
void VaridorAzazuZav::_handle_due_transaction(const db::Record& plan) {
    using finance::tr;
    const cash::DuePlanLabels labels{tr(lang_, "due_date"), tr(lang_, "transaction_type"), tr(lang_, "amount"),
                                     tr(lang_, "description"), tr(lang_, "source")};
    // The true restricts the account line to loaded ledgers, the same maps in which
    // _complete_scheduled_transaction looks for the account to post to.
    const std::string text = cash::due_plan_question_text(
        labels, plan.text("due_date"), keyed_text(lang_, "", plan.text("transaction_type")),
        currency_manager_->format_currency(Value(plan.real("amount")), plan.text("currency")),
        plan.text("description"), _plan_account_line(plan.text("target"), true));
    // The result is the position of the clicked button in this list: 0 completes, 1 postpones. The
    // checks below depend on this order, so buttons may not be moved without changing them.
    const int clicked = app_prompter().buttons(this, tr(lang_, "due_transactions_notification"), text,
                                               {{tr(lang_, "complete_now"), PromptButton::Role::Accept},
                                                {tr(lang_, "postpone"), PromptButton::Role::Action},
                                                {tr(lang_, "ignore"), PromptButton::Role::Reject}});
    if (clicked == 0) {
        _complete_scheduled_transaction(plan);
        return;
    }
    if (clicked != 1) return;  // ignored, Escape or closed: asked again at the next opening

    // The days are passed on as typed; reading them is left to the service. Cancelling the box
    // leaves the plan due.
    const auto typed = ask_text(tr(lang_, "postpone"), tr(lang_, "postpone_for_days"), "");
    if (!typed) return;
    std::optional<std::string> moved;
    try {
        moved = _plan_service().postpone(plan, *typed);
    } catch (const std::exception& e) {
        _show_plan_write_error("postpone", e.what());
        return;
    }
    // The service can also return no value without throwing. Then nothing is reported and the
    // table is not refreshed.
    if (!moved) return;
    _show_status_message(tr(lang_, "transaction_postponed"));
    update_scheduled_transactions_display();
}

// Both ways of completing a plan, from the table and from the due question, end here. The account
// is resolved before anything is written, so an unknown target stops the posting with a message.
// The signed-in user goes along with the posting.
void VaridorAzazuZav::_complete_scheduled_transaction(const db::Record& plan) {
    using finance::tr;
    const std::string target = plan.text("target");
    const auto account = cash::find_plan_account(target, *cash_managers_, *card_managers_);
    if (!account) {
        show_critical(tr(lang_, "error"), cash::plan_account_unknown_text(target));
        return;
    }
    try {
        _plan_service().complete(plan, *account, current_user_);
    } catch (const std::exception& e) {
        main_window_logger().error(std::string("Scheduled transaction complete error: ") + e.what());
        show_critical(tr(lang_, "error"), std::string(PLAN_NOT_COMPLETED) + "\n" + e.what());
        return;
    }
    _show_status_message(tr(lang_, "transaction_completed"));
    // All displays are refreshed, and not just the plans' table, because completing also posts to
    // an account.
    update_all_displays();
}

// ---- the reminders of the day -----------------------------------------------------------

void VaridorAzazuZav::_show_startup_reminders() {
    using finance::tr;
    // The debt manager is dereferenced below and so must exist, while the calendar manager is
    // handed over as a pointer.
    if (!debt_manager_) return;
    const crm::ReminderLabels labels{tr(lang_, "agenda_reminders_for_today"), tr(lang_, "upcoming_due_dates"),
                                     tr(lang_, "due_date")};
    std::string text;
    try {
        text = crm::StartupReminders(calendar_manager_, *debt_manager_, *currency_manager_)
                   .text(Date::today(), display_currency_, labels);
    } catch (const std::exception& e) {
        main_window_logger().error(std::string("Startup reminders could not be read: ") + e.what());
        return;
    }
    // A day without reminders gets only a line in the status bar, so no box has to be closed at
    // the opening.
    if (text.empty()) {
        _show_status_message(tr(lang_, "no_reminders"));
        return;
    }
    show_information(tr(lang_, "reminders"), text);
}

}  // namespace varnek::ui
