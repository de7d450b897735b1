#pragma once
// The money postings between the shop's own accounts and the money side of
// a customer's exchange. Each posting between accounts locks its account
// rows (FOR UPDATE, ascending id, within the profile), applies the balance
// rule and writes its legs in one transaction scope; the screens hand in
// plain values and word the refusals themselves.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"

namespace varnek::db {
class Cursor;
class DataManager;
}  // namespace varnek::db

namespace varnek::stock {
class ExchangeStockLegs;
}

namespace varnek::cash {

class CurrencyManager;
class FinancialTransactionManager;

// The business rule of every posting that locks accounts: the account row
// is missing or belongs to another profile.
inline constexpr const char* ACCOUNT_NOT_IN_PROFILE = "Hesap bulunamadı veya bu profile ait değil.";
// An account outside the signed-in user's account scope.
inline constexpr const char* ACCOUNT_NOT_PERMITTED = "Bu hesabı kullanma yetkiniz yok.";
// A customer's exchange without a type or a positive amount on either side.
inline constexpr const char* EXCHANGE_MISSING_DATA = "Eksik veri: Miktar veya tür girilmedi.";

// A posting that would take more than an account holds in a currency,
// raised inside the scope (nothing is written). The screen words it.
class InsufficientBalanceError : public InvalidValueError {
public:
    explicit InsufficientBalanceError(double balance)
        : InvalidValueError("insufficient balance"), balance_(balance) {}
    // What the account held in the currency, its own postings of the
    // transaction included.
    double balance() const { return balance_; }

private:
    double balance_;
};

// One account of a posting: the financial_accounts row that is locked and
// the ledger the leg goes to.
struct PostingAccount {
    std::string id;
    FinancialTransactionManager& ledger;
};

// Daily income ("Income") or expense (any other type) on one account.
struct DailyEntry {
    std::string date;  // "%d.%m.%Y"
    std::string type;
    double amount = 0.0;
    std::string currency;
    std::string description;
};

// An Expense leg on the source and an Income leg on the destination of the
// same amount and currency.
struct AccountTransfer {
    std::string date;
    double amount = 0.0;
    std::string currency;
    std::string expense_description;
    std::string income_description;
};

// The sold amount leaves the source, the bought amount enters the
// destination, each in its own currency.
struct CurrencyExchange {
    std::string date;
    double sold_amount = 0.0;
    std::string sold_currency;
    double bought_amount = 0.0;
    std::string bought_currency;
    std::string expense_description;
    std::string income_description;
};

// One side of a customer's exchange: a currency (`type` a supported
// currency code) on a cash or card account, or a stock item (`type` its
// name) in a depot.
struct ExchangeSide {
    std::string type;
    double amount = 0.0;
    double grams = 0.0;  // stock coming in: above 0 opens a weighed row
    std::string role;    // "cash", "card", "depot", or anything else for none
    FinancialTransactionManager* ledger = nullptr;  // the account's ledger, none when it has none
    std::string depot_name;
};

struct CustomerExchange {
    ExchangeSide out;  // what the shop gives
    ExchangeSide in;   // what the shop takes
    std::string date;
    std::string description;  // the base of both money legs' descriptions; blank: "Çeviri"
};

class MoneyPostingService {
public:
    // `stock_legs` books the stock side of a customer's exchange; without
    // it such a leg is refused.
    MoneyPostingService(db::DataManager& data_manager, CurrencyManager& currency_manager,
                        std::shared_ptr<stock::ExchangeStockLegs> stock_legs = nullptr);

    // One transaction: locks the account; an expense above the balance in
    // its currency raises InsufficientBalanceError; writes the leg.
    void post_daily_entry(const PostingAccount& account, const DailyEntry& entry);

    // One transaction: locks both accounts; an amount above the source's
    // balance raises InsufficientBalanceError; writes both legs under one
    // new operation id, which it returns.
    std::string post_account_transfer(const PostingAccount& source, const PostingAccount& dest,
                                       const AccountTransfer& transfer);

    // One transaction: locks both accounts and writes both legs under one
    // new operation id, which it returns. No balance rule: the screen asks
    // before it lets a balance go below zero.
    std::string post_currency_exchange(const PostingAccount& source, const PostingAccount& dest,
                                       const CurrencyExchange& exchange);

    // Both legs of a customer's exchange on the caller's cursor (without
    // one each write commits on its own), under one new operation id, which
    // it returns. A currency on an account with a ledger is a money leg
    // ("Expense" out, "Income" in), a stock item with a depot a stock leg;
    // a side that is neither is skipped with a log line. Raises
    // EXCHANGE_MISSING_DATA before any write for a blank type or an amount
    // of 0 or less, and InvalidValueError for every stock leg that cannot
    // be booked.
    std::string post_customer_exchange(const CustomerExchange& exchange, db::Cursor* cursor);

private:
    void lock_accounts(db::Cursor& cursor, std::vector<std::string> ids);
    void add_leg(FinancialTransactionManager& ledger, const std::string& date, const std::string& type, double amount,
                 const std::string& currency, const std::string& description,
                 const std::optional<std::string>& related_id, db::Cursor* cursor);

    db::DataManager& data_manager_;
    CurrencyManager& currency_manager_;
    std::shared_ptr<stock::ExchangeStockLegs> stock_legs_;
};

// A new random UUID as 36-character text (the shared id of two legs).
std::string new_operation_id();

}  // namespace varnek::cash
