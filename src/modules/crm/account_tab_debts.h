#pragma once
// Debts recorded and settled from the older account tab of one person:
// a new debt record in money or goods with its optional cash or stock
// effect, and a payment breakdown (cash, card and goods parts) booked on
// the person's account and spread over their open money debts.
//
// Each is one transaction: every money row, stock row, barcode history
// entry, account line and debt update commits together or not at all. A
// write that does not happen (too little stock, an unknown depot, a debt
// update that changes no row, an account without a ledger) fails the
// whole operation; balance and stock checks are made again under the
// row locks. Settling locks the person's open debt rows and reads them
// again, so two settlements at once never pay the same amount twice.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "modules/cash/account_ledgers.h"
#include "core/value.h"

namespace varnek::db {
class DataManager;
}
namespace varnek::cash {
class CurrencyManager;
class CashAccountManager;
class CardAccountManager;
}  // namespace varnek::cash
namespace varnek::stock {
class BarcodeHistoryManager;
class ProductDefinitionManager;
class StockManager;
}  // namespace varnek::stock

namespace varnek::crm {

class CustomerHistoryManager;
class DebtManager;

struct AccountTabBooks {
    db::DataManager& data;
    DebtManager& debts;
    CustomerHistoryManager& history;
    cash::CurrencyManager& currency;
    cash::CashAccountManager& cash_accounts;
    cash::CardAccountManager& card_accounts;
    const cash::AccountLedgers& cash_ledgers;
    const cash::AccountLedgers& card_ledgers;
    stock::ProductDefinitionManager& products;  // the gold definitions
    stock::StockManager& stock;                 // the gold stock
    stock::BarcodeHistoryManager& barcode_history;
};

// Refused before anything stays written; the box's title and text.
class AccountTabRefused : public VarnekError {
public:
    AccountTabRefused(std::string title, const std::string& text) : VarnekError(text), title(std::move(title)) {}
    std::string title;
};

// ---- a new debt record ----------------------------------------------------

struct NewDebtRecord {
    std::string record_type;  // "Receivable" or "Payable"
    std::string person;
    // The add-debt dialog's entry: transaction_date, due_date,
    // description, debt_type; for "Cash" amount, currency, source_type,
    // source_id, affect_cash; for goods product_type, quantity,
    // depot_name, affect_stock.
    Map entry;
    bool cash_switch = true;  // the account screen's cash switch
    std::string event_type;   // of the account line
};

struct AddedDebtRecord {
    std::string debt_id;
    bool cash_effect = false;
};

// Writes the record, the person's account line (none for "N/A") and the
// money row or stock move. Refusals: "Hata" for an account without a
// ledger, "Uyarı" for a cash balance or depot stock below what a
// receivable hands over.
AddedDebtRecord add_account_tab_debt(const AccountTabBooks& books, const NewDebtRecord& request);

// ---- a payment breakdown ----------------------------------------------------

struct BreakdownSettlement {
    std::string record_type;  // "Receivable" collects; anything else pays
    std::string person;
    List breakdown;                // the payment dialog's parts
    std::string dialog_currency;   // the currency the dialog counted in
    bool cash_switch = true;
};

struct BreakdownSettled {
    bool did_cash_transaction = false;
    double total = 0.0;                // what the booked parts count
    std::vector<std::string> changed;  // the debts paid, in order
};

// Books every part (a cash or card part only with the cash switch on;
// goods in or out of the gold stock) and spreads what the booked parts
// count over the person's open money debts of the record type in the
// dialog's currency, oldest first; an excess stays unapplied.
BreakdownSettled settle_account_tab_breakdown(const AccountTabBooks& books, const BreakdownSettlement& request);

inline constexpr const char* PIECE_NEEDS_BARCODE_AND_GRAM = "Takas parçası barkod ve gram olmadan alınamaz: ";

}  // namespace varnek::crm
