/*
 * Settles a single debt by money or by goods, and corrects or deletes debt records. Each writing
 * entry point opens one transaction, locks the debt row and reads it again, so decisions rest on
 * the row as it is now and not on what a form showed earlier. The money paths share one routine
 * that books the parts and returns their base sum, after which the caller updates the debt. The
 * goods path first builds a plan, then moves stock, closes the debt and writes a history line.
 * Refusals are thrown as exceptions, also after some writes, and count on the transaction to undo
 * what was already booked.
 */
#include "modules/crm/debt_settlement.h"

#include <algorithm>
#include <cmath>

#include "core/config/formats.h"
#include "core/datetime.h"
#include "core/db/data_manager.h"
#include "core/db/records.h"
#include "core/db_adapters/base_db_adapter.h"
#include "core/number_text.h"
#include "core/text.h"
#include "core/tolerances.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/financial_transaction_manager.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/crm/debt_manager.h"
#include "modules/crm/ledger_description.h"
#include "modules/stock/barcode_history_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"

namespace varnek::crm {
namespace {

constexpr const char* DISPLAY_DATE = "%d.%m.%Y";

double field_number(const db::Record& r, const char* field) { return safe_to_float(r.get(field), 0.0); }

// Any other record type is handled as a payable, so this one test decides the direction of money,
// stock and history lines throughout.
bool is_collection(const db::Record& debt) { return debt.text("record_type") == "Receivable"; }

// The debt row, locked for the rest of the transaction and read again, or
// none when it is gone.
std::optional<db::Record> locked_debt(DebtManager& debts, const std::string& id, db::Cursor& cursor) {
    // The query does not filter on is_paid, so a closed debt is returned too. Settlements refuse
    // it through open_debt, while correcting and deleting accept it.
    cursor.execute("SELECT * FROM debt_records WHERE id = %s AND profile_id = %s AND is_deleted = 0 FOR UPDATE",
                   {id, debts.profile_id()});
    const Rows rows = cursor.fetchall();
    if (rows.empty()) return std::nullopt;
    return debts._map_sql_to_dataclass(rows.front());
}

// Entry check of the three settlements. A debt that is gone and one that is already paid give the
// same refusal. The row lock lasts as long as the transaction of the cursor, so two settlements of
// one debt run one after the other and the second sees it closed.
db::Record open_debt(DebtManager& debts, const std::string& id, db::Cursor& cursor) {
    auto debt = locked_debt(debts, id, cursor);
    if (!debt || debt->get("is_paid").truthy()) throw SettlementRefused(DEBT_ALREADY_CLOSED, "Bilgi");
    return std::move(*debt);
}

// Turns a false result into an exception, because a plain return would let the transaction commit
// the bookings without the change to the debt.
void update_or_fail(DebtManager& debts, const std::string& id, const Map& changes, db::Cursor& cursor) {
    if (!debts.update_item(id, changes, &cursor)) throw DatabaseError("Borç kaydı güncellenemedi: " + id);
}

std::string today_text() { return Date::today().format(DISPLAY_DATE); }

// A part's entry as a number, `fallback` when the part has none.
double part_number(const Map& part, const char* key, double fallback) {
    return part.contains(key) ? safe_to_float(part.get(key), fallback) : fallback;
}

}  // namespace

// What is open in the base currency, never below zero: a total of 100 with 120 paid gives 0, not
// -20.
double money_debt_remaining(const db::Record& debt) {
    return std::max(field_number(debt, "total_amount_base") - field_number(debt, "paid_amount_base"), 0.0);
}

// Books the payment parts one by one and returns the sum that counts towards the debt; the debt
// row itself is left to the caller. It must run inside the caller's transaction, since a bad third
// part is refused only after the first two have been written.
double post_cash_card_breakdown_for_debt(const SettlementBooks& books, const db::Record& debt, const List& parts,
                                         const std::string& default_currency, const std::string& description,
                                         bool affect_cash, db::Cursor& cursor) {
    // Both times are taken once, so all parts of one payment carry the same date and event time.
    const std::string date = today_text();
    const std::string event_date = DateTime::now().iso();
    const bool collection = is_collection(debt);
    const std::string person = debt.text("person_full_name");
    const std::string movement_text = person + " - " + (collection ? "Tahsilat" : "Ödeme") +
                                      (description.empty() ? "" : " (" + description + ")");
    double total_paid_base = 0.0;
    for (const Value& entry : parts) {
        // An entry that is not a map becomes an empty one and is then refused for lacking a valid
        // method.
        const Map part = entry.is_map() ? entry.as_map() : Map{};
        const std::string method = part.get("method_type").to_text();
        // The method is tested before the amount, so a credit part is refused even when its amount
        // is zero.
        if (method == "On Credit") throw SettlementRefused(CREDIT_PART_REFUSED);
        if (method != "cash" && method != "card") throw SettlementRefused(ONLY_CASH_OR_CARD);
        // When both keys are present total_val wins; amount is read only if total_val is missing.
        const Value& typed = part.contains("total_val") ? part.get("total_val") : part.get("amount");
        const double amount = safe_to_float(typed, 0.0);
        const std::string currency = part.contains("currency") ? part.get("currency").to_text() : default_currency;
        // Such a part leaves no movement and no history line, and its account is not looked up.
        if (amount <= 0) continue;
        const double converted = books.currency._convert_to_base_currency(amount, currency);
        // Two base values are kept apart: amount_base counts towards the debt, base_amount is
        // stored in the movement. Each falls back to the converted amount on its own. With a
        // conversion of 3000 and only amount_base given as 2900, the debt is credited 2900 and the
        // movement stores 3000.
        const double counted = part_number(part, "amount_base", converted);
        const double stored_base = part_number(part, "base_amount", converted);
        total_paid_base += counted;

        // Stays null when the cash accounts are not to be touched; the history line is still
        // written, but then points to no movement.
        Value movement_id;
        if (affect_cash) {
            const cash::AccountLedgers& ledgers = method == "cash" ? books.cash_ledgers : books.card_ledgers;
            const auto ledger = ledgers.find(part.get("account_id").to_text());
            // A listed account whose ledger pointer is null is treated like an unknown one.
            if (ledger == ledgers.end() || !ledger->second) throw SettlementRefused(SETTLEMENT_ACCOUNT_NOT_FOUND);
            db::Record movement = db::records::FinancialTransaction().make({
                {"transaction_date", date},
                {"transaction_type", collection ? "Income" : "Expense"},
                {"original_amount", amount},
                {"currency", currency},
                {"base_amount", stored_base},
                {"description", movement_text},
                {"person_full_name", person},
                {"related_id", debt.text("id")},
            });
            ledger->second->add_item(movement, &cursor);
            movement_id = movement.text("id");
        }
        // The links form a chain: the history line names the movement, and the movement names the
        // debt.
        books.history.add_item(db::records::CustomerHistoryEvent().make({
                                   {"person_full_name", person},
                                   {"event_date", event_date},
                                   {"event_type", collection ? "Tahsilat" : "Ödeme"},
                                   {"credit_original", collection ? amount : 0.0},
                                   {"debt_original", collection ? 0.0 : amount},
                                   {"currency", currency},
                                   {"description", description.empty() ? person + " için ödeme" : description},
                                   {"related_id", movement_id},
                               }),
                               &cursor);
    }
    // Reached with an empty list or when no part had a positive amount, so a debt is never updated
    // for a payment of nothing.
    if (total_paid_base <= 0) throw SettlementRefused(NO_VALID_PAYMENT);
    return total_paid_base;
}

// Pays all or part of a debt in money. The parts are booked first because their base sum is known
// only afterwards; the check against the remainder follows, and a refusal there takes the bookings
// back with the transaction.
MoneySettlementResult settle_money_debt(const SettlementBooks& books, const std::string& debt_id, const List& parts,
                                        const std::string& dialog_currency, bool affect_cash) {
    MoneySettlementResult result;
    books.data.db().transaction_scope([&](db::Cursor& cursor) {
        const db::Record debt = open_debt(books.debts, debt_id, cursor);
        const double remaining = money_debt_remaining(debt);
        // Catches a debt that is not marked paid although practically nothing is left of it.
        if (remaining <= tolerance::kBalance) throw SettlementRefused(DEBT_ALREADY_CLOSED, "Bilgi");
        // The stripped copy only decides whether the text is blank; a description that has content
        // is passed on unstripped.
        const std::string own = text::strip(debt.text("description"));
        result.total_paid_base = post_cash_card_breakdown_for_debt(
            books, debt, parts, dialog_currency, own.empty() ? "Borç kapatma" : debt.text("description"),
            affect_cash, cursor);
        // Another payment may have landed since the dialog was opened for
        // the amount then open; money beyond what is open now would be paid
        // twice.
        if (result.total_paid_base > remaining + tolerance::kMoney)
            throw SettlementRefused(PAYMENT_ABOVE_REMAINDER + config::format_number(remaining));
        const double previous = field_number(debt, "paid_amount_base");
        // The cap drops an excess that the tolerance let through. With a total of 1000 and 400
        // paid before, 600 are open: a payment of 250 gives 650 and leaves the debt open, while
        // one a hair above 600 stores exactly 1000 and closes it.
        result.paid_amount_base = std::min(remaining + previous, previous + result.total_paid_base);
        result.is_paid = result.paid_amount_base >= field_number(debt, "total_amount_base") - tolerance::kMoney;
        // The payment date is written for a partial payment too, unlike in apply_quick_payment.
        update_or_fail(books.debts, debt_id,
                       Map{{"paid_amount_base", result.paid_amount_base},
                           {"payment_date", today_text()},
                           {"is_paid", result.is_paid}},
                       cursor);
    });
    return result;
}

// Closes a goods debt against money. Any positive sum closes it completely; the sum is not
// compared with the debt's value, and the amount really paid is returned in total_paid_base.
MoneySettlementResult settle_goods_debt_by_money(const SettlementBooks& books, const std::string& debt_id,
                                                 const List& parts, const std::string& display_currency,
                                                 bool affect_cash) {
    MoneySettlementResult result;
    books.data.db().transaction_scope([&](db::Cursor& cursor) {
        const db::Record debt = open_debt(books.debts, debt_id, cursor);
        result.total_paid_base = post_cash_card_breakdown_for_debt(
            books, debt, parts, display_currency,
            debt.text("product_type") + " borcu nakit karşılığı ile kapatıldı.", affect_cash, cursor);
        const double total = field_number(debt, "total_amount_base");
        // A debt with a known base value is stored as paid in full at that value. Without one the
        // larger of the earlier and the present payment is kept: a total of 0, nothing paid before
        // and 500 now gives 500.
        result.paid_amount_base =
            total > 0 ? total : std::max(field_number(debt, "paid_amount_base"), result.total_paid_base);
        result.is_paid = true;
        update_or_fail(books.debts, debt_id,
                       Map{{"is_paid", true},
                           {"paid_quantity", field_number(debt, "product_quantity")},
                           {"payment_date", today_text()},
                           {"paid_amount_base", result.paid_amount_base}},
                       cursor);
    });
    return result;
}

// ---- goods ----------------------------------------------------------------------

GoodsSettlementPlan plan_goods_settlement(const GoodsBooks& books, const db::Record& debt) {
    // Works out what has to change hands and writes nothing. settle_debt_in_goods calls it with
    // the row it has just locked, so the plan fits the state being settled.
    if (debt.text("debt_type") != "Product") throw SettlementRefused(NOT_A_GOODS_DEBT);
    GoodsSettlementPlan plan;
    plan.product = text::strip(debt.get("product_type").is_null() ? "" : debt.text("product_type"));
    plan.remaining = std::max(field_number(debt, "product_quantity") - field_number(debt, "paid_quantity"), 0.0);
    if (plan.product.empty() || plan.remaining <= tolerance::kBalance)
        throw SettlementRefused(NOTHING_LEFT_IN_GOODS, "Bilgi");
    plan.quantity = plan.remaining;
    // A product with a definition is handled piece by piece; one without keeps the plain remaining
    // quantity and takes no cost from a definition.
    if (auto definition = books.products.find_by_attribute("product_name", plan.product)) {
        plan.defined = true;
        plan.unit_cost = books.currency._convert_to_base_currency(field_number(*definition, "default_purchase_price"),
                                                                  definition->text("purchase_currency"));
        const double whole = std::round(plan.remaining);
        // Pieces cannot be split, so a remainder too far from a whole number is refused, and so is
        // one that rounds to 0. For 2.5 the nearest whole is 3 and the gap of 0.5 is what the
        // tolerance is held against.
        if (std::fabs(plan.remaining - whole) > tolerance::kQuantity || whole < 1) throw SettlementRefused(GOLD_NOT_WHOLE);
        plan.pieces = static_cast<int>(whole);
        // Uses the rounded value, so quantity and pieces agree exactly even if the remainder
        // carried a small floating-point error.
        plan.quantity = whole;
    }
    return plan;
}

// Returns the message to show, or an empty text when there is no shortage. It only reads and takes
// no lock; settle_debt_in_goods does not call it and goes by the result of remove_stock.
std::string goods_payment_shortage(const GoodsBooks& books, const GoodsSettlementPlan& plan, bool collection,
                                   const std::string& depot) {
    // Goods that come in need no stock, and defined products leave by barcode instead of by
    // quantity.
    if (collection || plan.defined) return "";
    const auto held = books.stock.get_stock_by_type_and_depot(plan.product, depot);
    // No stock row for the product in that depot counts as zero held.
    const double available = held ? safe_to_float(held->get("quantity"), 0.0) : 0.0;
    if (tolerance::quantity_covers(available, plan.remaining)) return "";
    return "Yetersiz stok. '" + depot + "' deposunda " + number::fixed(available, 3) + " adet var.";
}

// Closes the whole remaining goods debt in one go; there is no partial delivery. The pieces and
// the depot are checked before the first write, then one of four stock branches runs, chosen by
// direction and by whether the product is defined.
GoodsSettlementResult settle_debt_in_goods(const GoodsBooks& books, const GoodsSettlement& settlement) {
    GoodsSettlementResult result;
    books.data.db().transaction_scope([&](db::Cursor& cursor) {
        const db::Record debt = open_debt(books.debts, settlement.debt_id, cursor);
        const GoodsSettlementPlan plan = plan_goods_settlement(books, debt);
        const bool collection = is_collection(debt);
        const std::string person = debt.text("person_full_name");
        const std::string event_time = DateTime::now().iso();
        // Undefined products skip this check and may come without any pieces.
        if (plan.defined && static_cast<int>(settlement.pieces.size()) != plan.pieces)
            throw SettlementRefused(GOLD_DETAILS_MISSING);
        // The name must belong to a live depot of the same profile, so no stock is booked under a
        // name that does not exist there.
        cursor.execute("SELECT id FROM depots WHERE name = %s AND profile_id = %s AND is_deleted = 0",
                       {settlement.depot, books.debts.profile_id()});
        if (!cursor.fetchone()) throw NotFoundError("Depo bulunamadı: " + settlement.depot);

        double total_gram = 0.0;
        std::vector<std::string> barcodes;
        for (const Value& v : settlement.pieces) {
            const Map piece = v.is_map() ? v.as_map() : Map{};
            const double gram = safe_to_float(piece.get("gram"), 0.0);
            total_gram += gram;
            const std::string barcode = text::strip(piece.get("barcode").is_null() ? "" : piece.get("barcode").to_text());
            // Incoming pieces must be identifiable and weighed, because the barcode and the gram
            // value are stored with the stock item and in the barcode history.
            if (collection && (barcode.empty() || gram <= 0))
                throw SettlementRefused(PIECE_WITHOUT_BARCODE_OR_GRAM + plan.product);
            if (!barcode.empty()) barcodes.push_back(barcode);
        }
        if (!collection && plan.defined && barcodes.empty()) throw SettlementRefused(NO_OUTGOING_BARCODE);

        if (collection && plan.defined) {
            for (const Value& v : settlement.pieces) {
                // Taking the map without a type check relies on the loop above: an entry that is
                // no map had no barcode there and was already refused.
                const Map& piece = v.as_map();
                const std::string barcode = text::strip(piece.get("barcode").to_text());
                const double gram = safe_to_float(piece.get("gram"), 0.0);
                // Each piece becomes a stock item of its own with quantity 1, which keeps its
                // barcode and weight separate; three pieces make three items.
                books.stock.add_item(db::records::StockItem().make({{"item_type", plan.product},
                                                                    {"quantity", 1.0},
                                                                    {"quantity_gr", gram},
                                                                    {"unique_barcode", barcode},
                                                                    {"depot_name", settlement.depot},
                                                                    {"purchase_price_base", plan.unit_cost}}),
                                     &cursor);
                books.barcode_history.register_buy(barcode, plan.product, gram,
                                                   text::strip(piece.get("karat").to_text()), person, plan.unit_cost,
                                                   "Ürün Borcu Tahsilatı", &cursor);
            }
        } else if (collection) {
            // Without a definition there are no single items, so the quantity is added under the
            // product name in the depot.
            books.stock.add_or_update_stock(plan.product, plan.quantity, plan.unit_cost, settlement.depot, &cursor);
        } else if (plan.defined) {
            // Removal comes first, so a sale enters the barcode history only after the stock has
            // really gone out.
            if (!books.stock.remove_stock_by_barcodes(barcodes, settlement.depot, &cursor))
                throw SettlementRefused(NO_OUTGOING_BARCODE);
            for (const std::string& barcode : barcodes)
                books.barcode_history.register_sell(barcode, person, plan.unit_cost, "Ürün Borcu Ödemesi", &cursor,
                                                    settlement.depot, event_time);
        } else if (!books.stock.remove_stock(plan.product, plan.quantity, settlement.depot, &cursor)) {
            throw DatabaseError("Stok düşülemedi: " + plan.product);
        }

        // The text shows weight if the pieces carried any, otherwise the count: pieces of 1.75 and
        // 3.5 are described as 5.25 in grams, a delivery without weights by plan.quantity.
        const std::string suffix = total_gram > 0 ? config::format_number(total_gram, 3) + " gr"
                                                  : config::format_number(plan.quantity, 3) + " adet";
        result.description = plan.product + " fiziksel " + (collection ? "alındı" : "verildi") +
                             " - Depo: " + settlement.depot + " - " + suffix;
        result.quantity = plan.quantity;
        // Both the goods and the money side are set to their full values, so neither calculation
        // finds a remainder on this debt afterwards.
        update_or_fail(books.debts, settlement.debt_id,
                       Map{{"paid_quantity", field_number(debt, "product_quantity")},
                           {"paid_amount_base", field_number(debt, "total_amount_base")},
                           {"is_paid", true},
                           {"payment_date", today_text()}},
                       cursor);
        // This line is kept in goods: the product name stands in the currency field and the
        // quantity in the credit or debt field. Its related_id is the debt, as no account movement
        // exists here.
        books.history.add_item(db::records::CustomerHistoryEvent().make({
                                   {"person_full_name", person},
                                   {"event_date", event_time},
                                   {"event_type", collection ? "Alacak Kapatma (Ürün)" : "Borç Ödeme (Ürün)"},
                                   {"credit_original", collection ? plan.quantity : 0.0},
                                   {"debt_original", collection ? 0.0 : plan.quantity},
                                   {"currency", plan.product},
                                   {"description", result.description},
                                   {"related_id", settlement.debt_id},
                               }),
                               &cursor);
    });
    return result;
}

// ---- corrections ------------------------------------------------------------------

void update_debt_record(const SettlementBooks& books, const std::string& debt_id, const Map& changes) {
    // Corrects a record, paid or not. The row is locked first, so the test for payments below
    // cannot be overtaken by a payment booked at the same moment.
    books.data.db().transaction_scope([&](db::Cursor& cursor) {
        auto debt = locked_debt(books.debts, debt_id, cursor);
        if (!debt) throw NotFoundError("Borç kaydı bulunamadı: " + debt_id);
        Map fields;
        // Only these keys are copied as they come; others, such as is_paid or paid_amount_base,
        // are ignored even if the caller sends them.
        for (const char* key : {"transaction_date", "due_date", "description"})
            if (changes.contains(key)) fields.set(key, changes.get(key));
        // The amount can change on money debts only, and a new currency is taken only together
        // with an amount; sent alone it has no effect.
        if (changes.contains("original_amount") && debt->text("debt_type") == "Cash") {
            // The form locks the amount once anything was paid; a payment
            // that landed while it was open keeps it locked.
            if (field_number(*debt, "paid_amount_base") > 0 || field_number(*debt, "paid_quantity") > 0)
                throw SettlementRefused("Ödemesi olan kaydın tutarı değiştirilemez.");
            const double amount = safe_to_float(changes.get("original_amount"), 0.0);
            const std::string currency =
                changes.contains("currency") ? changes.get("currency").to_text() : debt->text("currency");
            fields.set("original_amount", amount);
            fields.set("currency", currency);
            // The base total is recomputed with the amount, since the remainder and the closing
            // test are calculated from it.
            fields.set("total_amount_base", books.currency._convert_to_base_currency(amount, currency));
        }
        // An emptied date field arrives as empty text and is stored as null, meaning no due date.
        if (fields.get("due_date").is_string() && fields.get("due_date").as_string().empty())
            fields.set("due_date", Value());
        // The result is not tested, so a correction that changes no row raises nothing, unlike the
        // settlements.
        books.debts.update_item(debt_id, fields, &cursor);
    });
}

// Deletes the debt record alone, whether paid or open; account movements and history lines booked
// for it are not touched here. The locked read separates a missing record from a delete that
// failed, which raise different errors.
void delete_debt_record(const SettlementBooks& books, const std::string& debt_id) {
    books.data.db().transaction_scope([&](db::Cursor& cursor) {
        if (!locked_debt(books.debts, debt_id, cursor)) throw NotFoundError("Borç kaydı bulunamadı: " + debt_id);
        if (!books.debts.delete_item(debt_id, &cursor)) throw DatabaseError("Borç kaydı silinemedi: " + debt_id);
    });
}

}  // namespace varnek::crm
