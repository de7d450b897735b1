/*
 * Books a batch of barcoded pieces as one unit: a single transaction scope supplies the cursor
 * that the stock, barcode history and account history writes all use. The mode text picks between
 * two branches, one adding the pieces one at a time and the other removing them together by
 * barcode. Both branches then meet at the same account line, whose text comes from the description
 * builder. The cost of an incoming piece is looked up by its type name without that cursor.
 */
#include "modules/stock/gold_batch_booking.h"

#include "core/datetime.h"
#include "core/db/records.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "modules/cash/currency_manager.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/stock/barcode_history_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/row_values.h"
#include "modules/stock/stock_manager.h"

namespace varnek::stock {
namespace {

// The comparison is exact, so "purchase" or an empty mode is booked as an exit.
bool is_purchase(const std::string& mode) { return mode == "Purchase"; }
std::string direction_word(const std::string& mode) {
    return is_purchase(mode) ? "Alış" : "Satış";
}

// An "items" value that is not a list counts as no pieces, and the batch then still writes its
// account line.
List items_of(const Map& batch) {
    const Value& items = batch.get("items");
    return items.is_list() ? items.as_list() : List{};
}

std::string text_of(const Value& v) { return v.is_null() ? std::string() : v.to_text(); }

// The definition's purchase price, per gram for a weighed piece.
double unit_cost(const std::string& type, const GoldBatchLedgers& l) {
    const auto definition = l.products.find_by_attribute("product_name", type);
    // A type without a live definition costs 0.0 and does not stop the booking.
    if (!definition) return 0.0;
    const double price = to_float(definition->get("default_purchase_price"));
    return l.currency ? l.currency->_convert_to_base_currency(price, definition->text("purchase_currency")) : price;
}

}  // namespace

// The totals are printed as the batch gives them, not summed from the items, so the caller has to
// keep them in step with the list.
std::string gold_batch_description(const std::string& mode, const Map& batch) {
    std::string details;
    for (const Value& item : items_of(batch)) {
        if (!details.empty()) details += ", ";
        details += text_of(item["barcode"]) + " (" + number::repr_float(to_float(item["gram"])) + "gr)";
    }
    return "Hızlı Altın " + direction_word(mode) + " (" + text_of(batch.get("total_qty")) +
           " Adet, " + number::fixed(to_float(batch.get("total_gram")), 2) +
           "gr) - Depo: " + text_of(batch.get("depot")) + "\nDetay: " + details;
}

std::vector<std::string> book_gold_batch(const std::string& mode, const Map& batch, const std::string& person,
                                         const GoldBatchLedgers& l) {
    const std::string depot = text_of(batch.get("depot"));
    const List items = items_of(batch);
    std::vector<std::string> barcodes;
    // Kept in item order, because the exit branch removes by this list and it is also the result.
    // Blank barcodes stay in it, and on exit the removal refuses them.
    for (const Value& item : items) barcodes.push_back(text_of(item["barcode"]));

    l.stock.db().transaction_scope([&](db::Cursor& cur) {
        if (is_purchase(mode)) {
            // A piece must never land outside the depot it was taken into.
            if (!l.stock.depot_manager().get_id_by_name(depot, &cur))
                throw NotFoundError("Depo bulunamadı: " + depot);
            for (const Value& item : items) {
                const std::string type = text_of(item["type"]);
                // Computed once per piece, so its stock row and its history entry carry the same
                // cost.
                const double cost = unit_cost(type, l);
                // Each barcode stands for one physical piece, so the quantity is 1.0 and the
                // weight goes into quantity_gr.
                l.stock.add_item(db::records::StockItem().make({{"item_type", type},
                                                                {"quantity", 1.0},
                                                                {"quantity_gr", to_float(item["gram"])},
                                                                {"unique_barcode", text_of(item["barcode"])},
                                                                {"depot_name", depot},
                                                                {"purchase_price_base", cost}}),
                                 &cur);
                l.barcodes.register_buy(text_of(item["barcode"]), type, item["gram"], text_of(item["karat"]),
                                        "Manuel Giriş", cost, "Hızlı Barkodlu Alış",
                                        &cur);
            }
        } else {
            // The removal returns false for an empty list, so an empty batch skips it instead of
            // failing. Given a cursor, it reports an unknown depot or missing pieces by throwing
            // its own errors.
            if (!barcodes.empty() && !l.stock.remove_stock_by_barcodes(barcodes, depot, &cur))
                throw InvalidValueError("Barkodlar stoktan düşülemedi.");
            // Runs after the removal, so a missing piece throws before a sell entry is written.
            for (const std::string& barcode : barcodes)
                l.barcodes.register_sell(barcode, "Manuel çıkış", 0,
                                         "Hızlı Barkodlu çıkış", &cur, depot);
        }
        // One line covers the whole batch. Debt and credit stay at 0.0 and the piece count is
        // carried in transaction_amount.
        l.history.add_item(db::records::CustomerHistoryEvent().make(
                               {{"person_full_name", person.empty() ? std::string(CASH_CUSTOMER) : person},
                                {"event_date", DateTime::now().iso('T')},
                                {"event_type", "Altın " + direction_word(mode) + " (Barkodlu)"},
                                {"debt_original", 0.0},
                                {"credit_original", 0.0},
                                {"currency", "Altın"},
                                {"description", gold_batch_description(mode, batch)},
                                {"transaction_amount", batch.get("total_qty")}}),
                           &cur);
    });
    return barcodes;
}

}  // namespace varnek::stock
