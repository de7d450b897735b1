/*
 * Books debts between the shop and a person, and settles them. Adding a debt works out its values
 * and makes its early checks first, then writes the cash or stock movement, the debt and the
 * person's history line. Settling goes through the parts of a payment, books each as money or
 * goods, and spreads their sum in base currency over the person's open money debts, oldest first.
 * Each operation writes inside one transaction_scope with one cursor, and a failed step throws out
 * of it, so new writes must take the same cursor.
 */
#include "modules/crm/account_tab_debts.h"

#include <QString>
#include <algorithm>

#include "core/config/constants.h"
#include "core/config/formats.h"
#include "core/datetime.h"
#include "core/db/data_manager.h"
#include "core/db/records.h"
#include "core/db_adapters/base_db_adapter.h"
#include "core/number_text.h"
#include "modules/cash/account_managers.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/financial_transaction_manager.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/crm/debt_manager.h"
#include "modules/crm/debt_views.h"
#include "modules/crm/ledger_description.h"
#include "modules/stock/barcode_history_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"

namespace varnek::crm {
namespace {

// A debt counts as paid when at most this much of its total is missing: with a total of 100, a
// paid sum of 99.995 closes it and 99.98 does not.
constexpr double kPaidWithin = 0.01;
// A remainder this small ends the spreading, so rounding dust of 0.0005 is not booked on the next
// debt.
constexpr double kNothingLeft = 0.001;

// Null becomes empty text, so callers need only test for empty; numbers come back in their text
// form.
std::string text_of(const Map& m, std::string_view key) {
    const Value& v = m.get(key);
    return v.is_null() ? std::string() : v.to_text();
}

// Goes through QString to strip Unicode white space at both ends; a barcode of blanks alone ends
// up empty and counts as missing.
std::string trimmed(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }

// Gives null for an unknown id, which each caller turns into its own error. The shared pointer
// keeps the ledger alive even if the map is emptied meanwhile.
std::shared_ptr<cash::FinancialTransactionManager> ledger_of(const cash::AccountLedgers& ledgers, const std::string& id) {
    const auto it = ledgers.find(id);
    return it == ledgers.end() ? nullptr : it->second;
}

// The base purchase price of a gold product, 0 without a definition.
double purchase_price(const AccountTabBooks& books, const std::string& product) {
    const auto definition = books.products.find_by_attribute("product_name", product);
    if (!definition) return 0.0;
    // The price is kept in the definition's own purchase currency, so it is converted before
    // anyone multiplies it by a quantity. An unreadable price counts as 0.
    return books.currency._convert_to_base_currency(safe_to_float(definition->get("default_purchase_price"), 0.0),
                                                     text_of(definition->fields(), "purchase_currency"));
}

// The chosen day at the current time of day; now when it does not read.
DateTime event_moment(const std::string& day) {
    // The clock is read once, so day and time come from the same instant. "05.03.2024" chosen at
    // 14:30:10 gives 5 March 2024, 14:30:10.
    const DateTime now = DateTime::now();
    const auto parsed = parse_with_format(day, "%d.%m.%Y");
    if (!parsed) return DateTime::from_parts(now.date.year, now.date.month, now.date.day, now.hour, now.minute,
                                             now.second)
                           .value_or(now);
    return DateTime::from_parts(parsed->date.year, parsed->date.month, parsed->date.day, now.hour, now.minute,
                                now.second)
        .value_or(now);
}

}  // namespace

// Handles both directions: "Receivable" means that money or goods leave the shop, and any other
// record type is booked as coming in. Reading, conversion and the first refusals happen before the
// scope opens; the balance check waits until the account is locked inside it.
AddedDebtRecord add_account_tab_debt(const AccountTabBooks& books, const NewDebtRecord& request) {
    const Map& entry = request.entry;
    const bool receivable = request.record_type == "Receivable";
    const std::string person = request.person;
    const std::string description = text_of(entry, "description");
    // Only the history line uses this moment. The debt and the cash movement keep the date text as
    // entered, even when it does not read as a date.
    const DateTime moment = event_moment(text_of(entry, "transaction_date"));

    AddedDebtRecord added;
    Map record{{"record_type", request.record_type},
               {"person_full_name", person},
               {"transaction_date", text_of(entry, "transaction_date")},
               {"description", description},
               {"due_date", text_of(entry, "due_date")}};
    Map line{{"person_full_name", person},
             {"event_date", moment.iso()},
             {"event_type", request.event_type},
             {"description", description.empty() ? request.record_type + " kaydı oluşturuldu." : description}};
    // Only the exact text "Cash" takes the money path; every other type, an empty one included, is
    // handled as goods.
    const bool cash = text_of(entry, "debt_type") == "Cash";

    // Declared outside the branches because the transaction below reads them. A null ledger there
    // means that no money moves.
    std::shared_ptr<cash::FinancialTransactionManager> ledger;
    std::string account_name;
    double amount = 0.0;
    std::string currency;
    std::string product;
    double quantity = 0.0;
    std::string depot;
    double unit_price = 0.0;
    if (cash) {
        amount = safe_to_float(entry.get("amount"), 0.0);
        currency = text_of(entry, "currency");
        const double base = books.currency._convert_to_base_currency(amount, currency);
        // Both the entry and the caller's switch must agree to move cash. Otherwise the debt is
        // recorded without a ledger entry and without looking up an account.
        added.cash_effect = entry.get("affect_cash").truthy() && request.cash_switch;
        if (added.cash_effect) {
            // Any source type other than "cash" is looked up among the card accounts.
            const bool cash_box = text_of(entry, "source_type") == "cash";
            const std::string source = text_of(entry, "source_id");
            ledger = ledger_of(cash_box ? books.cash_ledgers : books.card_ledgers, source);
            if (!ledger) throw AccountTabRefused("Hata", "Seçilen kasa/hesap bulunamadı.");
            const auto account = cash_box ? books.cash_accounts.find_by_id(source) : books.card_accounts.find_by_id(source);
            // The name serves only the refusal text for a low balance.
            account_name = account ? account->text("name") : "Unknown";
        }
        record.set("debt_type", "Cash");
        record.set("original_amount", amount);
        record.set("currency", currency);
        record.set("total_amount_base", base);
        record.set("product_quantity", 0.0);
        // Lending 100 puts 100 in the debt column and 0 in the credit column; borrowing 100 does
        // the reverse.
        line.set("debt_original", receivable ? amount : 0.0);
        line.set("credit_original", receivable ? 0.0 : amount);
        line.set("currency", currency);
    } else {
        product = text_of(entry, "product_type");
        quantity = safe_to_float(entry.get("quantity"), 0.0);
        depot = text_of(entry, "depot_name");
        unit_price = purchase_price(books, product);
        record.set("debt_type", text_of(entry, "debt_type").empty() ? "Product" : text_of(entry, "debt_type"));
        // A goods debt has no original money amount: its size is in product_quantity, and only the
        // base total carries a value.
        record.set("original_amount", 0.0);
        record.set("currency", config::BASE_CURRENCY);
        // 5 units at a base price of 200 make a total of 1000. A product without a definition has
        // price 0, so its total is 0 while the quantity is still kept.
        record.set("total_amount_base", quantity * unit_price);
        record.set("product_type", product);
        record.set("product_quantity", quantity);
        line.set("debt_original", 0.0);
        line.set("credit_original", 0.0);
        // The history line names the product in the currency field, with both amounts left at 0.
        line.set("currency", product);
        // The depot's stock is told before anything is written; the
        // removal checks it again under its locks.
        if (receivable && entry.get("affect_stock").truthy()) {
            // No stock entry for this product and depot counts as 0 available. A quantity equal to
            // the stock passes: with 3 held, 3 is accepted and 4 refused.
            const auto held = books.stock.get_stock_by_type_and_depot(product, depot);
            const double available = held ? safe_to_float(held->get("quantity"), 0.0) : 0.0;
            if (available < quantity)
                throw AccountTabRefused("Uyarı", "Yetersiz Stok! '" + depot + "' deposunda " +
                                                     number::repr_float(available) + " var.");
        }
    }

    // The record is made before the scope because the cash movement and the history line both need
    // its id as their link.
    db::Record debt = db::records::DebtRecord().make(record);
    added.debt_id = debt.text("id");
    line.set("related_id", added.debt_id);
    books.data.db().transaction_scope([&](db::Cursor& cursor) {
        if (ledger) {
            if (receivable) {
                // The account is locked so the balance read is the one the
                // expense is written against.
                cursor.execute("SELECT id FROM financial_accounts WHERE id = %s FOR UPDATE",
                               {*ledger->account_id()});
                // The rows are not used; the query is run for its lock.
                cursor.fetchall();
                // The balance is compared in the debt's own currency, not in base currency, and
                // read through the same cursor. Spending the whole balance is allowed. A refusal
                // here comes before the scope's first write.
                if (ledger->calculate_balance(&cursor).get(currency) < amount)
                    throw AccountTabRefused("Uyarı",
                                            "'" + account_name + "' - Yetersiz Bakiye! Kasa işlemi yapılamadı.");
            }
            std::string movement_text =
                person + (receivable ? " kişisine borç verildi." : " kişisinden borç alındı.");
            if (!description.empty()) movement_text += " (" + description + ")";
            // The base amount is read back from the debt, so the movement and the debt carry the
            // same converted figure.
            ledger->add_item(db::records::FinancialTransaction().make({
                                 {"transaction_date", text_of(entry, "transaction_date")},
                                 {"transaction_type", receivable ? "Expense" : "Income"},
                                 {"original_amount", amount},
                                 {"currency", currency},
                                 {"base_amount", debt.get("total_amount_base")},
                                 {"description", movement_text},
                                 {"person_full_name", person},
                                 {"related_id", added.debt_id},
                             }),
                             &cursor);
        }
        if (!cash && entry.get("affect_stock").truthy()) {
            if (receivable) {
                // A false result has to become an exception, or the debt would be recorded for
                // goods that never left the stock.
                if (!books.stock.remove_stock(product, quantity, depot, &cursor))
                    throw VarnekError("Stok düşülemedi: " + product);
            } else {
                // Borrowed goods enter the depot at the product's base purchase price, the same
                // price that valued the debt.
                books.stock.add_or_update_stock(product, quantity, unit_price, depot, &cursor);
            }
        }
        books.debts.add_item(debt, &cursor);
        // "N/A" stands for no person, so the debt is kept but gets no history line.
        if (person != "N/A") books.history.add_item(db::records::CustomerHistoryEvent().make(line), &cursor);
    });
    return added;
}

// Works in two passes inside one scope: the first books each part and adds up its base value, the
// second pays open debts from that sum. "Receivable" makes it a collection, in which money or
// goods come in; any other type is a payment going out.
BreakdownSettled settle_account_tab_breakdown(const AccountTabBooks& books, const BreakdownSettlement& request) {
    const bool collection = request.record_type == "Receivable";
    // Day and moment are taken once, so that the rows written here agree even if midnight passes.
    const std::string today = Date::today().format("%d.%m.%Y");
    const std::string moment = DateTime::now().iso();
    const std::string word = collection ? "Tahsilat" : "Ödeme";
    BreakdownSettled settled;
    books.data.db().transaction_scope([&](db::Cursor& cursor) {
        double total = 0.0;
        for (const Value& element : request.breakdown) {
            // Elements that are no map or name another method are skipped: they book nothing and
            // add nothing to the total.
            if (!element.is_map()) continue;
            const Map& part = element.as_map();
            const std::string method = text_of(part, "method_type");
            if (method != "cash" && method != "card" && method != "product") continue;
            const double amount = safe_to_float(part.get("amount"), 0.0);
            // The dialog's currency fills in only for a missing key; a currency that is present
            // but empty stays empty.
            const std::string currency = part.contains("currency") ? text_of(part, "currency") : request.dialog_currency;
            // For goods `amount` is a quantity, so the money value comes from total_val when that
            // key is present, and from `amount` only without it.
            const double value = part.contains("total_val") ? safe_to_float(part.get("total_val"), 0.0) : amount;
            const double converted = books.currency._convert_to_base_currency(value, currency);
            // What counts towards the debts is amount_base when given, else the converted value.
            // At a rate of 30, a part of 100 counts as 3000, but as 2950 if amount_base says 2950.
            const double counted =
                part.contains("amount_base") ? safe_to_float(part.get("amount_base"), converted) : converted;

            Map line{{"person_full_name", request.person},
                     {"event_date", moment},
                     {"credit_original", collection ? value : 0.0},
                     {"debt_original", collection ? 0.0 : value},
                     {"currency", currency}};
            if (method == "cash" || method == "card") {
                // With the cash switch off nothing moves, so nothing settles.
                if (!request.cash_switch) continue;
                const auto ledger = ledger_of(method == "cash" ? books.cash_ledgers : books.card_ledgers,
                                              text_of(part, "account_id"));
                if (!ledger) throw VarnekError("Hesap yöneticisi bulunamadı: " + text_of(part, "account_name"));
                // Not the same key as amount_base above: base_amount goes into the ledger
                // movement, amount_base into the sum that settles debts.
                const double base = part.contains("base_amount") ? safe_to_float(part.get("base_amount"), converted)
                                                                 : converted;
                const std::string text = request.person + " - " + word + " (" + text_of(part, "account_name") + ")";
                db::Record movement = db::records::FinancialTransaction().make({
                    {"transaction_date", today},
                    {"transaction_type", collection ? "Income" : "Expense"},
                    {"original_amount", value},
                    {"currency", currency},
                    {"base_amount", base},
                    {"description", text},
                    {"person_full_name", request.person},
                });
                ledger->add_item(movement, &cursor);
                settled.did_cash_transaction = true;
                line.set("event_type", word);
                line.set("description", text);
                // The history line links to the ledger movement here, whereas a newly added debt
                // is linked by its own id.
                line.set("related_id", movement.get("id"));
            } else {
                // For a goods part, account_id holds the product's name rather than an account.
                const std::string product = text_of(part, "account_id");
                const std::string depot = part.contains("depot_name") ? text_of(part, "depot_name") : "Merkez";
                const Value& details = part.get("gold_details");
                // Details that are no list count as no pieces, and the part is then booked by its
                // quantity alone.
                const List pieces = details.is_list() ? details.as_list() : List{};
                const double unit_cost = purchase_price(books, product);
                double grams = 0.0;
                std::vector<std::string> barcodes;
                for (const Value& p : pieces) {
                    // An element that is no map turns into an empty piece, which a collection
                    // refuses below for its missing barcode.
                    const Map piece = p.is_map() ? p.as_map() : Map{};
                    const double gram = safe_to_float(piece.get("gram"), 0.0);
                    grams += gram;
                    const std::string barcode = trimmed(text_of(piece, "barcode"));
                    if (collection) {
                        // A piece taken in without its code or weight could
                        // never be sold or told apart again.
                        if (barcode.empty() || gram <= 0)
                            throw AccountTabRefused("Hata", PIECE_NEEDS_BARCODE_AND_GRAM + product);
                        // Each piece becomes a stock row of its own with quantity 1, its weight in
                        // quantity_gr and its barcode, so it can later be removed by that code.
                        books.stock.add_item(db::records::StockItem().make({{"item_type", product},
                                                                            {"quantity", 1.0},
                                                                            {"quantity_gr", gram},
                                                                            {"unique_barcode", barcode},
                                                                            {"depot_name", depot},
                                                                            {"purchase_price_base", unit_cost}}),
                                             &cursor);
                        books.barcode_history.register_buy(barcode, product, gram, trimmed(text_of(piece, "karat")),
                                                           request.person, unit_cost, "Cari Tahsilat (Takas)",
                                                           &cursor);
                    } else if (!barcode.empty()) {
                        // Gathered first and removed in one call after the loop. A piece without a
                        // barcode adds only its weight to the history text.
                        barcodes.push_back(barcode);
                    }
                }
                // Pieces taken in were already stocked one by one in the loop; adding `amount` as
                // well would count them twice.
                if (collection && pieces.empty()) {
                    books.stock.add_or_update_stock(product, amount, unit_cost, depot, &cursor);
                } else if (!collection) {
                    // With at least one barcode the stock leaves by code, and `amount` is not
                    // deducted on top. Without any, `amount` is taken from the depot as a plain
                    // quantity.
                    if (!barcodes.empty()) {
                        if (!books.stock.remove_stock_by_barcodes(barcodes, depot, &cursor))
                            throw VarnekError("Barkodlu stok düşülemedi: " + product);
                        // One unit price applies to every barcode of the part in the barcode
                        // history.
                        const double price = safe_to_float(part.get("unit_price"), 0.0);
                        for (const std::string& barcode : barcodes)
                            books.barcode_history.register_sell(barcode, request.person, price, "Cari Ödeme (Takas)",
                                                                &cursor, depot, moment);
                    } else if (!books.stock.remove_stock(product, amount, depot, &cursor)) {
                        throw VarnekError("Stok düşülemedi: " + product);
                    }
                }
                std::string text = text_of(part, "amount") + " " + product + " (" + depot + ") karşılığı işlem.";
                if (!pieces.empty()) text += " " + config::format_number(grams, 3) + " gr.";
                line.set("event_type", word + " (Ürünle)");
                line.set("description", text);
            }
            books.history.add_item(db::records::CustomerHistoryEvent().make(line), &cursor);
            // Reached only by parts that were booked, so a part skipped earlier settles nothing.
            total += counted;
        }
        settled.total = total;

        // The lock keeps others from changing these debts between reading the paid sums and
        // writing the new ones.
        cursor.execute(
            "SELECT * FROM debt_records WHERE profile_id = %s AND person_full_name = %s AND record_type = %s "
            "AND is_paid = 0 AND is_deleted = 0 FOR UPDATE",
            {books.debts.profile_id(), request.person, collection ? "Receivable" : "Payable"});
        std::vector<db::Record> open;
        for (const Row& row : cursor.fetchall()) {
            auto debt = books.debts._map_sql_to_dataclass(row);
            // The name is compared again exactly, because a database may match text more loosely,
            // for instance by ignoring case.
            if (!debt || debt->text("person_full_name") != request.person) continue;
            // Only money debts in the dialog's currency are settled by money.
            if (!is_money_debt(*debt) || debt->text("currency") != request.dialog_currency) continue;
            open.push_back(std::move(*debt));
        }
        // With a total of 150 and open debts of 100 and 80, the first gets 100 and closes, the
        // second gets 50 and keeps 30 open. Anything beyond the open debts is written to no debt,
        // though settled.total still includes it.
        double remaining = total;
        for (const db::Record& debt : debts_oldest_first(std::move(open))) {
            if (remaining <= kNothingLeft) break;
            const double share = std::min(remaining, open_amount(debt));
            // A debt with nothing open is passed over without ending the loop, so later ones still
            // get their share.
            if (share <= 0) continue;
            const double paid = safe_to_float(debt.get("paid_amount_base"), 0.0) + share;
            remaining -= share;
            const bool closed = paid >= safe_to_float(debt.get("total_amount_base"), 0.0) - kPaidWithin;
            // The paid sum is cumulative, the earlier payments plus this share. The payment date
            // becomes today only when the debt closes; a part payment leaves it as it was.
            const Map changes{{"paid_amount_base", paid},
                              {"is_paid", closed},
                              {"payment_date", closed ? Value(today) : debt.get("payment_date")}};
            const std::string id = debt.text("id");
            if (!books.debts.update_item(id, changes, &cursor)) throw DatabaseError("Borç kaydı güncellenemedi: " + id);
            settled.changed.push_back(id);
        }
    });
    return settled;
}

}  // namespace varnek::crm
