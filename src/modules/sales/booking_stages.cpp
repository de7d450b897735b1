/*
 * Writes the stages of one booking through the caller's cursor, all reading the same BookingRun.
 * write_history_event has to run before write_payment_parts, which puts the returned id into the
 * money rows. Goods move in opposite directions: in a sale the cart lines leave the stock and
 * product payments enter it, in a purchase the reverse. A stage reports failure by throwing,
 * possibly after some of its rows are written, so the caller's transaction has to cover all of
 * them.
 */
#include "modules/sales/booking_stages.h"

#include "core/db/name_memo.h"
#include "core/db/records.h"
#include "core/errors.h"
#include "core/text.h"
#include "modules/calculations/line_arithmetic.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/financial_transaction_manager.h"
#include "modules/sales/booking_access.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/sales/sale_manager.h"
#include "modules/stock/barcode_history_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"
#include "modules/stock/stock_movement_manager.h"
#include "modules/tax/tax_managers.h"

namespace varnek::sales {

namespace {

// Managers are tested where they are used, so a booking that never reaches one can run without it.
// The key goes into the message to tell which is missing.
template <typename M>
M& require(M* manager, const char* key) {
    if (!manager) throw InvalidValueError(std::string("The booking needs the manager: ") + key);
    return *manager;
}

// A removal the stock ledger answered false fails the booking.
void require_removed(bool removed, const std::string& what, const std::string& depot) {
    if (!removed) throw InvalidValueError("Stok düşümü yapılamadı: " + what + " (" + depot + ")");
}

// A piece is one stock row of quantity 1.0 with its weight kept in quantity_gr. The unit cost must
// already be in the base currency.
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
    // The definition's price is in its own purchase currency, while the stock row holds a base
    // currency cost.
    return run.currency._convert_to_base_currency(def->real("default_purchase_price"),
                                                  def->text("purchase_currency"));
}

// The manager of a money part's account, or null.
cash::FinancialTransactionManager* find_money_manager(const BookingRun& run, const PaymentPart& part) {
    // Any method but "cash" is looked up among the card accounts, so callers test is_money()
    // first.
    const auto& accounts = part.method == "cash" ? run.managers.cash_managers : run.managers.card_managers;
    if (!accounts) return nullptr;
    const auto it = accounts->find(part.account_id);
    return it == accounts->end() ? nullptr : it->second.get();
}

// The same; a part whose account has none fails the booking.
cash::FinancialTransactionManager& money_manager(const BookingRun& run, const PaymentPart& part) {
    auto* manager = find_money_manager(run, part);
    if (!manager)
        throw NotFoundError("No transaction manager for the " + part.method + " account: " + part.account_id);
    return *manager;
}

// Whether one manager writes the rows of another as that one would: the
// same table layout, and the other's account named in the row itself.
bool writes_alike(const cash::FinancialTransactionManager& writer, const cash::FinancialTransactionManager& other) {
    // The account id matters because the other's rows are told apart by the account_id set in
    // them. A manager without one does not even match itself, so its rows are written one at a
    // time. The last test compares addresses: both must use the very same data manager object.
    return writer.amount_column() == other.amount_column() && writer.person_column() == other.person_column() &&
           writer.related_record_column() == other.related_record_column() && other.account_id() &&
           !other.account_id()->empty() && &writer.data_manager() == &other.data_manager();
}

void trade_in(const BookingRun& run, const PaymentPart& part, db::Cursor& cursor) {
    auto& stock = require(run.managers.stock_manager, "stock_manager");
    const std::string& name = part.account_id;
    // Looked up once for the whole part, so all its pieces get the same cost.
    const double unit_cost = trade_in_unit_cost(run, name);
    // Without pieces the part's quantity is added as a batch. With pieces the quantity is not
    // used: three pieces make three stock rows of 1.0.
    if (part.gold.empty()) {
        stock.add_or_update_stock(name, part.quantity(), unit_cost, part.depot, &cursor);
        return;
    }
    // The history is optional for a trade-in, unlike in buy_line. The intake gathers the entries
    // of all the pieces and is written once after the loop.
    std::optional<stock::BarcodeHistoryManager::Intake> intake;
    if (auto* history = run.managers.barcode_history_manager) intake.emplace(*history, cursor);
    for (const GoldPiece& piece : part.gold) {
        const double grams = piece.grams.or_else(0.0);
        // The part's value already counts this piece, so a piece that
        // cannot be stored must not be passed over.
        if (piece.barcode.empty() || grams <= 0.0)
            throw InvalidValueError("Takas parçası barkod ve gram olmadan alınamaz: " + name);
        stock.add_item(stock_piece(name, grams, piece.barcode, part.depot, unit_cost), &cursor);
        if (intake)
            intake->add(piece.barcode, name, grams, piece.karat, run.ctx.person_name, unit_cost, "POS Takas Tahsilat");
    }
    if (intake) intake->write();
}

void trade_out(const BookingRun& run, const PaymentPart& part, db::Cursor& cursor) {
    auto& stock = require(run.managers.stock_manager, "stock_manager");
    const std::string& name = part.account_id;
    std::vector<std::string> barcodes;
    // One barcode is enough to remove by barcode, and then the part's quantity is not used. If no
    // piece has one, the quantity is drawn from the batch.
    for (const GoldPiece& piece : part.gold)
        if (!piece.barcode.empty()) barcodes.push_back(piece.barcode);
    if (barcodes.empty()) {
        require_removed(stock.remove_stock(name, part.quantity(), part.depot, &cursor), name, part.depot);
        return;
    }
    require_removed(stock.remove_stock_by_barcodes(barcodes, part.depot, &cursor), name, part.depot);
    if (auto* history = run.managers.barcode_history_manager) {
        // The part's unit price is registered for each of its barcodes as it stands, without
        // conversion to the base currency.
        const double price = part.unit_price.or_else(0.0);
        for (const std::string& barcode : barcodes)
            history->register_sell(barcode, run.ctx.person_name, price, "POS Takas Ödeme", &cursor, part.depot,
                                   run.stamp.event_time);
    }
}

void write_product_part(const BookingRun& run, const PaymentPart& part, db::Cursor& cursor) {
    // A part without a product name or with no quantity above 0 moves nothing, even if it lists
    // pieces.
    if (!part.is_stock_trade()) return;
    if (run.ctx.is_sale)
        trade_in(run, part, cursor);
    else
        trade_out(run, part, cursor);
}

// The barcodes of a line that moves single pieces: lines of kind "Product"
// only.
const std::vector<std::string>& piece_barcodes(const BookingRun& run, const CartLine& line) {
    // For other kinds the barcodes on a line are ignored, and the line is handled as a batch by
    // its quantity.
    static const std::vector<std::string> none;
    return run.ctx.kind.is(stock::StockType::PRODUCT) ? line.barcodes : none;
}

// The rows of a sale's lines locked together, when every line draws a
// batch down: a line that removes pieces by barcode could take rows of a
// later line's item first, so then each line reads its own.
stock::LockedStock lock_sold_batches(const BookingRun& run, stock::StockManager& stock, db::Cursor& cursor) {
    std::vector<std::pair<std::string, std::string>> items;
    for (const CartLine& line : run.ctx.lines) {
        // A single line with barcodes gives up the shared locking for the whole booking, by
        // returning an empty set.
        if (!piece_barcodes(run, line).empty()) return {};
        // Lines without a quantity draw nothing, so they need no rows locked.
        if (line.quantity.or_else(0.0) > 0.0) items.emplace_back(line.depot, line.name);
    }
    return stock.lock_stock_rows(items, cursor);
}

void sell_line(const BookingRun& run, stock::StockManager& stock, const CartLine& line, stock::LockedStock& locked,
               db::Cursor& cursor) {
    const double quantity = line.quantity.or_else(0.0);
    const std::vector<std::string>& barcodes = piece_barcodes(run, line);
    if (barcodes.empty()) {
        // The locked rows are handed to one line after another. The removal is also called for a
        // quantity of 0, but its answer counts just when something had to leave.
        const bool removed = stock.remove_stock(line.name, quantity, line.depot, &cursor, &locked);
        if (quantity > 0.0) require_removed(removed, line.name, line.depot);
        return;
    }
    require_removed(stock.remove_stock_by_barcodes(barcodes, line.depot, &cursor), line.name, line.depot);
    // Required here, as a barcoded piece may not be sold without an entry in its history.
    auto& history = require(run.managers.barcode_history_manager, "barcode_history_manager");
    const double line_price = line.unit_price.or_else(0.0);
    for (const std::string& barcode : barcodes) {
        // A piece's own price goes before the line's. With 1000 on the line and 1200 in the detail
        // row of one barcode, that piece is registered at 1200 and a piece without a detail price
        // at 1000.
        const double price = run.ctx.detail_for(barcode).unit_price.or_else(line_price);
        history.register_sell(barcode, run.ctx.person_name, price, "POS Satis", &cursor, line.depot,
                              run.stamp.event_time);
    }
}

std::string first_nonempty(std::initializer_list<std::string> texts) {
    for (const std::string& s : texts)
        if (!s.empty()) return s;
    return {};
}

// Adds a bought line to the stock, as a batch or piece by piece. The barcodes go into generated
// and the new histories into intake, both owned by write_cart_lines, which writes the intake after
// the last line.
void buy_line(const BookingRun& run, stock::StockManager& stock, const CartLine& line, List& generated,
              std::optional<stock::BarcodeHistoryManager::Intake>& intake, db::Cursor& cursor) {
    const double line_price = line.unit_price.or_else(0.0);
    const std::vector<std::string>& barcodes = piece_barcodes(run, line);
    if (barcodes.empty()) {
        // A batch takes its cost from the line alone; detail rows play a part just for barcoded
        // pieces.
        const double unit_cost = run.currency._convert_to_base_currency(line_price, line.currency);
        stock.add_or_update_stock(line.name, line.quantity.or_else(0.0), unit_cost, line.depot, &cursor);
        return;
    }
    auto& history = require(run.managers.barcode_history_manager, "barcode_history_manager");
    // Created at the first barcoded line and shared by the later ones, so the histories of several
    // lines go in with one write.
    if (!intake) intake.emplace(history, cursor);
    for (const std::string& barcode : barcodes) {
        const PieceDetail& detail = run.ctx.detail_for(barcode);
        // The detail row's weight comes first. The line's gram figure stands in for a piece
        // without one, and 0.0 when the line has none either.
        const double grams = detail.grams.or_else(line.quantity_gr.or_else(0.0));
        std::string karat = text::strip(first_nonempty({detail.purity, line.karat}));
        // The product definition is asked last, when neither the detail row nor the line gives a
        // karat. A product without a definition leaves it empty.
        if (karat.empty()) {
            auto def = require(run.managers.product_manager, "product_manager")
                           .find_by_attribute("product_name", line.name);
            if (def) karat = def->text("karat_purity");
        }
        const double price = detail.unit_price.or_else(line_price);
        // Chosen apart from the price: a detail price without a currency is taken to be in the
        // line's currency, and in the display currency if that is empty too.
        const std::string price_currency = first_nonempty({detail.currency, line.currency, run.ctx.display_currency});
        const double unit_cost = run.currency._convert_to_base_currency(price, price_currency);
        stock.add_item(stock_piece(line.name, grams, barcode, line.depot, unit_cost), &cursor);
        generated.push_back(barcode);
        intake->add(barcode, line.name, grams, karat, run.ctx.person_name, unit_cost, "POS Alis");
        // The log gets the price in its own currency, while the stock row and the history get the
        // converted cost.
        calculations::log_islem(run.ctx.kind.text() + "_Purchase", 1.0, price, 0, price);
    }
}

}  // namespace

// Any kind other than PRODUCT and ZIYNET goes to the scrap stock. The result may be null, and
// write_cart_lines names its keys by the same choice of kinds.
stock::StockManager* stock_manager_for_kind(const TransactionManagers& managers, const stock::StockKind& kind) {
    if (kind.is(stock::StockType::PRODUCT)) return managers.stock_manager;
    if (kind.is(stock::StockType::ZIYNET)) return managers.ziynet_stock_manager;
    return managers.scrap_stock_manager;
}

std::string write_history_event(const BookingRun& run, db::Cursor& cursor) {
    const db::Record event = history_event(run.ctx, run.summary, run.stamp);
    require(run.managers.customer_history_manager, "customer_history_manager").add_item(event, &cursor);
    // The id is taken from the record that was handed over, so nothing has to be read back from
    // the database.
    return event.text("id");
}

// Collects the depot and customer lookups first and passes them on together, to have the ids at
// hand for the writes that follow on this cursor.
void resolve_booking_names(const BookingRun& run, stock::DepotManager& depots, db::Cursor& cursor) {
    std::vector<db::NameLookup> lookups;
    for (const std::string& name : booking_depot_names(run.ctx)) lookups.push_back(depots.id_lookup(name));
    // The money rows name the customer; the ledger links it by id.
    if (Value(run.ctx.person_name).truthy()) {
        for (const PaymentPart& part : run.ctx.payment_breakdown) {
            // A part whose account has no manager is passed over here; write_payment_parts is the
            // one that throws for it.
            auto* manager = part.is_money() ? find_money_manager(run, part) : nullptr;
            if (!manager) continue;
            if (auto lookup = manager->person_lookup(run.ctx.person_name)) lookups.push_back(std::move(*lookup));
        }
    }
    db::remember_ids(cursor, lookups);
}

void write_payment_parts(const BookingRun& run, const std::string& history_event_id, db::Cursor& cursor) {
    // Money rows that follow one another go into the ledger with one
    // INSERT; a goods part between them writes them first, so every row is
    // written in the order of its part. Each row names its own account, so
    // the first part's manager writes them all.
    std::vector<db::Record> money_rows;
    cash::FinancialTransactionManager* writer = nullptr;
    // Does nothing when no rows are waiting, so it can be called before any goods part and at the
    // end. Resetting the writer lets the next money part choose a new one.
    auto write_money_rows = [&] {
        if (writer) writer->add_items(money_rows, &cursor);
        money_rows.clear();
        writer = nullptr;
    };
    // With managers that write alike, the parts cash, card, product, cash give one write of two
    // rows, the goods movement, then one write of one row. A part of another method, such as "On
    // Credit", writes nothing here and does not split a run of money rows.
    for (const PaymentPart& part : run.ctx.payment_breakdown) {
        if (part.is_money()) {
            cash::FinancialTransactionManager& manager = money_manager(run, part);
            db::Record row = money_row(run.ctx, run.summary, run.stamp, part, history_event_id, run.currency);
            // Rows of a different layout cannot join the waiting ones, so those are written first
            // and this part's manager starts a new run.
            if (writer && !writes_alike(*writer, manager)) write_money_rows();
            if (!writer) writer = &manager;
            // Set on the row itself because the writer may be the manager of another account.
            if (manager.account_id()) row.set("account_id", *manager.account_id());
            money_rows.push_back(std::move(row));
        } else if (part.method == "product") {
            // Called even for a product part that turns out to move nothing.
            write_money_rows();
            write_product_part(run, part, cursor);
        }
    }
    // Writes the last run; without it, money rows after the last goods part would be lost.
    write_money_rows();
}

// Moves the stock of the lines one by one, then writes the new histories and the movement log.
// Returns the barcodes taken in by a purchase; for a sale the list stays empty.
List write_cart_lines(const BookingRun& run, db::Cursor& cursor) {
    List generated;
    const stock::StockKind& kind = run.ctx.kind;
    const char* stock_key = kind.is(stock::StockType::PRODUCT)  ? "stock_manager"
                            : kind.is(stock::StockType::ZIYNET) ? "ziynet_stock_manager"
                                                                : "scrap_stock_manager";
    // The lines' movements go into the log together, after their stock.
    std::vector<stock::MovementLine> log;
    stock::LockedStock locked;
    // A purchase's new barcode histories go in together after its lines.
    std::optional<stock::BarcodeHistoryManager::Intake> intake;
    // Locking is tried when both managers are there. If one is missing, the first line's require
    // below throws with its key before any stock is touched.
    if (run.ctx.is_sale && run.cart_stock_manager && run.managers.stock_movement_manager)
        locked = lock_sold_batches(run, *run.cart_stock_manager, cursor);
    for (const CartLine& line : run.ctx.lines) {
        auto& stock = require(run.cart_stock_manager, stock_key);
        require(run.managers.stock_movement_manager, "stock_movement_manager");
        const double quantity = line.quantity.or_else(0.0);
        if (run.ctx.is_sale) {
            sell_line(run, stock, line, locked, cursor);
            // The two places in a movement run from source to target: depot then customer for a
            // sale, customer then depot for a purchase.
            log.push_back({kind.text(), line.name, "Satis", quantity, line.depot, run.ctx.person_name, "Satis Fisi",
                           run.user_name});
        } else {
            buy_line(run, stock, line, generated, intake, cursor);
            log.push_back({kind.text(), line.name, "Alis", quantity, run.ctx.person_name, line.depot, "Alis Fisi",
                           run.user_name});
        }
    }
    if (intake) intake->write();
    // A log entry exists only if the loop ran, and the loop has already required the movement
    // manager, so the pointer is not null here.
    if (!log.empty()) run.managers.stock_movement_manager->add_logs(log, &cursor);
    return generated;
}

// Writes the sales row and then the tax application that names it as its source. Meant for sales,
// whose stamp carries the ids that link the two.
void write_sale_records(const BookingRun& run, db::Cursor& cursor) {
    require(run.managers.sale_manager, "sale_manager")
        .add_item(sales_row(run.ctx, run.summary, run.stamp), &cursor);
    auto* taxes = run.managers.tax_application_manager;
    // Needed even for a sale without taxes, since that too stores a tax application built on the
    // fallback snapshot.
    if (!taxes) throw InvalidValueError("tax_application_manager is required for POS sales.");
    const Map snapshot = stored_snapshot(run.ctx, run.summary, run.stamp);
    taxes->add_item(tax_application(run.ctx, run.summary, run.stamp, snapshot), &cursor);
}

}  // namespace varnek::sales
