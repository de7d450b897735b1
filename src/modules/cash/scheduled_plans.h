#pragma once
// Scheduled incomes and expenses: plans of a cash or card account for a
// later day, which become real transactions when they are posted.
//
// The service adds, changes, deletes and postpones plans through the
// plans' table manager, finds the plans that are due, and posts one plan
// in a single transaction: the plan's row is locked first (a plan that is
// no longer pending, or is deleted, is refused there, so two machines or
// a stale screen never post it twice), then the account's row, then the
// transaction is written and the plan marked completed, with both change
// events. The free functions are the rules the screens share: which plans
// are due, the postponed date, the order of the plans' table and the text
// of the question about a due plan.

#include <optional>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/db/record.h"
#include "core/value.h"
#include "modules/cash/money_posting_service.h"
#include "modules/cash/account_ledgers.h"

namespace varnek::db {
class DataManager;
}

namespace varnek::cash {

class CurrencyManager;
class FinancialTransactionManager;
class ScheduledTransactionManager;

inline constexpr const char* PLAN_PENDING = "Pending";
inline constexpr const char* PLAN_COMPLETED = "Completed";

// The plan's row is gone from the profile when it is locked.
inline constexpr const char* PLAN_NOT_IN_PROFILE = "Scheduled transaction not found or not in this profile.";
// "Scheduled transaction is not pending (ID: <id>).": completed or deleted
// since the caller read it.
std::string plan_not_pending_text(const std::string& plan_id);
// The plan's account row is gone when it is locked.
std::string plan_account_missing_text(const std::string& target);
// The plan's account has no ledger among the profile's accounts (the
// account was deleted or the id is unknown); nothing is attempted.
std::string plan_account_unknown_text(const std::string& target);

// Whether the user may use the account of that kind ("cash" or "card"):
// an admin every account, anyone else the ids listed under
// allowed_cash_accounts or allowed_card_accounts.
bool account_allowed(const Map& user, const std::string& kind, const std::string& account_id);

// The account a plan moves money on: its kind and its ledger.
struct PlanAccount {
    std::string kind;  // "cash" or "card"
    FinancialTransactionManager* ledger = nullptr;
};

// The ledger of the plan's target: a cash account first, else a card
// account; none when neither map holds it.
std::optional<PlanAccount> find_plan_account(const std::string& target,
                                             const AccountLedgers& cash_ledgers,
                                             const AccountLedgers& card_ledgers);

// The due date of a plan read as "%d.%m.%Y"; none when it is empty or
// stored in another form.
std::optional<Date> plan_due_date(const db::Record& plan);

// The plans among `pending` whose due date is `today` or earlier, in their
// order; a plan whose date does not read is left out.
std::vector<db::Record> select_due_plans(const std::vector<db::Record>& pending, const Date& today);

// The due date "%d.%m.%Y" moved on by the days typed: none when the text is
// not ASCII digits only (empty, blanks, signs, points), when the stored
// date does not read, or when the new date would fall outside the years 1
// to 9999. "0" gives the date as it is.
std::optional<std::string> postponed_due_date(const std::string& due_date, const std::string& days_text);

// The plans in the order of the plans' table: by status text ("Completed"
// before "Pending"), then by due date in calendar order, a plan without a
// readable date last; plans that tie keep their order.
std::vector<db::Record> plans_in_table_order(std::vector<db::Record> plans);

// What makes a plan's values unfit to be stored: posting an amount of 0 or
// less would write a negative movement, and a plan needs a description.
enum class PlanValueProblem { None, Amount, Description };
PlanValueProblem check_plan_values(double amount, const std::string& description);

// The labels of the question about a due plan (interface texts).
struct DuePlanLabels {
    std::string due_date, transaction_type, amount, description, source;
};
// The question's rich text: five lines "<b>label:</b> value" joined by
// "<br>", with a line break and eight blanks before each line and at the
// end. The values are data and are HTML-escaped.
std::string due_plan_question_text(const DuePlanLabels& labels, const std::string& due_date,
                                   const std::string& type_text, const std::string& amount_text,
                                   const std::string& description, const std::string& account_line);

// The values of a new plan, as the form gives them.
struct PlanFields {
    std::string due_date;  // "%d.%m.%Y"
    std::string transaction_type;  // "Income" or "Expense"
    double amount = 0.0;
    std::string currency;
    std::string description;  // stripped by the caller
    std::string target;       // the account id
    std::optional<std::string> person_full_name;  // none when left empty
};

// The outcome of a change that may leave the row as it was.
enum class PlanWrite { Changed, Unchanged };

class ScheduledPlanService {
public:
    ScheduledPlanService(db::DataManager& data_manager, ScheduledTransactionManager& plans,
                         CurrencyManager& currency_manager);

    // The pending plans due `today` or earlier, in the order the pending
    // query returns them.
    std::vector<db::Record> due_plans(const Date& today);

    // Stores a new "Pending" plan and returns its id. Raises
    // InvalidValueError for unfit values (nothing is written) and passes on
    // the insert's errors (the all-branches view's refusal among them).
    std::string add_plan(const PlanFields& fields);

    // Sets the given fields of a plan in one transaction. Unchanged when
    // every value was already stored; raises InvalidValueError for an
    // amount or description that is unfit (nothing is written),
    // NotFoundError when the plan is gone, and passes on write errors.
    PlanWrite update_plan(const std::string& plan_id, const Map& changes);

    // Deletes a plan softly; false when no row was deleted (logged by the
    // manager).
    bool delete_plan(const std::string& plan_id);

    // Moves the plan's due date on by the days typed. None when the text or
    // the new date is refused (nothing is written); otherwise the new date
    // ("0": the date as it is, nothing written). A write that fails raises.
    std::optional<std::string> postpone(const db::Record& plan, const std::string& days_text);

    // Posts the plan on `today` to its account, all in one transaction:
    // locks the plan (PLAN_NOT_IN_PROFILE, or plan_not_pending_text when it
    // is no longer "Pending" or is deleted), then the account
    // (plan_account_missing_text), adds the transaction (related to the
    // plan, on `today`), marks the plan "Completed" and queues its UPDATE
    // event. An account outside the user's scope raises PermissionError
    // with ACCOUNT_NOT_PERMITTED before anything is locked. Any error rolls
    // everything back and passes on. Returns the new transaction's id.
    std::string complete(const db::Record& plan, const PlanAccount& account, const Map& user,
                         const Date& today = Date::today());

private:
    db::DataManager& data_manager_;
    ScheduledTransactionManager& plans_;
    CurrencyManager& currency_manager_;
};

}  // namespace varnek::cash
