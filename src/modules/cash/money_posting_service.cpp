/*
 * Books money movements as legs, each one row in an account's ledger, with the legs of a two-sided
 * movement tied together by a shared operation id. Postings between own accounts open a
 * transaction, lock the accounts, check the balance where a rule applies and then write; that
 * order is what makes the check hold. A customer's exchange instead works on the caller's cursor,
 * without locks or a balance check, and sends each side to a ledger or a depot, or skips it.
 */
#include "modules/cash/money_posting_service.h"

#include <QUuid>
#include <algorithm>

#include "core/config/app_config.h"
#include "core/config/constants.h"
#include "core/config/formats.h"
#include "core/datetime.h"
#include "core/db/data_manager.h"
#include "core/db/records.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/financial_transaction_manager.h"
#include "modules/stock/exchange_stock_legs.h"

namespace varnek::cash {

namespace {

// Decides whether an exchange side is money or a stock item. The match is exact, so a code in
// other letter case counts as an item name.
bool is_currency(const std::string& type) {
    const auto& codes = config::SUPPORTED_CURRENCIES();
    return std::find(codes.begin(), codes.end(), type) != codes.end();
}

bool money_role(const std::string& role) { return role == "cash" || role == "card"; }

}  // namespace

std::string new_operation_id() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

// Both managers are kept by reference and must outlive the service. The stock legs may be null,
// which matters only once a stock leg is due.
MoneyPostingService::MoneyPostingService(db::DataManager& data_manager, CurrencyManager& currency_manager,
                                         std::shared_ptr<stock::ExchangeStockLegs> stock_legs)
    : data_manager_(data_manager), currency_manager_(currency_manager), stock_legs_(std::move(stock_legs)) {}

// Must run inside a transaction, since the row locks last until it ends. The ids come by value so
// that sorting leaves the caller's list alone.
void MoneyPostingService::lock_accounts(db::Cursor& cursor, std::vector<std::string> ids) {
    // One order for every posting, so two postings never wait on each other.
    std::sort(ids.begin(), ids.end());
    // The order is by text, so "10" comes before "9"; any fixed order serves. A transfer from A to
    // B and one from B to A both lock A first, and the second simply waits.
    for (const std::string& id : ids) {
        cursor.execute("SELECT id FROM financial_accounts WHERE id = %s AND profile_id = %s FOR UPDATE",
                       {Value(id), Value(data_manager_.profile_id())});
        // The query filters by profile, so an account of another profile gives no row, just like
        // one that does not exist.
        if (!cursor.fetchone()) throw InvalidValueError(ACCOUNT_NOT_IN_PROFILE);
    }
}

void MoneyPostingService::add_leg(FinancialTransactionManager& ledger, const std::string& date,
                                  const std::string& type, double amount, const std::string& currency,
                                  const std::string& description, const std::optional<std::string>& related_id,
                                  db::Cursor* cursor) {
    // The account id is not given here: the ledger fills in its own when it maps the row. The base
    // amount is converted now and stored with the leg.
    ledger.add_item(db::records::FinancialTransaction().make({
                        {"transaction_date", Value(date)},
                        {"transaction_type", Value(type)},
                        {"original_amount", Value(amount)},
                        {"currency", Value(currency)},
                        {"base_amount", Value(currency_manager_._convert_to_base_currency(amount, currency))},
                        {"description", Value(description)},
                        {"person_full_name", Value()},
                        {"related_id", related_id ? Value(*related_id) : Value()},
                    }),
                    cursor);
}

void MoneyPostingService::post_daily_entry(const PostingAccount& account, const DailyEntry& entry) {
    data_manager_.db().transaction_scope([&](db::Cursor& cursor) {
        // Locked before the balance is read; otherwise two expenses at once could both see the
        // same money and both pass.
        lock_accounts(cursor, {account.id});
        if (entry.type != "Income") {
            const double balance = account.ledger.calculate_balance(&cursor).get(entry.currency);
            // Spending exactly the balance is allowed: with 100 held, 100 passes and 101 is
            // refused.
            if (balance < entry.amount) throw InsufficientBalanceError(balance);
        }
        add_leg(account.ledger, entry.date, entry.type, entry.amount, entry.currency, entry.description,
                std::nullopt, &cursor);
    });
}

std::string MoneyPostingService::post_account_transfer(const PostingAccount& source, const PostingAccount& dest,
                                                       const AccountTransfer& transfer) {
    // Made outside the scope so that it can be returned once the scope has ended.
    const std::string transfer_id = new_operation_id();
    data_manager_.db().transaction_scope([&](db::Cursor& cursor) {
        lock_accounts(cursor, {source.id, dest.id});
        // Read before the expense leg is written, because this cursor sees its own rows. With 100
        // held and 80 to move, a check after the leg would find 20 and refuse.
        const double balance = source.ledger.calculate_balance(&cursor).get(transfer.currency);
        if (balance < transfer.amount) throw InsufficientBalanceError(balance);
        add_leg(source.ledger, transfer.date, "Expense", transfer.amount, transfer.currency,
                transfer.expense_description, transfer_id, &cursor);
        // Uses the same cursor as the expense leg, so the money cannot leave one account without
        // reaching the other.
        add_leg(dest.ledger, transfer.date, "Income", transfer.amount, transfer.currency,
                transfer.income_description, transfer_id, &cursor);
    });
    return transfer_id;
}

std::string MoneyPostingService::post_currency_exchange(const PostingAccount& source, const PostingAccount& dest,
                                                        const CurrencyExchange& exchange) {
    const std::string exchange_id = new_operation_id();
    data_manager_.db().transaction_scope([&](db::Cursor& cursor) {
        lock_accounts(cursor, {source.id, dest.id});
        // Both amounts are written as given; no rate is applied or compared here. Each leg is
        // converted to the base currency on its own, so the two base amounts may differ.
        add_leg(source.ledger, exchange.date, "Expense", exchange.sold_amount, exchange.sold_currency,
                exchange.expense_description, exchange_id, &cursor);
        add_leg(dest.ledger, exchange.date, "Income", exchange.bought_amount, exchange.bought_currency,
                exchange.income_description, exchange_id, &cursor);
    });
    return exchange_id;
}

std::string MoneyPostingService::post_customer_exchange(const CustomerExchange& exchange, db::Cursor* cursor) {
    const ExchangeSide& out = exchange.out;
    const ExchangeSide& in = exchange.in;
    // Both sides are checked before either is booked, so missing data on the incoming side does
    // not leave the outgoing one written.
    if (out.type.empty() || in.type.empty() || out.amount <= 0 || in.amount <= 0)
        throw InvalidValueError(EXCHANGE_MISSING_DATA);
    const std::string date = exchange.date.empty() ? Date::today().format("%d.%m.%Y") : exchange.date;
    const std::string base = exchange.description.empty() ? "Çeviri" : exchange.description;
    const std::string exchange_id = new_operation_id();
    const auto& log = config::logger();
    // Asks for the stock ledger only when a stock leg is due, so an exchange of currencies alone
    // works without one.
    auto require_stock_legs = [this]() -> stock::ExchangeStockLegs& {
        if (!stock_legs_) throw InvalidValueError("Stok hareketi yapılamadı: stok defteri yok.");
        return *stock_legs_;
    };

    // The order of the branches matters: a currency without a usable account must stop at the
    // second one, or it could be booked as a stock item of that name.
    if (is_currency(out.type) && money_role(out.role) && out.ledger) {
        const std::string desc = base + " (Çıkan: " + config::format_number(out.amount) + " " + out.type + ")";
        add_leg(*out.ledger, date, "Expense", out.amount, out.type, desc, exchange_id, cursor);
    } else if (is_currency(out.type)) {
        log.info("Exchange source currency leg skipped (no cash/card account selected).");
    } else if (out.role == "depot" && !out.depot_name.empty()) {
        // The stock booking is not handed the operation id; only money legs carry it.
        stock::book_exchange_stock_out(require_stock_legs(), out.type, out.amount, out.depot_name, cursor);
    } else {
        log.warning("Exchange source stock leg skipped (no depot selected).");
    }

    // The outgoing side may already be written here. If this side throws, the caller's transaction
    // has to be rolled back to undo it.
    if (is_currency(in.type) && money_role(in.role) && in.ledger) {
        const std::string desc = base + " (Giren: " + config::format_number(in.amount) + " " + in.type + ")";
        add_leg(*in.ledger, date, "Income", in.amount, in.type, desc, exchange_id, cursor);
    } else if (is_currency(in.type)) {
        log.info("Exchange destination currency leg skipped (no cash/card account selected).");
    } else if (in.role == "depot" && !in.depot_name.empty()) {
        // Hands the stock side a way to convert amounts to the base currency without giving it the
        // currency manager.
        const auto to_base = [this](double amount, const std::string& currency) {
            return currency_manager_._convert_to_base_currency(amount, currency);
        };
        stock::book_exchange_stock_in(require_stock_legs(), in.type, in.amount, in.grams, in.depot_name, to_base,
                                      cursor);
    } else {
        log.warning("Exchange destination stock leg skipped (no depot selected).");
    }
    // Returned even if a side was skipped, so an id does not prove that two legs exist.
    return exchange_id;
}

}  // namespace varnek::cash
