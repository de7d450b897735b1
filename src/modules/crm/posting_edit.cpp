// Editing a posted line: the old line's effect undone, the old line
// replaced by a new one from the edit dialog's values, the new effect
// booked, all in one transaction.

#include <algorithm>

#include "core/datetime.h"
#include "core/db/data_manager.h"
#include "core/db_adapters/base_db_adapter.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/financial_transaction_manager.h"
#include "modules/cash/money_posting_service.h"
#include "modules/crm/debt_manager.h"
#include "modules/crm/posting_detail.h"
#include "modules/crm/posting_service.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"

namespace varnek::crm {
using namespace posting_detail;
namespace {

// Looks only at the first character, without parsing. That lets edit_goods_undo tell a JSON
// description that does not read from a plain one, which it takes apart in another way.
bool is_json_text(const Value& description) {
    const std::string text = trimmed(normalize_text(description));
    return !text.empty() && text.front() == '{';
}

// A goods line written by an earlier edit: "DÜZENLENDİ (GİRİŞ)" or
// "DÜZENLENDİ (ÇIKIŞ)".
bool is_edited_goods_line(const std::string& type_text) {
    return contains(type_text, "DÜZENLENDİ (") && (contains(type_text, "GİRİŞ") || contains(type_text, "ÇIKIŞ"));
}

// The edited day at midnight, or the present moment when the text is no
// "%d.%m.%Y" date.
DateTime edited_moment(const Value& date) {
    const std::string text = date.is_null() ? std::string() : trimmed(date.to_text());
    // A day that reads loses its time of day, so lines edited to the same date share one moment.
    if (const auto day = parse_with_format(text, "%d.%m.%Y")) return DateTime::at_midnight(day->date);
    return DateTime::now();
}

}  // namespace

bool posting_detail::has_definition(stock::ProductDefinitionManager* defs, const std::string& name) {
    // An absent manager or an empty name is answered without a query.
    if (!defs || name.empty()) return false;
    try {
        return defs->find_by_attribute("product_name", name).has_value();
    } catch (const std::exception&) {
        // A list that cannot be read counts as holding no such definition.
        return false;
    }
}

// Decides which stock a line's goods belong to, from the surest sign to the weakest: the mode in a
// readable description, then words in the type text, then the product's definition. A mode with
// neither word, such as "ProductOut", does not settle it but falls through to the type text. What
// nothing claims is "Product".
std::string PostingService::kind_of_line(const db::Record& line, const std::string& type_text) const {
    if (const auto d = read_description(line.get("description"))) {
        const std::string mode = normalize_text(d->get("mode"));
        if (contains(mode, "Ziynet")) return "Ziynet";
        if (contains(mode, "Scrap")) return "Scrap";
    }
    if (contains(type_text, "HURDA") || contains(type_text, "SCRAP")) return "Scrap";
    if (contains(type_text, "ZİYNET") || contains(type_text, "ZIYNET")) return "Ziynet";
    // An edited goods line keeps no kind in its type: its product's
    // definition tells.
    if (is_edited_goods_line(type_text)) {
        const std::string product = trimmed(line.text("currency"));
        // Scrap definitions are asked first, so a name held in both lists counts as scrap.
        for (const auto& [kind, defs] : {std::pair{"Scrap", books_.scrap_definitions},
                                         std::pair{"Ziynet", books_.ziynet_definitions}})
            if (has_definition(defs, product)) return kind;
    }
    return "Product";
}

// Works out what must be given back or taken out again to cancel the line's goods, without
// touching any stock. An empty optional means that there are no goods to undo, and edit_line then
// goes on with the rest of the edit.
std::optional<PostingService::GoodsUndo> PostingService::edit_goods_undo(const db::Record& line,
                                                                         const std::string& type_text) const {
    GoodsUndo undo;
    undo.kind = kind_of_line(line, type_text);
    if (is_json_text(line.get("description"))) {
        const auto d = read_description(line.get("description"));
        // A description that opens like JSON but does not read ends here, so the plain-text branch
        // never takes a piece of broken JSON for a depot.
        if (!d) return std::nullopt;
        undo.product = trimmed(normalize_text(d->get("main_product")));
        // The maps of transfers and exchanges have no main_product, so those lines leave here
        // without an undo.
        if (undo.product.empty()) return std::nullopt;
        undo.quantity = safe_to_float(d->get("main_qty"), 0.0);
        undo.preferred_depot = normalize_text(d->get("main_depot"));
        const std::string mode = normalize_text(d->get("mode"));
        // A counter sale's line says "Sale" or "Purchase": its goods are
        // given back too, or the new effect would be booked on top of them.
        undo.is_out = contains(mode, "Out") || contains(mode, "Sale");
        // A mode that names no direction gives no undo, since guessing could double the effect
        // instead of cancelling it. "Out" and "Sale" are tested first and win over the words for
        // incoming goods.
        if (!undo.is_out && !contains(mode, "In") && !contains(mode, "Purchase")) return std::nullopt;
        // Only a JSON description names single pieces; the plain-text branch leaves the list as it
        // was.
        undo.pieces = named_pieces(*d);
    } else if (contains(type_text, "URUN") || contains(type_text, "ÜRÜN") || contains(type_text, "ALTIN") ||
               is_edited_goods_line(type_text)) {
        undo.product = trimmed(line.text("currency"));
        // edit_line writes the quantity on one side and 0 on the other, so the sum gives it back
        // whichever side holds it: debt 5 and credit 0 give 5.
        undo.quantity = safe_to_float(line.get("debt_original"), 0.0) + safe_to_float(line.get("credit_original"), 0.0);
        const std::string desc = line.text("description");
        // Reverses the "depot - text" form that edit_line writes: "Kasa - iade" gives "Kasa". Text
        // without the separator names no depot and falls back to "Merkez".
        const auto dash = desc.find(" - ");
        undo.preferred_depot = dash == std::string::npos ? "Merkez" : trimmed(desc.substr(0, dash));
        if (contains(type_text, "GIRIS") || contains(type_text, "GİRİŞ") || contains(type_text, "ALIŞ")) {
            undo.is_out = false;
        } else if (contains(type_text, "CIKIS") || contains(type_text, "ÇIKIŞ") || contains(type_text, "SATIŞ")) {
            undo.is_out = true;
        } else {
            // The type text says goods but gives no direction, so nothing can be undone with
            // certainty.
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    // Holds for both branches, so a returned undo always has a product and a quantity above zero.
    if (undo.product.empty() || undo.quantity <= 0) return std::nullopt;
    return undo;
}

// Finds the account behind the line's money row, as its kind and id. The result is empty when the
// line has no related id, when that id is no live money row of this profile, and when the account
// is in neither of the user's lists, so an empty result does not prove that no money was booked.
std::optional<std::pair<std::string, std::string>> PostingService::line_account(const db::Record& line) const {
    const std::string related = trimmed(line.text("related_id"));
    if (related.empty()) return std::nullopt;
    const auto row = books_.data.db().fetch_one(
        "SELECT account_id FROM financial_transactions WHERE id = %s AND profile_id = %s AND is_deleted = 0",
        {related, books_.data.profile_id()});
    if (!row) return std::nullopt;
    const std::string account = row->get("account_id").to_text();
    for (const auto& [kind, ids] : {std::pair{"cash", &user_.cash_accounts}, std::pair{"card", &user_.card_accounts}})
        if (std::find(ids->begin(), ids->end(), account) != ids->end()) return std::pair{std::string(kind), account};
    return std::nullopt;
}

// Runs in two stages: the new line is built and checked in full first, then one transaction undoes
// the old effect, deletes the old line and books the new one. With affect false only the line
// itself is replaced, and stock, money and debts stay as they are. Returns the new line's id; the
// old id is gone after the edit.
std::string PostingService::edit_line(const db::Record& line, const Map& edited, bool affect) {
    const std::string type_text = type_test_text(line.get("event_type"));
    const std::string person = line.text("person_full_name");
    // The direction comes from the old line, not from the dialog: a line with a credit above zero
    // stays incoming, whatever amount or kind replaces it.
    const bool incoming = safe_to_float(line.get("credit_original"), 0.0) > 0;
    const DateTime moment = edited_moment(edited.get("date"));
    const std::string desc = trimmed(normalize_text(edited.get("description")));
    const std::string type = normalize_text(edited.get("type"));

    // The new line and what it books, checked before anything is written.
    Map fields{{"person_full_name", person}, {"event_date", moment.iso()}, {"transaction_amount", 0.0}};
    double amount = 0;
    std::string currency, account_kind, account_id, depot, product;
    if (type == "Cash") {
        // A cash line stores the typed text as its whole description, so text opening with "{"
        // would later be read as a posting's map.
        if (auto refusal = plain_description_refusal(desc)) throw InvalidValueError(*refusal);
        amount = safe_to_float(edited.get("amount"), 0.0);
        if (amount <= 0) throw InvalidValueError(CASH_AMOUNT_NOT_POSITIVE);
        currency = trimmed(normalize_text(edited.get("currency")));
        if (currency.empty()) currency = "TRY";
        const Value& account = edited.get("account_data");
        // The account comes as a pair of kind and id. Anything shorter leaves the id empty, and
        // the cash line is then written without a money row.
        if (account.is_list() && account.as_list().size() >= 2) {
            account_kind = account.as_list()[0].to_text();
            account_id = account.as_list()[1].to_text();
        }
        fields.set("event_type", "DÜZENLENDİ (NAKİT)");
        fields.set("currency", currency);
        fields.set("description", desc);
    } else if (type == "Product") {
        amount = safe_to_float(edited.get("quantity"), 0.0);
        if (amount <= 0) throw InvalidValueError(EDIT_QUANTITY_NOT_POSITIVE);
        product = trimmed(normalize_text(edited.get("product")));
        if (product.empty()) throw InvalidValueError(EDIT_NO_PRODUCT);
        depot = trimmed(normalize_text(edited.get("depot")));
        fields.set("event_type", std::string("DÜZENLENDİ (") + (incoming ? "GİRİŞ" : "ÇIKIŞ") + ")");
        fields.set("currency", product);
        // The depot goes in front because edit_goods_undo reads it from there when this line is
        // edited again.
        fields.set("description", depot + " - " + desc);
    } else {
        throw InvalidValueError("Bilinmeyen düzenleme türü: " + type);
    }
    // The amount goes on one side only: 250 on an incoming line gives credit 250 and debt 0, on an
    // outgoing one credit 0 and debt 250.
    fields.set("credit_original", incoming ? amount : 0.0);
    fields.set("debt_original", incoming ? 0.0 : amount);
    // Runs on the finished fields, so the depot put before a product's description counts towards
    // the length limit.
    check_columns(fields.get("currency").to_text(), fields.get("description").to_text());

    std::shared_ptr<cash::FinancialTransactionManager> ledger;
    // The account is resolved ahead of the transaction, so an unknown or forbidden one stops the
    // edit before any write. A kind other than "cash" is looked up among the card accounts. A
    // product edit never sets an account id and skips this block.
    if (affect && !account_id.empty()) {
        const cash::AccountLedgers& ledgers = account_kind == "cash" ? books_.cash_ledgers : books_.card_ledgers;
        if (auto it = ledgers.find(account_id); it != ledgers.end()) ledger = it->second;
        if (!ledger) throw InvalidValueError(ACCOUNT_NOT_FOUND);
        const auto& usable = account_kind == "cash" ? user_.cash_accounts : user_.card_accounts;
        if (std::find(usable.begin(), usable.end(), account_id) == usable.end())
            throw PermissionError(cash::ACCOUNT_NOT_PERMITTED);
    }
    // Taken from the old line, since the dialog's values carry no kind: the new product is booked
    // in the same kind of stock as the one it replaces.
    const std::string kind = kind_of_line(line, type_text);

    std::string new_id;
    // The writes share this cursor, so an exception from any step, such as a forbidden account in
    // delete_edited_related, abandons the whole edit and not just its last part.
    books_.data.db().transaction_scope([&](db::Cursor& cursor) {
        if (affect) {
            // The old goods are undone before the new ones are booked, so an outgoing line changed
            // from 5 to 7 pieces needs only 2 more in the depot, not 7 on top of the 5 already
            // taken.
            if (const auto undo = edit_goods_undo(line, type_text)) undo_goods(*undo, cursor);
            const std::string related = trimmed(line.text("related_id"));
            if (!related.empty()) delete_edited_related(related, cursor);
        }
        books_.history.delete_item(line.text("id"), &cursor);

        Value related;
        // The ledger is set only when the edit affects the books and an account was chosen;
        // otherwise related stays null and the new line points to no money row.
        if (type == "Cash" && ledger) {
            db::Record row = db::records::FinancialTransaction().make(
                {{"transaction_date", moment.date.format("%Y-%m-%d")},
                 {"transaction_type", incoming ? "Income" : "Expense"},
                 {"original_amount", amount},
                 {"currency", currency},
                 {"base_amount", books_.currency._convert_to_base_currency(amount, currency)},
                 {"description", person + " - " + desc}});
            ledger->add_item(row, &cursor);
            // The line keeps the money row's id, by which line_account and a later edit find that
            // row again.
            related = row.get("id");
        } else if (type == "Product" && affect) {
            // The depot is checked on the transaction's own cursor before stock moves in either
            // direction.
            check_depot(depot, cursor);
            stock::StockManager& stock = stock_of_kind(kind);
            // Incoming goods need a cost to enter stock with, taken from the product's definition;
            // outgoing goods need only product, quantity and depot.
            if (incoming) {
                stock.add_or_update_stock(product, amount, definition_cost(kind, product), depot, &cursor);
            } else {
                stock.remove_stock(product, amount, depot, &cursor);
            }
        }
        fields.set("related_id", related);
        db::Record event = db::records::CustomerHistoryEvent().make(fields);
        books_.history.add_item(event, &cursor);
        new_id = event.text("id");
    });
    return new_id;
}

// Removes what the old line's related id points to. The id may belong to a money row or to a debt,
// so both places are tried: a money row must be deleted or the edit fails, while an id without one
// goes straight on to the debts.
void PostingService::delete_edited_related(const std::string& related_id, db::Cursor& cursor) {
    // The money row goes from the ledger of its own account, which must be
    // one the user may use.
    cursor.execute(
        "SELECT account_id FROM financial_transactions WHERE id = %s AND profile_id = %s AND is_deleted = 0",
        {related_id, books_.data.profile_id()});
    const auto row = cursor.fetchone();
    if (row) {
        const std::string account = row->get("account_id").to_text();
        bool deleted = false;
        // Cash accounts are tried before card accounts, and a ledger is used only if the user's
        // own list names the account. An account that is listed but has no ledger leaves deleted
        // false.
        for (const auto& [ids, ledgers] : {std::pair{&user_.cash_accounts, &books_.cash_ledgers},
                                           std::pair{&user_.card_accounts, &books_.card_ledgers}}) {
            if (std::find(ids->begin(), ids->end(), account) == ids->end()) continue;
            if (auto it = ledgers->find(account); it != ledgers->end() && it->second)
                deleted = it->second->delete_item(related_id, &cursor);
            if (deleted) break;
        }
        // A live money row that could not be removed stops the edit here; going on would leave the
        // old amount in the ledger beside the new one.
        if (!deleted) throw PermissionError(cash::ACCOUNT_NOT_PERMITTED);
    }
    // Reached with or without a money row, on the same cursor, so a debt under this id goes in the
    // same transaction.
    books_.debts.delete_item(related_id, &cursor);
}

}  // namespace varnek::crm
