#include "modules/sales/booking_stages.h"

#include "core/db/records.h"
#include "core/errors.h"
#include "core/text.h"
#include "modules/calculations/line_arithmetic.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/financial_transaction_manager.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/sales/booking_access.h"
#include "modules/sales/booking_readers.h"
#include "modules/sales/sale_manager.h"
#include "modules/stock/barcode_history_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"
#include "modules/stock/stock_movement_manager.h"
#include "modules/tax/tax_managers.h"

namespace varnek::sales {

namespace {

template <typename M>
M& require(M* manager, const char* key) {
    if (!manager) throw InvalidValueError(std::string("The booking needs the manager: ") + key);
    return *manager;
}

// A removal the stock ledger answered false fails the booking.
void require_removed(bool removed, const std::string& what, const std::string& depot) {
    if (!removed) throw InvalidValueError("Stok düşümü yapılamadı: " + what + " (" + depot + ")");
}

std::string trimmed_text(const Map& m, const char* key) { return text::strip(m.get(key).to_text()); }

const List& gold_records(const Map& part) {
    static const List none;
    const Value& gold = part.get("gold_details");
    return gold.is_list() ? gold.as_list() : none;
}

db::Record stock_piece(const std::string& name, double grams, const std::string& barcode, const std::string& depot,
                       double unit_cost) {
    return db::records::StockItem().make(Map{{"item_type", name},
                                             {"quantity", 1.0},
                                             {"quantity_gr", grams},
                                             {"unique_barcode", barcode},
                                             {"depot_name", depot},
                                             {"purchase_price_base", unit_cost}});
}

// The trade-in unit cost: the definition's default purchase price, 0.0
// for a product without one.
double trade_in_unit_cost(const BookingRun& run, const std::string& name) {
    auto def = require(run.managers.product_manager, "product_manager").find_by_attribute("product_name", name);
    if (!def) return 0.0;
    return run.currency._convert_to_base_currency(def->real("default_purchase_price"),
                                                  def->text("purchase_currency"));
}

void write_money_part(const BookingRun& run, const Map& part, const std::string& method,
                      const std::string& history_event_id, db::Cursor& cursor) {
    const auto& accounts = method == "cash" ? run.managers.cash_managers : run.managers.card_managers;
    const std::string account = part.get("account_id").to_text();
    const auto it = accounts ? accounts->find(account) : decltype(accounts->end()){};
    if (!accounts || it == accounts->end() || !it->second)
        throw NotFoundError("No transaction manager for the " + method + " account: " + account);
    it->second->add_item(money_row(run.ctx, run.summary, run.stamp, part, history_event_id, run.currency), &cursor);
}

void trade_in(const BookingRun& run, const Map& part, const std::string& name, double quantity,
              const std::string& depot, db::Cursor& cursor) {
    auto& stock = require(run.managers.stock_manager, "stock_manager");
    const double unit_cost = trade_in_unit_cost(run, name);
    const List& pieces = gold_records(part);
    if (pieces.empty()) {
        stock.add_or_update_stock(name, quantity, unit_cost, depot, &cursor);
        return;
    }
    for (const Value& rec : pieces) {
        const Map& piece = as_map_or_empty(rec);
        const std::string barcode = trimmed_text(piece, "barcode");
        const double grams = to_float(piece.get("gram"), 0.0);
        // The part's value already counts this piece, so a piece that
        // cannot be stored must not be passed over.
        if (barcode.empty() || grams <= 0.0)
            throw InvalidValueError("Takas parçası barkod ve gram olmadan alınamaz: " + name);
        stock.add_item(stock_piece(name, grams, barcode, depot, unit_cost), &cursor);
        if (auto* history = run.managers.barcode_history_manager)
            history->register_buy(barcode, name, grams, trimmed_text(piece, "karat"), run.ctx.person_name, unit_cost,
                                  "POS Takas Tahsilat", &cursor);
    }
}

void trade_out(const BookingRun& run, const Map& part, const std::string& name, double quantity,
               const std::string& depot, db::Cursor& cursor) {
    auto& stock = require(run.managers.stock_manager, "stock_manager");
    std::vector<std::string> barcodes;
    for (const Value& rec : gold_records(part)) {
        std::string barcode = trimmed_text(as_map_or_empty(rec), "barcode");
        if (!barcode.empty()) barcodes.push_back(std::move(barcode));
    }
    if (barcodes.empty()) {
        require_removed(stock.remove_stock(name, quantity, depot, &cursor), name, depot);
        return;
    }
    require_removed(stock.remove_stock_by_barcodes(barcodes, depot, &cursor), name, depot);
    if (auto* history = run.managers.barcode_history_manager) {
        const double price = to_float(part.get("unit_price"), 0.0);
        for (const std::string& barcode : barcodes)
            history->register_sell(barcode, run.ctx.person_name, price, "POS Takas Ödeme", &cursor, depot,
                                   run.stamp.event_time);
    }
}

void write_product_part(const BookingRun& run, const Map& part, db::Cursor& cursor) {
    const std::string name = part.get("account_id").to_text();
    const double quantity = to_float(part.get("amount"), 0.0);
    if (name.empty() || quantity <= 0.0) return;
    const std::string depot = trade_depot(part);
    if (run.ctx.is_sale)
        trade_in(run, part, name, quantity, depot, cursor);
    else
        trade_out(run, part, name, quantity, depot, cursor);
}

// One cart line's values as the stages read them.
struct CartLine {
    const Map& line;
    std::string depot;
    std::string name;
    double quantity;
    std::string currency;
    double unit_price;
    std::vector<std::string> barcodes;  // kind "Product" only

    CartLine(const BookingRun& run, const Map& l)
        : line(l),
          depot(line_depot(l)),
          name(l.get("type").to_text()),
          quantity(to_float(l.get("quantity"), 0.0)),
          currency(l.contains("currency") ? l.get("currency").to_text() : run.ctx.display_currency),
          unit_price(to_float(l.get("unit_price"), 0.0)),
          barcodes(run.ctx.stock_type == "Product" ? to_barcode_list(l.get("unique_barcode"))
                                                   : std::vector<std::string>{}) {}
};

void sell_line(const BookingRun& run, stock::StockManager& stock, const CartLine& line, db::Cursor& cursor) {
    if (line.barcodes.empty()) {
        const bool removed = stock.remove_stock(line.name, line.quantity, line.depot, &cursor);
        if (line.quantity > 0.0) require_removed(removed, line.name, line.depot);
        return;
    }
    require_removed(stock.remove_stock_by_barcodes(line.barcodes, line.depot, &cursor), line.name, line.depot);
    auto& history = require(run.managers.barcode_history_manager, "barcode_history_manager");
    for (const std::string& barcode : line.barcodes) {
        const double price = to_float(run.ctx.detail_for(barcode).get("birim_fiyat"), line.unit_price);
        history.register_sell(barcode, run.ctx.person_name, price, "POS Satis", &cursor, line.depot,
                              run.stamp.event_time);
    }
}

std::string first_nonempty_text(std::initializer_list<Value> values) {
    for (const Value& v : values) {
        std::string s = v.is_null() ? std::string() : v.to_text();
        if (!s.empty()) return s;
    }
    return {};
}

void buy_line(const BookingRun& run, stock::StockManager& stock, const CartLine& line, List& generated,
              db::Cursor& cursor) {
    if (line.barcodes.empty()) {
        const double unit_cost = run.currency._convert_to_base_currency(line.unit_price, line.currency);
        stock.add_or_update_stock(line.name, line.quantity, unit_cost, line.depot, &cursor);
        return;
    }
    auto& history = require(run.managers.barcode_history_manager, "barcode_history_manager");
    for (const std::string& barcode : line.barcodes) {
        const Map& detail = run.ctx.detail_for(barcode);
        const double grams = to_float(detail.get("gram"), to_float(line.line.get("quantity_gr"), 0.0));
        std::string karat = text::strip(first_nonempty_text({detail.get("saflik"), line.line.get("karat")}));
        if (karat.empty()) {
            auto def = require(run.managers.product_manager, "product_manager")
                           .find_by_attribute("product_name", line.name);
            if (def) karat = def->text("karat_purity");
        }
        const double price = to_float(detail.get("birim_fiyat"), line.unit_price);
        const std::string price_currency =
            first_nonempty_text({detail.get("para_birimi"), Value(line.currency), Value(run.ctx.display_currency)});
        const double unit_cost = run.currency._convert_to_base_currency(price, price_currency);
        stock.add_item(stock_piece(line.name, grams, barcode, line.depot, unit_cost), &cursor);
        generated.push_back(barcode);
        history.register_buy(barcode, line.name, grams, karat, run.ctx.person_name, unit_cost, "POS Alis", &cursor);
        calculations::log_islem(run.ctx.stock_type + "_Purchase", 1.0, price, 0, price);
    }
}

}  // namespace

stock::StockManager* stock_manager_for_kind(const container::TransactionManagers& managers,
                                            const std::string& stock_type) {
    if (stock_type == "Product") return managers.stock_manager;
    if (stock_type == "Ziynet") return managers.ziynet_stock_manager;
    return managers.scrap_stock_manager;
}

std::string write_history_event(const BookingRun& run, db::Cursor& cursor) {
    const db::Record event = history_event(run.ctx, run.summary, run.stamp);
    require(run.managers.customer_history_manager, "customer_history_manager").add_item(event, &cursor);
    return event.text("id");
}

void write_payment_parts(const BookingRun& run, const std::string& history_event_id, db::Cursor& cursor) {
    for (const Value& p : run.ctx.payment_breakdown) {
        const Map& part = as_map_or_empty(p);
        const std::string method = part.get("method_type").to_text();
        if (method == "cash" || method == "card")
            write_money_part(run, part, method, history_event_id, cursor);
        else if (method == "product")
            write_product_part(run, part, cursor);
    }
}

List write_cart_lines(const BookingRun& run, db::Cursor& cursor) {
    List generated;
    const char* stock_key = run.ctx.stock_type == "Product"  ? "stock_manager"
                            : run.ctx.stock_type == "Ziynet" ? "ziynet_stock_manager"
                                                             : "scrap_stock_manager";
    for (const Value& l : run.ctx.products_sold_data) {
        const CartLine line(run, as_map_or_empty(l));
        auto& stock = require(run.cart_stock_manager, stock_key);
        auto& movements = require(run.managers.stock_movement_manager, "stock_movement_manager");
        if (run.ctx.is_sale) {
            sell_line(run, stock, line, cursor);
            movements.add_log(run.ctx.stock_type, line.name, "Satis", line.quantity, line.depot,
                              run.ctx.person_name, "Satis Fisi", run.user_name, &cursor);
        } else {
            buy_line(run, stock, line, generated, cursor);
            movements.add_log(run.ctx.stock_type, line.name, "Alis", line.quantity, run.ctx.person_name,
                              line.depot, "Alis Fisi", run.user_name, &cursor);
        }
    }
    return generated;
}

void write_sale_records(const BookingRun& run, db::Cursor& cursor) {
    require(run.managers.sale_manager, "sale_manager")
        .add_item(sales_row(run.ctx, run.summary, run.stamp), &cursor);
    auto* taxes = run.managers.tax_application_manager;
    if (!taxes) throw InvalidValueError("tax_application_manager is required for POS sales.");
    const Map snapshot = stored_snapshot(run.ctx, run.summary, run.stamp);
    taxes->add_item(tax_application(run.ctx, run.summary, run.stamp, snapshot), &cursor);
}

}  // namespace varnek::sales
