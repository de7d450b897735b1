/*
 * Turns a deal entered for a person into database rows: a history line on the person's account
 * and, as the deal asks, goods movements, a debt record and money rows. process_excel_data checks
 * the mode, opens a transaction and hands its cursor to the transfer, exchange, stock or cash
 * method, which writes linked rows before the history line that carries their id. reverse_line
 * works the other way, reading a stored line to undo its goods and delete its linked rows.
 * post_pay_now opens its own transaction for deals settled at once, which leave no debt. Passing
 * one cursor down keeps a deal's writes in one transaction.
 */
#include "modules/crm/posting_service.h"

#include <QString>
#include <algorithm>

#include "core/config/constants.h"
#include "core/datetime.h"
#include "core/db/data_manager.h"
#include "core/db/change_capture.h"
#include "core/db/records.h"
#include "core/db_adapters/base_db_adapter.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/financial_transaction_manager.h"
#include "modules/cash/money_posting_service.h"
#include "core/number_text.h"
#include "modules/crm/crm_log.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/crm/debt_manager.h"
#include "modules/crm/ledger_description.h"
#include "modules/crm/person_manager.h"
#include "modules/crm/posting_detail.h"
#include "modules/crm/statement_texts.h"
#include "modules/stock/barcode_history_manager.h"
#include "modules/stock/depot_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"
#include "modules/stock/stock_movement_manager.h"
#include "modules/tax/tax_engine.h"
#include "modules/tax/tax_managers.h"

namespace varnek::crm {
using namespace posting_detail;
namespace {

// A missing or non-list value reads as an empty list. The result refers into data or to the static
// list, so it must not be kept longer than data.
const List& list_of(const Map& data, const char* key) {
    static const List empty;
    const Value& v = data.get(key);
    return v.is_list() ? v.as_list() : empty;
}

// Absent means yes: a caller has to send an explicit false value to switch off the stock or cash
// effect of a deal.
bool flag_of(const Map& data, const char* key) {
    const Value& v = data.get(key);
    return v.is_null() ? true : v.truthy();
}

}  // namespace

// Gives one moment in three forms: the date text as entered, a full ISO stamp for history lines
// and a plain date for records. The time of day comes from the clock, so a deal dated two days
// back and entered at 14:20:31 is stamped with that day and 14:20:31, which keeps lines of one day
// in order of entry.
PostingTime posting_time(const Value& date) {
    const DateTime now = DateTime::now();
    std::string text = date.is_null() ? std::string() : trimmed(date.to_text());
    if (text.empty()) text = now.date.format("%d.%m.%Y");
    DateTime moment = now;
    moment.microsecond = 0;
    if (const auto day = parse_with_format(text, "%d.%m.%Y")) {
        moment.date = day->date;
    } else {
        // Text that does not parse is not refused. The stamp becomes the current moment,
        // microseconds included, while the unread text is still returned as the first field.
        moment = now;
    }
    return {text, moment.iso(), moment.date.format("%Y-%m-%d")};
}

// The managers inside books are held by reference, which is how const methods here can hand them
// out for change, so they must outlive this service.
PostingService::PostingService(PostingBooks books, PostingUser user, config::SafeLangDict lang)
    : books_(books), user_(std::move(user)), lang_(std::move(lang)) {}

stock::StockManager& PostingService::stock_of(const std::string& mode) const {
    const std::string kind = stock_kind_of_mode(mode);
    if (kind == "Ziynet") return books_.ziynet_stock;
    if (kind == "Scrap") return books_.scrap_stock;
    return books_.product_stock;
}

// Tells two refusals apart: an unknown depot is a NotFoundError, a known one missing from
// allowed_depots a PermissionError. Admins skip the second test but not the first, since goods
// cannot be booked to a depot that does not exist.
void PostingService::check_depot(const std::string& depot_name, db::Cursor& cursor) const {
    const auto id = books_.depots.get_id_by_name(depot_name, &cursor);
    if (!id) throw NotFoundError("Depo bulunamadı: " + depot_name);
    if (!is_admin(user_.user) && !listed(user_.user, "allowed_depots", *id))
        throw PermissionError("Bu depoyu kullanma yetkiniz yok: " + depot_name);
}

// Cash accounts are tried before card accounts, each in the user's own order, and a listed id
// without a ledger is passed over. The result is null when nothing fits; post_stock_trade tests
// for that before it writes.
std::shared_ptr<cash::FinancialTransactionManager> PostingService::default_financial_manager() const {
    // The pairs hold addresses, so neither the id lists nor the ledger maps are copied.
    for (const auto& [ids, ledgers] : {std::pair{&user_.cash_accounts, &books_.cash_ledgers},
                                       std::pair{&user_.card_accounts, &books_.card_ledgers}})
        for (const std::string& id : *ids)
            if (auto it = ledgers->find(id); it != ledgers->end() && it->second) return it->second;
    return nullptr;
}

void PostingService::process_excel_data(const std::string& mode, const std::string& person_name, const Map& data) {
    const bool known = is_transfer_mode(mode) || is_exchange_mode(mode) || is_stock_mode(mode) || is_cash_mode(mode);
    // Refused before a transaction is opened. It also lets the last branch below take cash as the
    // one kind of mode left.
    if (!known) throw InvalidValueError("Bilinmeyen işlem türü: " + mode);
    const PostingTime time = posting_time(data.get("date"));
    const std::string desc = normalize_text(data.get("description"));
    // The branches are tried in this order, so a mode that passes two of the tests is handled by
    // the earlier one. Stock and cash deals work out their own time from data; transfers and
    // exchanges use the stamp made here.
    books_.data.db().transaction_scope([&](db::Cursor& cursor) {
        if (is_transfer_mode(mode)) {
            process_virman_transaction(mode, person_name, data, time.iso, cursor);
        } else if (is_exchange_mode(mode)) {
            process_exchange_transaction(mode, person_name, data, time.iso, desc, cursor);
        } else if (is_stock_mode(mode)) {
            post_stock_trade(mode, person_name, data, cursor);
        } else {
            post_cash(mode, person_name, data, cursor);
        }
    });
}

// Books money received from or paid to a person without goods: a row on the chosen account if
// asked for, then a history line that points to it. The checks on text, amount, account and
// permission all come before the first write.
void PostingService::post_cash(const std::string& mode, const std::string& person_name, const Map& data,
                               db::Cursor& cursor) {
    const PostingTime time = posting_time(data.get("date"));
    const std::string desc = trimmed(normalize_text(data.get("description")));
    if (auto refusal = plain_description_refusal(desc)) throw InvalidValueError(*refusal);
    const double amount = safe_to_float(data.get("amount"), 0.0);
    const std::string currency = data.get("currency").is_null() ? "TRY" : data.get("currency").to_text();
    // The mode text decides the direction. With In, 250 is booked as Income with debt 0 and credit
    // 250; without it, as Expense with debt 250 and credit 0.
    const bool incoming = mode.find("In") != std::string::npos;
    if (amount <= 0) throw InvalidValueError(CASH_AMOUNT_NOT_POSITIVE);
    check_columns(currency, desc);

    Value related;
    // With affect_cash off no account is needed, and the history line is written with a null
    // related_id.
    if (flag_of(data, "affect_cash")) {
        const Value& account = data.get("account_data");
        // The account id is the second element of the list, so a shorter list counts as no account
        // chosen.
        if (!account.is_list() || account.as_list().size() < 2) throw InvalidValueError(NO_VALID_ACCOUNT);
        const std::string id = account.as_list()[1].to_text();
        std::shared_ptr<cash::FinancialTransactionManager> ledger;
        std::string found_kind;
        // The map in which the id is found also fixes found_kind, and that picks the permission
        // list below. An id found among the cash ledgers is therefore checked against the user's
        // cash accounts, even if it also stands in the card list.
        if (auto it = books_.cash_ledgers.find(id); it != books_.cash_ledgers.end()) {
            ledger = it->second;
            found_kind = "cash";
        } else if (auto it2 = books_.card_ledgers.find(id); it2 != books_.card_ledgers.end()) {
            ledger = it2->second;
            found_kind = "card";
        }
        // Catches both an id in neither map and an entry whose pointer is empty.
        if (!ledger) throw InvalidValueError(ACCOUNT_NOT_FOUND);
        const auto& usable = found_kind == "cash" ? user_.cash_accounts : user_.card_accounts;
        if (std::find(usable.begin(), usable.end(), id) == usable.end())
            throw PermissionError(cash::ACCOUNT_NOT_PERMITTED);
        db::Record row = db::records::FinancialTransaction().make(
            {{"transaction_date", time.record_date},
             {"transaction_type", incoming ? "Income" : "Expense"},
             {"original_amount", amount},
             {"currency", currency},
             {"base_amount", books_.currency._convert_to_base_currency(amount, currency)},
             {"description", "Cari: " + person_name + " - " + desc},
             {"person_full_name", person_name}});
        ledger->add_item(row, &cursor);
        // The id ties the history line to this money row; reverse_line hands it to delete_related
        // to remove the row again.
        related = row.get("id");
    }
    add_line(books_.history,
             Map{{"person_full_name", person_name},
                 {"event_date", time.iso},
                 {"event_type", std::string("NAKİT ") + (incoming ? "GİRİŞ (TAHSİLAT)" : "ÇIKIŞ (ÖDEME)")},
                 {"description", desc},
                 {"debt_original", incoming ? 0.0 : amount},
                 {"credit_original", incoming ? amount : 0.0},
                 {"currency", currency},
                 {"transaction_amount", amount},
                 {"related_id", related}},
             cursor);
}

// Moves the goods of a trade or a pay-now deal. Without pieces they move as one quantity; with
// pieces each moves under its own barcode and g.quantity is not used, so the caller's list has to
// match the quantity it books elsewhere. The depot must already have passed check_depot, and no
// movement log is written here.
void PostingService::move_goods(const GoodsMove& g, db::Cursor& cursor) {
    if (g.pieces.empty()) {
        if (g.outgoing) {
            g.stock.remove_stock(g.product, g.quantity, g.depot, &cursor);
        } else {
            g.stock.add_or_update_stock(g.product, g.quantity, g.unit_cost, g.depot, &cursor);
        }
        return;
    }
    for (const Value& piece_value : g.pieces) {
        const Map piece = piece_value.is_map() ? piece_value.as_map() : Map{};
        const std::string barcode = piece.get("barcode").to_text();
        if (g.outgoing) {
            // A sold piece takes two writes: it leaves stock, and its sale is registered with
            // person, price and time. undo_goods later looks for a sold entry under this barcode
            // and refuses the reversal if there is none.
            g.stock.remove_stock_by_barcodes({barcode}, g.depot, &cursor);
            books_.barcode_history.register_sell(barcode, g.person, g.price, g.sell_method, &cursor, g.depot, g.iso);
            continue;
        }
        // Each incoming piece becomes a stock row of quantity 1, with its weight kept apart in
        // quantity_gr. Pieces of 4, 5 and 6 grams give three rows, not one row of 3 pieces or 15
        // grams.
        const double gram = safe_to_float(piece.get("gram"), 0.0);
        g.stock.add_item(db::records::StockItem().make({{"item_type", g.product},
                                                        {"quantity", 1.0},
                                                        {"depot_name", g.depot},
                                                        {"stock_type", g.kind},
                                                        {"purchase_price_base", g.unit_cost},
                                                        {"unique_barcode", barcode},
                                                        {"quantity_gr", gram}}),
                         &cursor);
        books_.barcode_history.register_buy(barcode, g.product, gram, normalize_text(piece.get("karat")), g.person,
                                            g.price, g.buy_method, &cursor);
    }
}

// Books goods bought or sold on account. The checks come first, then the debt record, the goods
// with their movement log, the consideration money and last the history line, which needs the
// debt's id.
void PostingService::post_stock_trade(const std::string& mode, const std::string& person_name, const Map& data,
                                      db::Cursor& cursor) {
    const PostingTime time = posting_time(data.get("date"));
    const std::string desc = normalize_text(data.get("description"));
    const std::string product = data.get("product").is_null() ? std::string() : data.get("product").to_text();
    // Kept as a Value beside its text form: the stored description takes the depot as given, null
    // included, while the stock calls need a string.
    const Value depot_value = data.get("depot");
    const std::string depot = depot_value.is_null() ? std::string() : depot_value.to_text();
    const double quantity = safe_to_float(data.get("quantity"), 0.0);
    const double price = safe_to_float(data.get("price"), 0.0);
    const std::string currency = data.get("currency").is_null() ? "TRY" : data.get("currency").to_text();
    const List& pieces = list_of(data, "gold_details");
    const List& items = list_of(data, "exchange_items");
    const bool affect_real = flag_of(data, "affect_real");
    const bool affect_cash = flag_of(data, "affect_cash");
    // Out or Sale in the mode means goods leave the shop and the person owes for them. Every
    // choice of side below follows from this flag.
    const bool outgoing = mode.find("Out") != std::string::npos || mode.find("Sale") != std::string::npos;
    const std::string kind = stock_kind_of_mode(mode);
    stock::StockManager& stock = stock_of(mode);
    const double total = quantity * price;
    // The unit price is converted and the base total multiplied from it, because incoming goods
    // also need a base cost per unit. If a price of 100 converts to 3000, a quantity of 3 gives a
    // base_total of 9000 beside a total of 300 in the deal's currency.
    const double base_price = books_.currency._convert_to_base_currency(price, currency);
    const double base_total = quantity * base_price;

    StockTradeLine line{mode, product, quantity, depot_value, desc, items, pieces};
    const std::string description = stock_trade_description(line);
    check_columns(currency, description);
    // A depot is required just for real goods movement; with affect_real off, an empty or unknown
    // depot name is not refused.
    if (affect_real) check_depot(depot, cursor);
    // Consideration money needs an account the user may use; without one
    // the posting is refused rather than stored without its money.
    const bool money_items = std::any_of(items.begin(), items.end(), [](const Value& item) {
        // This is the same test that apply_exchange_cash_rows uses to pick items: a positive
        // amount and a currency code. Keep the two alike, because that method returns silently
        // without a ledger and relies on the refusal below.
        return item.is_map() && safe_to_float(item.as_map().get("amount"), 0.0) > 0 &&
               !currency_code_of(item.as_map()).empty();
    });
    if (affect_cash && money_items && !default_financial_manager()) throw InvalidValueError(NO_VALID_ACCOUNT);

    Value related;
    // A deal worth nothing, such as goods at price 0, makes no debt record, and its history line
    // keeps a null related_id.
    if (total > 0) {
        // The debt starts active with nothing paid, in money or in quantity. Trimming the text
        // matters when desc is empty, as the joined text would otherwise begin with a blank.
        db::Record debt = db::records::DebtRecord().make(
            {{"record_type", outgoing ? "Receivable" : "Payable"},
             {"person_full_name", person_name},
             {"transaction_date", time.record_date},
             {"debt_type", "Cash"},
             {"original_amount", total},
             {"currency", currency},
             {"total_amount_base", base_total},
             {"product_type", product},
             {"product_quantity", quantity},
             {"description", trimmed(desc + " (" + product + ")")},
             {"status", "Active"},
             {"is_paid", false},
             {"paid_amount_base", 0.0},
             {"paid_quantity", 0.0}});
        books_.debts.add_item(debt, &cursor);
        // Linked through the history line, so that reversing the line also deletes this debt.
        related = debt.get("id");
    }

    if (affect_real) {
        // The fields are filled by position, and price and base_price are neighbouring doubles:
        // swapping them would still compile, but would give incoming stock the wrong cost.
        move_goods(GoodsMove{stock, product, quantity, depot, kind, person_name, outgoing, price, base_price, pieces,
                             "Cari Satış", "Cari Alış", time.iso},
                   cursor);
        // The two places are source and destination: a sale is logged from the depot to the
        // person, a purchase from the person to the depot.
        books_.movements.add_log(kind, product, outgoing ? "Satış" : "Alış", quantity,
                                 outgoing ? depot : person_name, outgoing ? person_name : depot, desc,
                                 user_.user.get("name").to_text(), &cursor);
    }

    if (!items.empty() && affect_cash) apply_exchange_cash_rows(person_name, time.date_text, mode, items, cursor);

    // A sale goes in the debt column and a purchase in the credit column, the other being 0. Two
    // pieces at 500 give debt 1000 for a sale and credit 1000 for a purchase.
    add_line(books_.history,
             Map{{"person_full_name", person_name},
                 {"event_date", time.iso},
                 {"event_type", stock_event_title_for_mode(lang_, mode)},
                 {"description", description},
                 {"debt_original", outgoing ? total : 0.0},
                 {"credit_original", outgoing ? 0.0 : total},
                 {"currency", currency},
                 {"transaction_amount", total},
                 {"related_id", related}},
             cursor);
}

// Writes one money row for each currency item and passes goods items by. The same ledger, the
// user's default one, takes all of them, whatever their currency.
void PostingService::apply_exchange_cash_rows(const std::string& person_name, const std::string& date_str,
                                              const std::string& mode, const Value& exchange_items,
                                              db::Cursor& cursor) {
    if (!exchange_items.is_list() || exchange_items.as_list().empty()) return;
    const auto ledger = default_financial_manager();
    // Nothing is reported here; post_stock_trade has already refused a deal with money items when
    // no ledger is found.
    if (!ledger) return;
    for (const Value& element : exchange_items.as_list()) {
        if (!element.is_map()) continue;
        const Map& item = element.as_map();
        const std::string code = currency_code_of(item);
        const double amount = safe_to_float(item.get("amount"), 0.0);
        if (amount <= 0 || code.empty()) continue;
        add_consideration_money(*ledger, person_name, date_str, mode, code, amount, cursor);
    }
}

// In a PaidOut mode goods leave and the person's money comes in, so the row is Income; otherwise
// the shop pays and it is Expense. The amount is converted from the item's own currency, which may
// differ from that of the deal.
void PostingService::add_consideration_money(cash::FinancialTransactionManager& ledger, const std::string& person_name,
                                             const std::string& date_str, const std::string& mode,
                                             const std::string& code, double amount, db::Cursor& cursor) {
    ledger.add_item(db::records::FinancialTransaction().make(
                        {{"transaction_date", date_str},
                         {"transaction_type", mode.find("PaidOut") != std::string::npos ? "Income" : "Expense"},
                         {"original_amount", amount},
                         {"currency", code},
                         {"base_amount", books_.currency._convert_to_base_currency(amount, code)},
                         {"description", "Bedelli işlem karşılığı (" + mode + ") - " + person_name},
                         {"person_full_name", person_name}}),
                    &cursor);
}

// Moves a balance from one person to another with two mirrored history lines. No stock, debt
// record or money row is touched, so the two lines are the whole effect and must both be written
// in the caller's transaction.
void PostingService::process_virman_transaction(const std::string& mode, const std::string& person_name,
                                                const Map& data, const std::string& iso_date, db::Cursor& cursor) {
    const std::string target = trimmed(normalize_text(data.get("target_person")));
    const std::string asset = normalize_text(data.get("source_asset"));
    const double amount = safe_to_float(data.get("amount"), 0.0);
    if (target.empty()) throw InvalidValueError(TRANSFER_NO_TARGET);
    if (amount <= 0) throw InvalidValueError(TRANSFER_AMOUNT_NOT_POSITIVE);
    // The target must be a known person, otherwise the second line would sit under a name that
    // belongs to nobody. It is tested before either line is written.
    if (!books_.persons.find_by_attribute("full_name", target))
        throw NotFoundError("Hedef kişi bulunamadı: " + target);
    // Payable swaps the columns. For an amount of 100 without it, the sender gets debt 100 and the
    // target credit 100; with it, the sender gets credit 100 and the target debt 100.
    const bool payable = mode.find("Payable") != std::string::npos;
    const double gram = safe_to_float(data.get("source_gram"), 0.0);
    const std::string karat = normalize_text(data.get("source_karat"));
    // The asset counts as gold when a product of that name is defined. This affects the wording of
    // the descriptions alone; both lines carry amount in their columns and the asset name as
    // currency.
    const bool gold = books_.products.find_by_attribute("product_name", asset).has_value();
    const TransferLines texts = transfer_descriptions(mode, person_name, target, asset, amount, gram, karat, gold);
    add_line(books_.history,
             Map{{"person_full_name", person_name},
                 {"event_date", iso_date},
                 {"event_type", "VİRMAN (GÖNDERİLEN)"},
                 {"debt_original", payable ? 0.0 : amount},
                 {"credit_original", payable ? amount : 0.0},
                 {"currency", asset},
                 {"description", texts.source},
                 {"related_id", Value()}},
             cursor);
    // Repeats the amount of the sender's line in the opposite column, so the two cancel out.
    // Neither line holds the id of the other, which is why reverse_line deletes just the one it is
    // given and reports it as a transfer line.
    add_line(books_.history,
             Map{{"person_full_name", target},
                 {"event_date", iso_date},
                 {"event_type", "VİRMAN (ALINAN)"},
                 {"debt_original", payable ? amount : 0.0},
                 {"credit_original", payable ? 0.0 : amount},
                 {"currency", asset},
                 {"description", texts.target},
                 {"related_id", Value()}},
             cursor);
}

// Records a conversion as a single history line. Debt, credit and amount are 0, so the line does
// not change the person's totals; what went out and what came in is held in the description alone.
void PostingService::process_exchange_transaction(const std::string& mode, const std::string& person_name,
                                                  const Map& data, const std::string& iso_date,
                                                  const std::string& desc, db::Cursor& cursor) {
    // Builds one side of the exchange from keys that share a prefix: "out" reads out_type,
    // out_amount, out_gram and out_karat. A missing amount or gram counts as 0.
    const auto side = [&](const char* prefix) {
        const std::string p = prefix;
        return ExchangeSide{trimmed(normalize_text(data.get(p + "_type"))), safe_to_float(data.get(p + "_amount"), 0.0),
                            safe_to_float(data.get(p + "_gram"), 0.0), normalize_text(data.get(p + "_karat"))};
    };
    add_line(books_.history,
             Map{{"person_full_name", person_name},
                 {"event_date", iso_date},
                 {"event_type", mode == "ExchangePayable" ? "ÇEVİRİ İŞLEMİ (BORÇ)" : "ÇEVİRİ İŞLEMİ (ALACAK)"},
                 {"debt_original", 0.0},
                 {"credit_original", 0.0},
                 {"currency", "Karma"},
                 {"description", exchange_description(mode, desc, side("out"), side("in"))},
                 {"transaction_amount", 0.0},
                 {"related_id", Value()}},
             cursor);
}

}  // namespace varnek::crm

// ---- reversal of a line ----------------------------------------------------

namespace varnek::crm {
namespace {

// Goes into the metadata of the sync events queued during a reversal. It is stored data rather
// than a label for the log, so a change of the text changes what is queued.
constexpr const char* kReversalSource = "CRMManager._acc_excel_delete_transaction";

Map reversal_meta() { return Map{{"source", kReversalSource}}; }

}  // namespace

// Brings an event title to one form so that it can be searched for capital words such as VİRMAN or
// SATIŞ. Words compared with the result must be in capitals, Turkish letters included.
std::string type_test_text(const Value& event_type) { return upper(trimmed(normalize_text(event_type))); }

// Chooses the depot in which a line is undone. The depot stored with the line wins if the user may
// use it. Failing that, goods coming back go to a depot that already holds the product, and goods
// to be taken away are looked for where enough of them lie.
std::string PostingService::resolve_event_reverse_depot(stock::StockManager& stock, const std::string& product,
                                                        double quantity, const std::string& preferred, bool is_out,
                                                        db::Cursor& cursor) const {
    const std::vector<std::string> usable = usable_depots(&cursor);
    const std::string wanted = trimmed(preferred);
    // A stored depot that no longer exists or is not allowed to this user is passed over, not
    // refused.
    if (!wanted.empty() && std::find(usable.begin(), usable.end(), wanted) != usable.end()) return wanted;
    // This name has not been looked up or checked for permission; undo_goods calls check_depot on
    // the result for that reason.
    if (usable.empty()) return "Merkez";
    const auto held = [&](const std::string& depot) {
        const auto row = stock.get_stock_by_type_and_depot(product, depot);
        return row ? safe_to_float(row->get("quantity"), 0.0) : 0.0;
    };
    // is_out describes the original line. Its goods left the shop, so undoing it brings them back,
    // and no minimum stock is needed.
    if (is_out) {
        for (const std::string& depot : usable)
            if (held(depot) > 0) return depot;
        return usable.front();
    }
    const double needed = std::max(quantity, 0.0);
    // For 5 needed and depots holding 2 and 7, the second is taken. The small margin lets a stored
    // 0.3 cover a need computed as 0.1 + 0.2, which floating point makes slightly larger.
    if (needed > 0)
        for (const std::string& depot : usable)
            if (held(depot) + 1e-9 >= needed) return depot;
    // No single depot holds enough, or no positive quantity was given. The first with some stock
    // is returned and the quantity is not split over several depots.
    for (const std::string& depot : usable)
        if (held(depot) > 0) return depot;
    return usable.front();
}

// Applies the same rule as check_depot but leaves out what it would refuse. The order of
// get_depot_names is kept, and it matters, because the depot search above takes the first match.
std::vector<std::string> PostingService::usable_depots(db::Cursor* cursor) const {
    std::vector<std::string> usable;
    for (const std::string& name : books_.depots.get_depot_names()) {
        const auto id = books_.depots.get_id_by_name(name, cursor);
        if (id && (is_admin(user_.user) || listed(user_.user, "allowed_depots", *id))) usable.push_back(name);
    }
    return usable;
}

// Deletes a history line and, if affect is set, first undoes what it caused. Transfer lines moved
// no goods or money, so for them just the line goes, whatever affect says. The result tells the
// caller which of the three cases took place.
PostingService::Reversal PostingService::reverse_line(const db::Record& line, bool affect) {
    const std::string type_text = type_test_text(line.get("event_type"));
    const bool transfer = contains(type_text, "VİRMAN");
    books_.data.db().transaction_scope([&](db::Cursor& cursor) {
        if (!transfer && affect) {
            reverse_stock(line, type_text, cursor);
            const std::string related = line.text("related_id");
            if (!related.empty()) delete_related(related, cursor);
        }
        // Comes last, so that goods which cannot be put back raise an error before the line is
        // deleted.
        books_.history.delete_item(line.text("id"), &cursor);
    });
    if (transfer) return Reversal::TransferLine;
    return affect ? Reversal::Reversed : Reversal::LineOnly;
}

// Works out from a stored line which goods it moved and passes them to undo_goods. The structured
// description is the first source; for a plain text one the columns and the event title fill in.
// If no product or no positive quantity comes out, it does nothing.
void PostingService::reverse_stock(const db::Record& line, const std::string& type_text, db::Cursor& cursor) {
    const Map d = read_description(line.get("description")).value_or(Map{});
    std::string product = normalize_text(d.get("main_product"));
    // A pay-now line keeps its product name in the currency column, which makes that column a
    // usable second source.
    if (product.empty()) product = line.text("currency");
    double quantity = safe_to_float(d.get("main_qty"), 0.0);
    const std::string mode = normalize_text(d.get("mode"));
    // Limited to titles that name gold or a product, because in other lines transaction_amount is
    // money. A cash receipt of 250 keeps quantity 0 and leaves at the test below instead of moving
    // 250 units of its currency.
    if (quantity == 0.0 && (contains(type_text, "ALTIN") || contains(type_text, "ÜRÜN"))) {
        quantity = safe_to_float(line.get("transaction_amount"), 0.0);
        if (quantity == 0.0)
            quantity = safe_to_float(line.get("debt_original"), 0.0) + safe_to_float(line.get("credit_original"), 0.0);
    }
    if (product.empty() || quantity <= 0) return;

    const std::string upper_mode = upper(mode);
    // The mode is searched for the plain capital I, the title for the dotted Turkish one. Ziynet
    // is decided first and rules out scrap, so a line that shows signs of both goes to ziynet
    // stock.
    const bool ziynet = contains(upper_mode, "ZIYNET") || contains(type_text, "ZİYNET");
    const bool scrap = !ziynet && (contains(upper_mode, "SCRAP") || contains(type_text, "HURDA"));
    GoodsUndo undo;
    undo.product = product;
    undo.quantity = quantity;
    undo.preferred_depot = normalize_text(d.get("main_depot"));
    undo.kind = ziynet ? "Ziynet" : scrap ? "Scrap" : "Product";
    // The mode is matched in its own case, as in post_stock_trade, and the title in capitals. The
    // title covers lines whose description holds no mode.
    undo.is_out = contains(mode, "Out") || contains(mode, "Sale") || contains(type_text, "ÇIKIŞ") ||
                  contains(type_text, "SATIŞ");
    undo.pieces = named_pieces(d);
    undo_goods(undo, cursor);
}

stock::StockManager& PostingService::stock_of_kind(const std::string& kind) const {
    if (kind == "Ziynet") return books_.ziynet_stock;
    if (kind == "Scrap") return books_.scrap_stock;
    return books_.product_stock;
}

// Carries out the opposite of a recorded movement: goods that came in are removed, goods that went
// out are put back, by barcode where pieces are named and as one quantity otherwise.
void PostingService::undo_goods(const GoodsUndo& undo, db::Cursor& cursor) {
    stock::StockManager& stock = stock_of_kind(undo.kind);
    const std::string& product = undo.product;
    const double quantity = undo.quantity;
    const std::string depot =
        resolve_event_reverse_depot(stock, product, quantity, undo.preferred_depot, undo.is_out, cursor);
    // Needed even after the search above, since that may return Merkez without having looked it
    // up.
    check_depot(depot, cursor);
    const std::vector<std::string>& pieces = undo.pieces;

    if (!undo.is_out) {
        // The goods the line brought in go out again; goods sold since
        // cannot, and the change is refused.
        if (!pieces.empty()) {
            stock.remove_stock_by_barcodes(pieces, depot, &cursor);
        } else {
            stock.remove_stock(product, quantity, depot, &cursor);
        }
        return;
    }
    // Returning goods take the cost the depot now holds for the product, as the line itself is not
    // asked for one. Without a stock row the cost is 0. It is read before the goods are added, so
    // they do not influence it.
    const auto current = stock.get_stock_by_type_and_depot(product, depot);
    const double unit_cost = current ? safe_to_float(current->get("purchase_price_base"), 0.0) : 0.0;
    if (pieces.empty()) {
        stock.add_or_update_stock(product, quantity, unit_cost, depot, &cursor);
        return;
    }
    db::BaseDBAdapter& db = books_.data.db();
    const std::string profile = books_.data.profile_id();
    for (const std::string& code : pieces) {
        // A barcode can have been sold more than once, so the latest sale is the one taken back.
        // FOR UPDATE keeps the row locked until the transaction ends, so another session cannot
        // take back the same sale meanwhile.
        cursor.execute(
            "SELECT id, gram FROM barcode_history WHERE profile_id = %s AND barcode = %s AND is_sold = 1 "
            "ORDER BY sell_date DESC LIMIT 1 FOR UPDATE",
            {profile, code});
        const auto row = cursor.fetchone();
        // Refuses the whole reversal, even if earlier pieces have already been put back; those
        // rest on the same transaction.
        if (!row) throw InvalidValueError("Barkod geri alınamadı (satılmış kaydı yok): " + code);
        const std::string id = row->get("id").to_text();
        // The row is changed by direct SQL, so its sync event is queued by hand from the state
        // before and after. Both snapshots use this cursor, through which the change is visible
        // before it is committed.
        const auto before = db::fetch_row_snapshot_by_id(db, "barcode_history", id, profile, &cursor);
        cursor.execute("UPDATE barcode_history SET is_sold = 0 WHERE id = %s AND profile_id = %s", {id, profile});
        const auto after = db::fetch_row_snapshot_by_id(db, "barcode_history", id, profile, &cursor);
        db::queue_row_sync_event(db, "barcode_history", profile, db::SYNC_ACTION_UPDATE, id, before, after, &cursor,
                                 std::nullopt, reversal_meta());
        // Builds the same kind of row as move_goods does for an incoming piece: quantity 1 under
        // its barcode. The weight comes from the barcode history.
        stock.add_item(db::records::StockItem().make({{"item_type", product},
                                                      {"quantity", 1.0},
                                                      {"depot_name", depot},
                                                      {"stock_type", undo.kind},
                                                      {"purchase_price_base", unit_cost},
                                                      {"unique_barcode", code},
                                                      {"quantity_gr", safe_to_float(row->get("gram"), 0.0)}}),
                       &cursor);
    }
}

// A related_id does not say which table it belongs to, so each of the four is tried. An id found
// in none of them is not an error.
void PostingService::delete_related(const std::string& related_id, db::Cursor& cursor) {
    db::BaseDBAdapter& db = books_.data.db();
    const std::string profile = books_.data.profile_id();
    const char* tables[] = {"financial_transactions", "debt_records", "sales", "repair_records"};
    std::vector<std::optional<Row>> before;
    // All snapshots are taken before the first delete, as the rows cannot be read afterwards. They
    // are matched to tables by index, so both must keep the same order.
    for (const char* table : tables) before.push_back(db::fetch_row_snapshot_by_id(db, table, related_id, profile, &cursor));
    for (std::size_t i = 0; i < std::size(tables); ++i) {
        // A table name cannot be bound as a parameter, so it is joined in from the fixed array
        // above; the id and profile are bound.
        cursor.execute(std::string("DELETE FROM ") + tables[i] + " WHERE id = %s AND profile_id = %s",
                       {related_id, profile});
        // An event is queued just where a row was really deleted, so the tables without this id
        // send nothing.
        if (cursor.rowcount() > 0)
            db::queue_row_sync_event(db, tables[i], profile, db::SYNC_ACTION_DELETE, related_id, before[i],
                                     std::nullopt, &cursor, std::nullopt, reversal_meta());
    }
}

}  // namespace varnek::crm

// ---- pay-now deals -----------------------------------------------------------

namespace varnek::crm {

// Computes the taxes of a pay-now deal for pay_now_total and post_pay_now. An empty result means
// the deal goes on untaxed: no taxes chosen, no engine, no product, no positive quantity or a
// failed computation.
std::optional<Map> PostingService::pay_now_tax_snapshot(const std::string& mode, const std::string& person_name,
                                                        const Map& data, const std::string& display_currency) const {
    const Value& selected = data.get("selected_taxes");
    if (!data.get("apply_taxes").truthy() || !selected.is_list() || selected.as_list().empty()) return std::nullopt;
    if (!books_.tax_engine) return std::nullopt;
    const std::string product = normalize_text(data.get("product"));
    if (product.empty()) return std::nullopt;
    // Read as plain numbers; one that does not read makes both 0.
    const auto number_of = [](const Value& v) -> std::optional<double> {
        // An empty field is a valid 0, unlike text that does not read. Quantity 2 with an empty
        // price goes on to the computation at price 0, while quantity 2 with a price of "abc" sets
        // both to 0 and ends at the quantity test.
        if (v.is_null() || (v.is_string() && v.as_string().empty())) return 0.0;
        if (v.is_bool()) return v.as_bool() ? 1.0 : 0.0;
        if (v.is_number()) return v.as_double();
        return number::float_text(v.to_text());
    };
    std::optional<double> qty = number_of(data.get("quantity"));
    std::optional<double> price = number_of(data.get("price"));
    if (!qty || !price) qty = price = 0.0;
    if (*qty <= 0) return std::nullopt;
    std::string currency = normalize_text(data.get("currency"));
    // The deal's own currency comes first, then the one on display, then TRY.
    if (currency.empty()) currency = display_currency.empty() ? "TRY" : display_currency;
    std::string note = trimmed(normalize_text(data.get("description")));
    if (note.empty()) note = mode;
    try {
        return tax::TaxEngine::compute_snapshot(List{Map{{"name", product}, {"qty", *qty}, {"unit_price", *price}}},
                                                currency, selected, person_name, note, true);
    } catch (const std::exception& e) {
        // The error is logged and not passed on, so a fault in the tax computation does not stop
        // the deal; it is then booked without a tax snapshot.
        crm_logger().error(std::string("[TAX] Cari tax snapshot compute failed: ") + e.what());
        return std::nullopt;
    }
}

// The snapshot's grand total replaces quantity times price when there is one. For 2 at 500 the raw
// total is 1000; a grand_total of 1200 gives 1200, and one that is not a number gives 1000 again.
double pay_now_total(const Map& data, const std::optional<Map>& snapshot) {
    const double raw = safe_to_float(data.get("quantity"), 0.0) * safe_to_float(data.get("price"), 0.0);
    if (!snapshot || !snapshot->contains("grand_total")) return raw;
    return safe_to_float(snapshot->get("grand_total"), raw);
}

// Books a deal that is paid on the spot: goods if asked for, one money row for each payment part,
// and a history line. That line has debt and credit 0, so the deal leaves the person's balance as
// it was.
void PostingService::post_pay_now(const std::string& mode, const std::string& person_name, const Map& data,
                                  const List& parts, const std::optional<Map>& snapshot) {
    const std::string product = normalize_text(data.get("product"));
    const double quantity = safe_to_float(data.get("quantity"), 0.0);
    const double price = safe_to_float(data.get("price"), 0.0);
    // A missing or empty depot becomes Merkez here, whereas post_stock_trade leaves it empty and
    // lets check_depot decide.
    const std::string depot = data.get("depot").truthy() ? data.get("depot").to_text() : std::string("Merkez");
    const List& pieces = list_of(data, "gold_details");
    const bool sale = mode.find("Out") != std::string::npos || mode.find("Sale") != std::string::npos;
    // Both are needed: a mode that is no stock mode moves no goods even with affect_real on,
    // though its money and history rows are still written.
    const bool move_stock = flag_of(data, "affect_real") && is_stock_mode(mode);
    const PostingTime time = posting_time(data.get("date"));

    // Every part must land on an account the user may use; a deal is never
    // stored as paid with money missing.
    struct Booking {
        std::shared_ptr<cash::FinancialTransactionManager> ledger;
        double amount;
        std::string currency;
    };
    // Filled completely before the transaction opens, so a fault in the third part is found before
    // the first two are written.
    std::vector<Booking> bookings;
    for (const Value& part_value : parts) {
        const Map part = part_value.is_map() ? part_value.as_map() : Map{};
        const std::string method = part.get("method_type").to_text();
        // These two methods have an account ledger behind them; another type is refused rather
        // than left out of the payment.
        if (method != "cash" && method != "card")
            throw InvalidValueError("Bu ödeme türü peşin işlemde kullanılamaz: " + method);
        const std::string account = part.get("account_id").to_text();
        std::shared_ptr<cash::FinancialTransactionManager> ledger;
        const std::vector<std::string>* usable = nullptr;
        if (auto it = books_.cash_ledgers.find(account); it != books_.cash_ledgers.end()) {
            ledger = it->second;
            usable = &user_.cash_accounts;
        } else if (auto it2 = books_.card_ledgers.find(account); it2 != books_.card_ledgers.end()) {
            ledger = it2->second;
            usable = &user_.card_accounts;
        }
        // usable stays null when the account is in neither map, and ledger is then empty too. This
        // throw must therefore stay ahead of the line that dereferences usable.
        if (!ledger) throw InvalidValueError(ACCOUNT_NOT_FOUND);
        if (std::find(usable->begin(), usable->end(), account) == usable->end())
            throw PermissionError(cash::ACCOUNT_NOT_PERMITTED);
        bookings.push_back({ledger, safe_to_float(part.get("amount"), 0.0),
                            part.get("currency").truthy() ? part.get("currency").to_text() : std::string("TRY")});
    }
    PayNowLine line{mode, product, quantity, Value(depot), sale, pieces, snapshot};
    const std::string description = pay_now_description(line);
    // The product is checked in the place where other deals pass their currency, because the
    // history line below stores it in that column.
    check_columns(product, description);

    books_.data.db().transaction_scope([&](db::Cursor& cursor) {
        if (move_stock) {
            // Run inside the transaction and ahead of the goods, so a refused depot stops the deal
            // before its first row.
            check_depot(depot, cursor);
            move_goods(GoodsMove{stock_of(mode), product, quantity, depot, stock_kind_of_mode(mode), person_name, sale,
                                 price, price, pieces, "Peşin Satış", "Peşin Alış", time.iso},
                       cursor);
        }
        for (const Booking& b : bookings)
            b.ledger->add_item(db::records::FinancialTransaction().make(
                                   {{"transaction_date", time.date_text},
                                    {"transaction_type", sale ? "Income" : "Expense"},
                                    {"original_amount", b.amount},
                                    {"currency", b.currency},
                                    {"base_amount", b.amount},
                                    {"description", "Peşin İşlem: " + product + " (" + person_name + ")"},
                                    {"person_full_name", person_name}}),
                               &cursor);
        // The columns are used differently from a deal on account: currency holds the product and
        // transaction_amount the quantity, not money. reverse_stock falls back on the currency
        // column for the product name.
        db::Record event = db::records::CustomerHistoryEvent().make(
            {{"person_full_name", person_name},
             {"event_date", time.iso},
             {"event_type", sale ? "PEŞİN SATIŞ" : "PEŞİN ALIŞ"},
             {"debt_original", 0.0},
             {"credit_original", 0.0},
             {"currency", product},
             {"description", description},
             {"transaction_amount", quantity},
             {"related_id", Value()}});
        books_.history.add_item(event, &cursor);
        // Follows the history line because the tax row refers to it by id. Without a snapshot, its
        // apply_taxes flag or either tax manager, the deal is stored without a tax row and no
        // error is raised.
        if (snapshot && snapshot->get("apply_taxes").truthy() && books_.tax_engine && books_.tax_applications)
            books_.tax_applications->add_item(
                books_.tax_engine->create_tax_application_payload("customer_history", event.text("id"), *snapshot),
                &cursor);
    });
}

}  // namespace varnek::crm
