/*
 * Books the handover of a workshop job as one transaction, driven by a table of texts and switches
 * for the kind of job. The two public functions fill a DeliveryKind and pass it to deliver, which
 * locks the job, checks the payment parts, charges the fee, books each part by its method and
 * marks the job last. The writes share one cursor and one time stamp, so a throw at any step
 * undoes the steps before it. The order matters: the lock must come before the status test, and
 * the checks before the first row.
 */
#include "modules/services/delivery_booking.h"

#include <functional>
#include <set>
#include <vector>

#include "core/config/language.h"
#include "core/db/data_manager.h"
#include "core/db/records.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/financial_transaction_manager.h"
#include "modules/cash/money_posting_service.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/crm/debt_manager.h"
#include "modules/repair/repair_manager.h"
#include "modules/sales/booking_access.h"
#include "modules/sales/booking_payload.h"
#include "modules/sales/booking_rows.h"
#include "modules/services/service_manager.h"
#include "modules/stock/barcode_history_manager.h"
#include "modules/stock/depot_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"

namespace varnek::services {

namespace {

using sales::PaymentPart;

// What one kind of delivery writes, in its own words.
struct DeliveryKind {
    // Goes straight into the SQL text of locked_status, so it must be a fixed table name and not
    // come from input.
    const char* table;
    // The table keeps deleted rows (marked), which are no longer deliverable.
    bool soft_deleted;
    // The manager of the job's own table, used to mark the job. As a reference it must outlive the
    // DeliveryKind, which lives only for one call.
    db::BaseManager& records;
    std::string delivered;

    // The fee texts go on the line that charges the customer, the money and goods texts on the
    // lines that credit the payment.
    std::string fee_event, fee_description;
    std::string money_event;
    // The account line of a money part: this, the account's name and ")".
    std::string money_line_opening;
    std::string income_description;
    std::string goods_event;
    // A function rather than a text, because the wording depends on each part's quantity and
    // product.
    std::function<std::string(const PaymentPart&)> goods_description;
    std::string trade_method;
    // The currency of a part that names none.
    std::string money_currency_fallback, goods_currency_fallback;
    // A repair's unpaid remainder is a receivable; a service job's stays
    // the open part of its fee line.
    bool credit_receivable = false;
    // Used only when credit_receivable is set.
    std::string credit_description;

    // Error texts: the first when the locked read finds no row, the second when the final update
    // reports no success.
    std::string not_found, not_marked;
};

// A product part that puts anything into stock.
bool takes_stock(const PaymentPart& part) {
    // Gold pieces suffice without a quantity: a part with quantity 0 and two pieces takes stock,
    // while one with quantity 0 and no pieces only gets its account line.
    return part.method == "product" && !part.account_id.empty() && (!part.gold.empty() || part.quantity() > 0.0);
}

// Every method other than "cash" lands in the card ledgers, so this is meant for money parts only;
// both paths that reach it test is_money first.
const cash::AccountLedgers& ledgers_of(const DeliveryBooks& books, const PaymentPart& part) {
    return part.method == "cash" ? books.cash_ledgers : books.card_ledgers;
}

// Called twice for a money part: during the checks only for its exception, and again when booking
// to get the ledger. An entry that holds an empty pointer counts as missing.
cash::FinancialTransactionManager& ledger_of(const DeliveryBooks& books, const PaymentPart& part) {
    const cash::AccountLedgers& ledgers = ledgers_of(books, part);
    const auto it = ledgers.find(part.account_id);
    if (it == ledgers.end() || !it->second)
        throw NotFoundError("No transaction manager for the " + part.method + " account: " + part.account_id);
    return *it->second;
}

// Everything a part needs is checked before the first write: the accounts
// and depots against the user's scopes, the ledgers and depots against
// the profile, and each gold piece against what stock can hold.
void check_parts(const DeliveryBooks& books, const Map& user, const std::vector<PaymentPart>& parts,
                 db::Cursor& cursor) {
    // An admin skips the scope lists only. The ledger, gold piece and depot existence checks apply
    // to everyone.
    const bool admin = sales::user_is_admin(user);
    std::set<std::string> depots;
    for (const PaymentPart& part : parts) {
        if (part.is_money()) {
            // The scope list must match the ledger map that ledgers_of picks for the same method.
            const char* scope = part.method == "cash" ? "allowed_cash_accounts" : "allowed_card_accounts";
            if (!admin && !sales::user_scope_lists(user, scope, part.account_id))
                throw PermissionError(cash::ACCOUNT_NOT_PERMITTED);
            ledger_of(books, part);
        } else if (takes_stock(part)) {
            // The part's value counts every piece, so a piece that cannot
            // be stored must not be passed over.
            for (const sales::GoldPiece& piece : part.gold)
                if (piece.barcode.empty() || piece.grams.or_else(0.0) <= 0.0)
                    throw InvalidValueError("Takas parçası barkod ve gram olmadan alınamaz: " + part.account_id);
            // Collected in a set so that several parts going into one depot cause a single lookup.
            depots.insert(part.depot);
        }
    }
    // Parts name depots by name while the user's scope lists them by id, so the name is resolved
    // first. A name without an id is refused even for an admin.
    for (const std::string& name : depots) {
        const auto id = books.depots.get_id_by_name(name, &cursor);
        if (!id) throw NotFoundError("Depo bulunamadı: " + name);
        if (!admin && !sales::user_scope_lists(user, "allowed_depots", *id))
            throw PermissionError("Bu depoyu kullanma yetkiniz yok: " + name);
    }
}

// The job's status, read with its row locked until the delivery ends.
std::string locked_status(const DeliveryBooks& books, const DeliveryKind& kind, const std::string& id,
                          db::Cursor& cursor) {
    // FOR UPDATE makes a second delivery of the same job wait here until the first one commits or
    // rolls back, and then read the status it left. The profile condition makes a job of another
    // profile come out as not found.
    cursor.execute(std::string("SELECT status FROM ") + kind.table + " WHERE id = %s AND profile_id = %s" +
                       (kind.soft_deleted ? " AND is_deleted = 0" : "") + " FOR UPDATE",
                   {Value(id), Value(books.data.profile_id())});
    const auto row = cursor.fetchone();
    if (!row) throw NotFoundError(kind.not_found);
    // A NULL status reads as "", which differs from both delivered texts, so such a job can still
    // be delivered.
    const Value& status = row->get("status");
    return status.is_null() ? std::string() : status.to_text();
}

// The fee, money and goods lines all pass through here. Handing on the cursor is what ties them to
// the delivery's transaction.
void add_line(const DeliveryBooks& books, const Map& fields, db::Cursor& cursor) {
    books.history.add_item(db::records::CustomerHistoryEvent().make(fields), &cursor);
}

// The cost of a piece taken in: its definition's purchase price.
double trade_in_unit_cost(const DeliveryBooks& books, const std::string& product) {
    // A product without a definition costs 0.0 rather than stopping the delivery.
    const auto def = books.products.find_by_attribute("product_name", product);
    if (!def) return 0.0;
    // The purchase price may be in another currency, while the stock row's purchase_price_base
    // expects the base currency.
    return books.currency._convert_to_base_currency(def->real("default_purchase_price"),
                                                    def->text("purchase_currency"));
}

// Writes two rows per part: the income on the account's ledger and the credit on the customer's
// account, both for the same amount and currency.
void book_money_part(const DeliveryBooks& books, const DeliveryKind& kind, const Delivery& d,
                     const sales::BookingStamp& stamp, const PaymentPart& part, db::Cursor& cursor) {
    const double amount = part.value();
    // Must be settled before the base amount, because the conversion below uses it.
    const std::string currency = part.currency ? *part.currency : kind.money_currency_fallback;
    // A base amount that came with the part is kept as it is, even when it is 0; conversion is
    // only for a part without one.
    const double base = part.base_amount.present ? part.base_amount.or_else(0.0)
                                                 : books.currency._convert_to_base_currency(amount, currency);
    // Only the wording depends on this name; the ledger is found by account_id. For a repair
    // without a name the line reads "Tamir ödemesi Alındı (Kasa)".
    const Value& name = part.given.get("account_name");
    const std::string account_name = name.truthy() ? name.to_text() : std::string("Kasa");

    // Kept as a named record because its id is needed again for related_id on the account line,
    // which links the two rows.
    const db::Record income = db::records::FinancialTransaction().make({
        {"transaction_date", stamp.transaction_date},
        {"transaction_type", "Income"},
        {"original_amount", amount},
        {"currency", currency},
        {"base_amount", base},
        {"description", kind.income_description},
        {"person_full_name", d.customer},
    });
    ledger_of(books, part).add_item(income, &cursor);
    add_line(books,
             {{"person_full_name", d.customer},
              {"event_date", stamp.event_time},
              {"event_type", kind.money_event},
              {"credit_original", amount},
              {"currency", currency},
              {"description", kind.money_line_opening + account_name + ")"},
              {"related_id", income.text("id")}},
             cursor);
}

// Puts the traded goods into stock where there are any, then credits their value to the customer.
// Both halves use the caller's cursor.
void book_goods_part(const DeliveryBooks& books, const DeliveryKind& kind, const Delivery& d,
                     const sales::BookingStamp& stamp, const PaymentPart& part, db::Cursor& cursor) {
    const std::string& product = part.account_id;
    if (takes_stock(part)) {
        const double unit_cost = trade_in_unit_cost(books, product);
        // Without pieces the whole quantity is added to the product's stock in one call. With
        // pieces the part's quantity is not used: pieces of 3.5 g and 1.75 g become two stock
        // items, each with quantity 1.0 and its own weight and barcode.
        if (part.gold.empty()) {
            books.stock.add_or_update_stock(product, part.quantity(), unit_cost, part.depot, &cursor);
        } else {
            for (const sales::GoldPiece& piece : part.gold) {
                // check_parts has already refused a missing or non-positive weight, so the 0.0
                // fallback does not reach stock.
                const double grams = piece.grams.or_else(0.0);
                books.stock.add_item(db::records::StockItem().make({{"item_type", product},
                                                                    {"quantity", 1.0},
                                                                    {"quantity_gr", grams},
                                                                    {"unique_barcode", piece.barcode},
                                                                    {"depot_name", part.depot},
                                                                    {"purchase_price_base", unit_cost}}),
                                     &cursor);
                // One history entry per barcode, with the same weight and unit cost as the stock
                // item, so the two agree on what was taken in.
                books.barcode_history.register_buy(piece.barcode, product, grams, piece.karat, d.customer, unit_cost,
                                                   kind.trade_method, &cursor);
            }
        }
    }
    // Written even when the part puts nothing into stock. The credit is the part's total value,
    // 0.0 when it has none, and not the unit cost used for stock.
    add_line(books,
             {{"person_full_name", d.customer},
              {"event_date", stamp.event_time},
              {"event_type", kind.goods_event},
              {"credit_original", part.total_val.or_else(0.0)},
              {"currency", part.currency ? *part.currency : kind.goods_currency_fallback},
              {"description", kind.goods_description(part)}},
             cursor);
}

void book_credit_part(const DeliveryBooks& books, const DeliveryKind& kind, const Delivery& d,
                      const sales::BookingStamp& stamp, const PaymentPart& part, db::Cursor& cursor) {
    // A service job writes nothing for its unpaid part: its fee line charged the full fee, and
    // what the other parts do not credit stays open.
    if (!kind.credit_receivable) return;
    // The dialog worked the remainder out in the fee currency.
    const double remainder = part.amount_base.or_else(0.0);
    // Adds no account line, since the fee line already holds the debt. With a fee of 1000 and 600
    // paid in cash, the account shows 1000 charged and 600 credited, and the receivable holds the
    // remaining 400.
    books.debts.add_item(db::records::DebtRecord().make({{"record_type", "Receivable"},
                                                         {"person_full_name", d.customer},
                                                         {"transaction_date", stamp.transaction_date},
                                                         {"debt_type", "Cash"},
                                                         {"total_amount_base", remainder},
                                                         {"original_amount", remainder},
                                                         {"currency", d.fee_currency},
                                                         {"description", kind.credit_description}}),
                         &cursor);
}

// The shared routine behind both public functions. An exception leaves through the transaction
// scope, so the caller sees either an outcome or the original error.
DeliveryOutcome deliver(const DeliveryBooks& books, const DeliveryKind& kind, const Map& user, const Delivery& d) {
    // The read-only all-branches view, whichever of its managers is asked.
    if (books.data.is_aggregate() || kind.records.data_manager().is_aggregate())
        throw PermissionError(d.collect ? db::READ_ONLY_ADD_MESSAGE : db::READ_ONLY_UPDATE_MESSAGE);
    // Read before the transaction opens, so that a part that cannot be read fails while no row is
    // locked. Without collect the list stays empty.
    std::vector<PaymentPart> parts;
    if (d.collect)
        for (const Value& part : d.payment_parts) parts.push_back(sales::read_payment_part(sales::as_map_or_empty(part)));
    // One clock reading for every row of the delivery.
    const sales::BookingStamp stamp = sales::BookingStamp::now(false);

    // Lives outside the lambda, which returns nothing, so that the early exit can report its
    // result.
    DeliveryOutcome outcome = DeliveryOutcome::delivered;
    books.data.db().transaction_scope([&](db::Cursor& cursor) {
        // The status the screen showed may be stale; only this read under the lock decides. The
        // return leaves before any write, so the scope ends with nothing to store.
        if (locked_status(books, kind, d.id, cursor) == kind.delivered) {
            outcome = DeliveryOutcome::already_delivered;
            return;
        }
        // Without collect the checks and all money, goods and debt rows are skipped, and only the
        // job's own row changes.
        if (d.collect) {
            // Runs through all parts before the fee line, so a bad last part is refused before the
            // first one is booked.
            check_parts(books, user, parts, cursor);
            // Charges the full fee whatever was paid; the money and goods parts credit against it
            // below. related_id points to the job here, whereas a money line points to its income
            // row.
            add_line(books,
                     {{"person_full_name", d.customer},
                      {"event_date", stamp.event_time},
                      {"event_type", kind.fee_event},
                      {"debt_original", d.fee},
                      {"credit_original", 0.0},
                      {"currency", d.fee_currency},
                      {"description", kind.fee_description},
                      {"related_id", d.id}},
                     cursor);
            // Parts are booked in the dialog's order. is_money covers the cash and card accounts;
            // a method that matches no branch writes no row.
            for (const PaymentPart& part : parts) {
                if (part.is_money())
                    book_money_part(books, kind, d, stamp, part, cursor);
                else if (part.method == "product")
                    book_goods_part(books, kind, d, stamp, part, cursor);
                else if (part.method == "On Credit")
                    book_credit_part(books, kind, d, stamp, part, cursor);
            }
        }
        // The delivery date is the same stamp value the income rows carry, so they cannot fall on
        // different days around midnight.
        const Map marked{{"status", kind.delivered}, {"delivery_date", stamp.transaction_date}};
        // update_item reports failure by its return value, which alone would let the scope commit
        // the payment with the job still open. Throwing turns it into a rollback.
        if (!kind.records.update_item(d.id, marked, &cursor)) throw InvalidValueError(kind.not_marked);
    });
    return outcome;
}

}  // namespace

// The unpaid part of a service job gets no receivable, and a product part without a currency is
// taken to be in the fee currency.
DeliveryOutcome deliver_service_job(const DeliveryBooks& books, ServiceJobManager& jobs, const Map& user,
                                    const Delivery& d) {
    // A named local because the lambda below captures it by reference; it has to live until
    // deliver returns, so kind must not be kept beyond this call.
    const std::string collection = "Hizmet Tahsilati (" + d.type_name + ")";
    // Designated initializers have to follow the order in which DeliveryKind declares its members.
    DeliveryKind kind{.table = "service_jobs",
                      .soft_deleted = false,
                      .records = jobs,
                      .delivered = SERVICE_DELIVERED,
                      .fee_event = "Hizmet (Borclandirma)",
                      .fee_description = "Hizmet Bedeli (" + d.type_name + ") - " + d.description,
                      .money_event = "Hizmet Tahsilati",
                      .money_line_opening = collection + " (",
                      .income_description = collection + " - " + d.customer,
                      .goods_event = "Hizmet Tahsilati (Takas)",
                      .goods_description =
                          [&collection](const PaymentPart& part) {
                              // The quantity is written without fixed decimals: 2.5 of product P
                              // under type T gives "Hizmet Tahsilati (T) - 2.5 P alindi".
                              return collection + " - " + number::repr_float(part.quantity()) + " " +
                                     part.account_id + " alindi";
                          },
                      .trade_method = "Hizmet Tahsilatı (Takas)",
                      .money_currency_fallback = d.display_currency,
                      .goods_currency_fallback = d.fee_currency,
                      .credit_receivable = false,
                      .credit_description = {},
                      .not_found = "Hizmet kaydi bulunamadi.",
                      .not_marked = "Hizmet kaydi teslim edildi olarak isaretlenemedi."};
    return deliver(books, kind, user, d);
}

DeliveryOutcome deliver_repair(const DeliveryBooks& books, repair::RepairManager& repairs, const Map& user,
                               const Delivery& d) {
    // Differs from a service job in more than wording: deleted rows are left out of the locked
    // read, the unpaid remainder becomes a receivable, and a product part without a currency takes
    // the window's currency instead of the fee's.
    DeliveryKind kind{.table = "repair_records",
                      .soft_deleted = true,
                      .records = repairs,
                      .delivered = REPAIR_DELIVERED,
                      .fee_event = "Tamir Hizmeti (Borç)",
                      .fee_description = "Tamir Hizmet Bedeli - " + d.description,
                      .money_event = "Tamir Tahsilatı",
                      .money_line_opening = "Tamir ödemesi Alındı (",
                      .income_description = "Tamir Tahsilatı - " + d.customer,
                      .goods_event = "Tamir Tahsilatı (Takas)",
                      .goods_description =
                          [](const PaymentPart& part) {
                              // Always three decimals, with the depot named: 2.5 of product P into
                              // depot D gives "2.500 P alındı (D)".
                              return number::fixed(part.quantity(), 3) + " " + part.account_id + " alındı (" +
                                     part.depot + ")";
                          },
                      .trade_method = "Tamir Tahsilatı (Takas)",
                      .money_currency_fallback = d.display_currency,
                      .goods_currency_fallback = d.display_currency,
                      .credit_receivable = true,
                      .credit_description = "Tamir Bakiyesi (Veresiye) - " + d.description,
                      .not_found = "Tamir kaydı bulunamadı.",
                      .not_marked = "Tamir kaydı teslim edildi olarak işaretlenemedi."};
    return deliver(books, kind, user, d);
}

}  // namespace varnek::services
