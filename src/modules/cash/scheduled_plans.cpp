/*
 * Turns stored cash and card plans into ledger movements and keeps the rules for their dates,
 * values and order. Reading runs from the plans manager through the due-date filter to the caller,
 * while adding and changing pass the same field checks before the manager writes. Posting first
 * checks the ledger and the user's scope, then builds the movement, and decides existence and
 * status on rows it has locked inside one transaction. Due dates are held as text, so a comparison
 * or a shift parses them first.
 */
#include "modules/cash/scheduled_plans.h"

#include <QString>
#include <algorithm>
#include <cstdint>

#include "core/db/change_capture.h"
#include "core/db/data_manager.h"
#include "core/db/records.h"
#include "core/errors.h"
#include "core/text.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/financial_transaction_manager.h"
#include "modules/cash/scheduled_transaction_manager.h"

namespace varnek::cash {

namespace {

// Text in this form does not sort by calendar: "02.01.2025" comes before "15.12.2024" as text
// though it is the later day. That is why the code below compares Date values and not the strings.
constexpr const char* DUE_DATE_FORMAT = "%d.%m.%Y";
constexpr const char* POSTING_SOURCE = "VaridorAzazuZav._complete_scheduled_transaction";

std::string html_escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

// The whole text as a count of days: ASCII digits only, small enough that
// adding it to a date ordinal cannot overflow.
std::optional<std::int64_t> day_count(const std::string& text) {
    // Twelve digits give at most 999999999999, so the sum below stays far inside 64 bits. Leading
    // zeros count towards the length: "007" gives 7, but thirteen zeros are refused.
    if (text.empty() || text.size() > 12) return std::nullopt;
    std::int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

constexpr const char* AMOUNT_UNFIT = "The amount of a scheduled transaction must be above zero.";
constexpr const char* DESCRIPTION_MISSING = "A scheduled transaction needs a description.";

// Written as "above zero" so that NaN, which compares false with everything, is unfit as well as 0
// and negative amounts.
bool amount_fit(double amount) { return amount > 0.0; }
// Stripping serves the test alone, so a description of blanks counts as missing while a fit one is
// stored with its blanks.
bool description_fit(const std::string& description) { return !text::strip(description).empty(); }

// The fields a change sets must be fit on their own; those it leaves keep
// the stored values.
void check_fields(const Map& changes) {
    // An amount that does not read as a number falls back to 0.0 and is refused by the same test
    // as a real zero.
    if (changes.contains("amount") && !amount_fit(changes.get("amount").to_number().value_or(0.0)))
        throw InvalidValueError(AMOUNT_UNFIT);
    if (changes.contains("description") && !description_fit(changes.get("description").to_text()))
        throw InvalidValueError(DESCRIPTION_MISSING);
}

}  // namespace

std::string plan_not_pending_text(const std::string& plan_id) {
    return "Scheduled transaction is not pending (ID: " + plan_id + ").";
}

std::string plan_account_missing_text(const std::string& target) {
    return "Account not found for scheduled transaction (ID: " + target + ").";
}

std::string plan_account_unknown_text(const std::string& target) {
    return "Account for scheduled transaction not found (ID: " + target + ")";
}

bool account_allowed(const Map& user, const std::string& kind, const std::string& account_id) {
    if (user.get("role").to_text() == "admin") return true;
    // Any kind other than "cash" is looked up in the card list.
    const Value& allowed = user.get(kind == "cash" ? "allowed_cash_accounts" : "allowed_card_accounts");
    // A user without such a list is allowed no account, rather than all of them.
    if (!allowed.is_list()) return false;
    for (const Value& id : allowed.as_list())
        if (id.to_text() == account_id) return true;
    return false;
}

std::optional<PlanAccount> find_plan_account(const std::string& target,
                                             const AccountLedgers& cash_ledgers,
                                             const AccountLedgers& card_ledgers) {
    // An entry whose ledger pointer is empty is passed over, so the card map can still answer for
    // that id. The result only borrows the ledger, which must outlive it.
    if (auto it = cash_ledgers.find(target); it != cash_ledgers.end() && it->second)
        return PlanAccount{"cash", it->second.get()};
    if (auto it = card_ledgers.find(target); it != card_ledgers.end() && it->second)
        return PlanAccount{"card", it->second.get()};
    return std::nullopt;
}

std::optional<Date> plan_due_date(const db::Record& plan) {
    const std::string text = plan.text("due_date");
    if (text.empty()) return std::nullopt;
    const auto parsed = parse_with_format(text, DUE_DATE_FORMAT);
    if (!parsed) return std::nullopt;
    return parsed->date;
}

std::vector<db::Record> select_due_plans(const std::vector<db::Record>& pending, const Date& today) {
    std::vector<db::Record> due;
    for (const db::Record& plan : pending) {
        const auto date = plan_due_date(plan);
        // With today at 10.03.2025, plans of 09.03 and 10.03 are taken and one of 11.03 is not. An
        // overdue plan therefore keeps coming back until it is posted, moved or deleted.
        if (date && *date <= today) due.push_back(plan);
    }
    return due;
}

std::optional<std::string> postponed_due_date(const std::string& due_date, const std::string& days_text) {
    const auto days = day_count(days_text);
    if (!days) return std::nullopt;
    const auto parsed = parse_with_format(due_date, DUE_DATE_FORMAT);
    if (!parsed) return std::nullopt;
    static const std::int64_t last_day = Date{9999, 12, 31}.ordinal();
    // Counting in ordinals carries over month ends and leap days: "28.02.2024" with "2" becomes
    // "01.03.2024".
    const std::int64_t moved = parsed->date.ordinal() + *days;
    // Tested before the ordinal is turned back into a date. Only the upper end needs a test, since
    // the day count cannot be negative: "30.12.9999" accepts "1" and refuses "2".
    if (moved > last_day) return std::nullopt;
    return Date::from_ordinal(moved).format(DUE_DATE_FORMAT);
}

std::vector<db::Record> plans_in_table_order(std::vector<db::Record> plans) {
    // Holds the sort keys beside the record, so the date text is parsed once per plan and not in
    // each comparison.
    struct Keyed {
        std::string status;
        std::optional<Date> due;
        db::Record plan;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(plans.size());
    for (db::Record& plan : plans) {
        // Both keys must be read before the record is moved into the list.
        std::string status = plan.text("status");
        auto due = plan_due_date(plan);
        keyed.push_back({std::move(status), due, std::move(plan)});
    }
    // Two plans without a date compare as equal, which the sort needs for a consistent order, and
    // the stable sort then keeps them as they came. Pending 05.01.2025, Pending undated and
    // Completed 01.02.2025 end up as Completed, Pending 05.01.2025, Pending undated.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.status != b.status) return a.status < b.status;
        if (a.due && b.due) return *a.due < *b.due;
        return a.due.has_value() && !b.due.has_value();
    });
    std::vector<db::Record> out;
    out.reserve(keyed.size());
    for (Keyed& k : keyed) out.push_back(std::move(k.plan));
    return out;
}

// Uses the same tests as check_fields(), so a form that asks here first agrees with what the
// service accepts. When both values are unfit, the amount is the one reported.
PlanValueProblem check_plan_values(double amount, const std::string& description) {
    if (!amount_fit(amount)) return PlanValueProblem::Amount;
    if (!description_fit(description)) return PlanValueProblem::Description;
    return PlanValueProblem::None;
}

std::string due_plan_question_text(const DuePlanLabels& labels, const std::string& due_date,
                                   const std::string& type_text, const std::string& amount_text,
                                   const std::string& description, const std::string& account_line) {
    const std::string gap = "\n        ";
    const std::pair<const std::string*, const std::string*> lines[] = {
        {&labels.due_date, &due_date},       {&labels.transaction_type, &type_text},
        {&labels.amount, &amount_text},      {&labels.description, &description},
        {&labels.source, &account_line},
    };
    std::string out = gap;
    bool first = true;
    for (const auto& [label, value] : lines) {
        if (!first) out += "<br>" + gap;
        first = false;
        // The label goes in as it stands and the value is escaped, so a "<" typed in a description
        // shows as a character and does not start a tag.
        out += "<b>" + *label + ":</b> " + html_escaped(*value);
    }
    return out + gap;
}

// Keeps references only, so all three objects must outlive the service.
ScheduledPlanService::ScheduledPlanService(db::DataManager& data_manager, ScheduledTransactionManager& plans,
                                           CurrencyManager& currency_manager)
    : data_manager_(data_manager), plans_(plans), currency_manager_(currency_manager) {}

std::vector<db::Record> ScheduledPlanService::due_plans(const Date& today) {
    return select_due_plans(plans_.get_pending_transactions(), today);
}

std::string ScheduledPlanService::add_plan(const PlanFields& fields) {
    // Wrapped in a map so that a new plan and a change share one check, made before any record is
    // built.
    check_fields(Map{{"amount", fields.amount}, {"description", fields.description}});
    // An absent person is stored as null, not as empty text.
    const db::Record plan = db::records::ScheduledTransaction().make({
        {"due_date", fields.due_date},
        {"transaction_type", fields.transaction_type},
        {"amount", fields.amount},
        {"currency", fields.currency},
        {"description", fields.description},
        {"target", fields.target},
        {"person_full_name", fields.person_full_name ? Value(*fields.person_full_name) : Value()},
        {"status", PLAN_PENDING},
    });
    plans_.add_item(plan);
    // The record is const, so its id was already set when it was made; the insert does not assign
    // it.
    return plan.text("id");
}

PlanWrite ScheduledPlanService::update_plan(const std::string& plan_id, const Map& changes) {
    check_fields(changes);
    // On a cursor of its own the generic update raises what fails instead
    // of answering false, so "nothing to change" and "failed" differ.
    const bool changed = data_manager_.db().transaction([&](db::Cursor& cursor) {
        // Looked up on the same cursor as the update, so a plan that is gone gets an error of its
        // own instead of counting as unchanged.
        if (!plans_.find_by_id(plan_id, &cursor)) throw NotFoundError(PLAN_NOT_IN_PROFILE);
        return plans_.update_item(plan_id, changes, &cursor);
    });
    return changed ? PlanWrite::Changed : PlanWrite::Unchanged;
}

bool ScheduledPlanService::delete_plan(const std::string& plan_id) { return plans_.delete_item(plan_id); }

std::optional<std::string> ScheduledPlanService::postpone(const db::Record& plan, const std::string& days_text) {
    auto new_date = postponed_due_date(plan.text("due_date"), days_text);
    if (!new_date) return std::nullopt;
    // The outcome is not needed: with "0" nothing changes and the date is still returned.
    update_plan(plan.text("id"), Map{{"due_date", *new_date}});
    return new_date;
}

std::string ScheduledPlanService::complete(const db::Record& plan, const PlanAccount& account, const Map& user,
                                           const Date& today) {
    const std::string plan_id = plan.text("id");
    const std::string target = plan.text("target");
    // Comes first because the permission check below relies on the account's kind.
    if (!account.ledger) throw NotFoundError(plan_account_unknown_text(target));
    if (!account_allowed(user, account.kind, target)) throw PermissionError(ACCOUNT_NOT_PERMITTED);

    const double amount = plan.real("amount");
    const std::string currency = plan.text("currency");
    // Built before the transaction, so the currency conversion runs while no row is locked. The
    // movement is dated on the day of posting, not on the plan's due date, and related_id leads
    // back to the plan.
    const db::Record movement = db::records::FinancialTransaction().make({
        {"transaction_date", today.format(DUE_DATE_FORMAT)},
        {"transaction_type", plan.get("transaction_type")},
        {"original_amount", amount},
        {"currency", currency},
        {"base_amount", currency_manager_._convert_to_base_currency(amount, currency)},
        {"description", plan.get("description")},
        {"related_id", plan_id},
        {"person_full_name", plan.get("person_full_name")},
    });

    db::BaseDBAdapter& db = data_manager_.db();
    const std::string profile = data_manager_.profile_id();
    db.transaction_scope([&](db::Cursor& cursor) {
        // The plan first, then its account: every posting takes the two
        // locks in this order.
        cursor.execute(
            "SELECT status, is_deleted FROM scheduled_transactions WHERE id = %s AND profile_id = %s FOR UPDATE",
            {plan_id, profile});
        // A second posting of the same plan waits for this row lock; once the first has committed,
        // it reads "Completed" and is refused below.
        const auto locked = cursor.fetchone();
        if (!locked) throw NotFoundError(PLAN_NOT_IN_PROFILE);
        // Deletion is soft, so a deleted plan still has a row and may still say "Pending"; the
        // flag needs its own test.
        if (locked->get("status").to_text() != PLAN_PENDING || locked->get("is_deleted").truthy())
            throw InvalidValueError(plan_not_pending_text(plan_id));

        cursor.execute("SELECT id FROM financial_accounts WHERE id = %s AND profile_id = %s FOR UPDATE",
                       {target, profile});
        if (!cursor.fetchone()) throw NotFoundError(plan_account_missing_text(target));

        // Must use this cursor: on another one the movement would lie outside the transaction and
        // survive a rollback of the plan's update.
        account.ledger->add_item(movement, &cursor);

        // Taken before the update, because the event carries the row as it was and as it became.
        const auto before = db::fetch_row_snapshot_by_id(db, "scheduled_transactions", plan_id, profile, &cursor);
        cursor.execute("UPDATE scheduled_transactions SET status = %s WHERE id = %s AND profile_id = %s",
                       {PLAN_COMPLETED, plan_id, profile});
        // Read through the same cursor, which sees the update before it is committed.
        const auto after = db::fetch_row_snapshot_by_id(db, "scheduled_transactions", plan_id, profile, &cursor);
        // The update above is plain SQL and does not go through the plans manager, so its change
        // event is queued by hand, on the same cursor so that it is rolled back with the row.
        db::queue_row_sync_event(db, "scheduled_transactions", profile, db::SYNC_ACTION_UPDATE, plan_id, before,
                                 after, &cursor, std::nullopt, Map{{"source", POSTING_SOURCE}});
    });
    return movement.text("id");
}

}  // namespace varnek::cash
