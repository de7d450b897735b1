#pragma once
// One money payment between the shop and a person spread over that
// person's open money debts of one record type: collecting a receivable
// books an income into the chosen account, paying a payable an expense.
//
// Everything is one transaction: the account movement, the person's
// account line and every debt it changes commit together or not at all
// (an update that changes no row fails it too). Only open money debts in
// the payment's currency take part, so a payment in one currency never
// closes a debt in another; they are paid oldest first by their calendar
// date, undated debts last. The person's open rows are locked while the
// payment is spread, so two payments at once never pay the same amount
// twice.

#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"

namespace varnek::db {
class DataManager;
}
namespace varnek::cash {
class CurrencyManager;
class FinancialTransactionManager;
}  // namespace varnek::cash

namespace varnek::crm {

class CustomerHistoryManager;
class DebtManager;

struct QuickPayment {
    std::string person;
    std::string record_type;  // "Receivable" collects, anything else pays
    double amount = 0.0;
    std::string currency;
    std::string description;  // of the account movement
    std::string event_type;   // of the account line
    std::string account_kind;  // "cash" or "card"
    std::string account_text;  // the account as the pick-list shows it
};

struct QuickPaymentBooks {
    db::DataManager& data;
    DebtManager& debts;
    CustomerHistoryManager& history;
    cash::CurrencyManager& currency;
    cash::FinancialTransactionManager& ledger;
};

// Why a payment was refused before anything was written.
class QuickPaymentRefused : public VarnekError {
public:
    enum class Reason { no_open_debt, exceeds_open_total };
    explicit QuickPaymentRefused(Reason reason)
        : VarnekError(reason == Reason::no_open_debt ? "no open debt" : "exceeds open total"), reason(reason) {}
    Reason reason;
};

struct QuickPaymentResult {
    std::string transaction_id;
    // The debts changed, in the order they were paid.
    std::vector<std::string> changed;
};

// Books the payment; raises QuickPaymentRefused when the person has no
// open money debt of that type in that currency, or when the amount is
// more than 0.01 above their open total; any write error rolls everything
// back and is passed on. The account line reads "<kind> - <account>"
// unless `line_description` gives its text.
QuickPaymentResult apply_quick_payment(const QuickPaymentBooks& books, const QuickPayment& payment,
                                       const std::optional<std::string>& line_description = std::nullopt);

}  // namespace varnek::crm
