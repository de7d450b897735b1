#pragma once
// Postings on a person's account from the quick transaction window's
// result: a cash movement, a stock trade on account or against a
// consideration (with the money rows of its consideration), a transfer to
// another person and an exchange between two assets on one account.
//
// Each posting is one transaction on one cursor: every write of it (debt
// record, stock rows, barcode history, movement log, money rows, ledger
// lines) commits together or not at all. A stock write that does not
// happen (too little stock, an unknown depot, a piece not in the depot)
// raises, so a line is never stored whose goods did not move. Depots and
// money accounts are checked against the signed-in user's scopes before
// anything is written.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config/language.h"
#include "core/errors.h"
#include "modules/cash/account_ledgers.h"
#include "core/value.h"

namespace varnek::db {
class Cursor;
class DataManager;
class Record;
}  // namespace varnek::db
namespace varnek::cash {
class CurrencyManager;
class FinancialTransactionManager;
}  // namespace varnek::cash
namespace varnek::stock {
class StockManager;
class ProductDefinitionManager;
class DepotManager;
class BarcodeHistoryManager;
class StockMovementManager;
}  // namespace varnek::stock

namespace varnek::tax {
class TaxEngine;
class TaxApplicationManager;
}  // namespace varnek::tax

namespace varnek::crm {

class CustomerHistoryManager;
class DebtManager;
class PersonManager;

// The managers a posting writes through.
struct PostingBooks {
    db::DataManager& data;
    CustomerHistoryManager& history;
    DebtManager& debts;
    PersonManager& persons;
    stock::StockManager& product_stock;
    stock::StockManager& ziynet_stock;
    stock::StockManager& scrap_stock;
    stock::ProductDefinitionManager& products;
    stock::DepotManager& depots;
    stock::BarcodeHistoryManager& barcode_history;
    stock::StockMovementManager& movements;
    cash::CurrencyManager& currency;
    const cash::AccountLedgers& cash_ledgers;
    const cash::AccountLedgers& card_ledgers;
    // The taxes of pay-now deals; none: deals go untaxed.
    tax::TaxEngine* tax_engine = nullptr;
    tax::TaxApplicationManager* tax_applications = nullptr;
    // The Ziynet and scrap definitions (the unit cost of an edited line's
    // goods); none counts as no definition.
    stock::ProductDefinitionManager* ziynet_definitions = nullptr;
    stock::ProductDefinitionManager* scrap_definitions = nullptr;
};

// Who posts: the signed-in user (role, name, allowed_depots,
// allowed_cash_accounts, allowed_card_accounts) and the ids of the cash and
// card accounts that user may use, in the order the screens list them.
struct PostingUser {
    Map user;
    std::vector<std::string> cash_accounts;
    std::vector<std::string> card_accounts;
};

// The texts of the refusals.
inline constexpr const char* CASH_AMOUNT_NOT_POSITIVE = "Nakit işlem tutarı 0'dan büyük olmalıdır.";
inline constexpr const char* NO_VALID_ACCOUNT = "Lütfen geçerli bir kasa/banka hesabı seçin.";
inline constexpr const char* ACCOUNT_NOT_FOUND = "Seçilen kasa/banka hesabı bulunamadı.";
inline constexpr const char* TRANSFER_NO_TARGET = "Virman için hedef kişi seçilmedi.";
inline constexpr const char* TRANSFER_AMOUNT_NOT_POSITIVE = "Virman tutarı 0'dan büyük olmalıdır.";
inline constexpr const char* EDIT_QUANTITY_NOT_POSITIVE = "Miktar 0'dan büyük olmalıdır.";
inline constexpr const char* EDIT_NO_PRODUCT = "Lütfen bir ürün seçin.";

class PostingService {
public:
    PostingService(PostingBooks books, PostingUser user, config::SafeLangDict lang);

    // Books one accepted window result in `mode` for the person, in one
    // transaction; raises with the reason (nothing stays) on a refusal or a
    // failed write. `data` is the window's result with `affect_cash`.
    void process_excel_data(const std::string& mode, const std::string& person_name, const Map& data);

    // The parts of a posting, on the posting's cursor.
    void post_cash(const std::string& mode, const std::string& person_name, const Map& data, db::Cursor& cursor);
    void post_stock_trade(const std::string& mode, const std::string& person_name, const Map& data,
                          db::Cursor& cursor);
    void process_virman_transaction(const std::string& mode, const std::string& person_name, const Map& data,
                                    const std::string& iso_date, db::Cursor& cursor);
    void process_exchange_transaction(const std::string& mode, const std::string& person_name, const Map& data,
                                      const std::string& iso_date, const std::string& desc, db::Cursor& cursor);
    // The money rows of a consideration list's currency items on the
    // default account.
    void apply_exchange_cash_rows(const std::string& person_name, const std::string& date_str,
                                  const std::string& mode, const Value& exchange_items, db::Cursor& cursor);

    // The taxes of a pay-now deal when they are ticked and chosen, or none
    // (an engine failure is logged and gives none).
    std::optional<Map> pay_now_tax_snapshot(const std::string& mode, const std::string& person_name, const Map& data,
                                            const std::string& display_currency) const;
    // Books a deal paid at once with the payment dialog's parts: the goods,
    // one money row per part, the line and its tax application, in one
    // transaction. Every part must be cash or card on an account the user
    // may use, else the deal is refused.
    void post_pay_now(const std::string& mode, const std::string& person_name, const Map& data, const List& parts,
                      const std::optional<Map>& snapshot);

    // Deletes a posted line in one transaction. With `affect` on (and for
    // anything but a transfer line, which goes alone) its goods come back
    // (the pieces it names, else an unbarcoded quantity) or go out again,
    // and the row it stands for (money row, debt record, sale, repair) is
    // deleted. Raises, leaving everything as it was, when the goods cannot
    // be taken back.
    enum class Reversal { TransferLine, Reversed, LineOnly };
    Reversal reverse_line(const db::Record& line, bool affect);
    // The depot a line's goods are put back into (`is_out`) or taken out
    // of, among the depots the user may use.
    std::string resolve_event_reverse_depot(stock::StockManager& stock, const std::string& product, double quantity,
                                            const std::string& preferred, bool is_out, db::Cursor& cursor) const;

    // Replaces a posted line by the edit dialog's values (date, description,
    // type "Cash" with account_data, amount and currency, or "Product" with
    // depot, product and quantity) in one transaction; the new line keeps
    // the old one's direction. With `affect` on the old line's goods come
    // back or go out again as a reversal does (also for goods lines of an
    // earlier edit), its money row and debt record go, and the new money
    // row or stock change is booked. Raises, leaving everything as it was,
    // on a refusal or a failed write; gives the new line's id.
    std::string edit_line(const db::Record& line, const Map& edited, bool affect);
    // The account (kind "cash" or "card", id) of the money row a line
    // names by its related id, when it is one of the user's accounts.
    std::optional<std::pair<std::string, std::string>> line_account(const db::Record& line) const;

    // Stock of a consideration's gold items for the "PaidOut" and "PaidIn"
    // modes: an item naming a gold product definition adds (PaidOut) or
    // takes out first in first out (PaidIn) its amount in its own depot,
    // else `default_depot`, else "Merkez". The postings do not call it:
    // gold given as consideration moves no stock there.
    void process_bedel_gold_stock_movements(const std::string& mode, const Value& exchange_items,
                                            const std::string& default_depot, db::Cursor& cursor);
    // Every consideration item moved at once: currency items as money rows
    // on the first usable cash account, items naming a gold, Ziynet or
    // scrap definition added to (PaidOut) or taken from (otherwise) the
    // depot "Merkez" of that kind. No posting calls it either.
    void process_exchange_movements(const std::string& person_name, const std::string& date_str,
                                    const std::string& mode, const Value& exchange_items, db::Cursor& cursor);

    // The names of the depots the user may use, in name order.
    std::vector<std::string> usable_depots(db::Cursor* cursor = nullptr) const;

    // The ledger of the first usable cash account, else card account, or
    // none.
    std::shared_ptr<cash::FinancialTransactionManager> default_financial_manager() const;
    // Throws PermissionError unless the user may use the depot of that name,
    // NotFoundError when no live depot bears it.
    void check_depot(const std::string& depot_name, db::Cursor& cursor) const;

private:
    // Goods leaving (by their pieces' codes, else a quantity first in
    // first out) or entering a depot (a row per piece, else a quantity at
    // its unit cost), with the pieces' barcode history.
    struct GoodsMove {
        stock::StockManager& stock;
        const std::string& product;
        double quantity;
        const std::string& depot;
        std::string kind;
        const std::string& person;
        bool outgoing;
        double price;      // what the barcode history records
        double unit_cost;  // the stock's cost
        const List& pieces;
        const char* sell_method;
        const char* buy_method;
        const std::string& iso;
    };
    void move_goods(const GoodsMove& move, db::Cursor& cursor);
    stock::StockManager& stock_of(const std::string& mode) const;
    // What undoing a line's goods takes: which goods, how many, where from
    // and in which direction.
    struct GoodsUndo {
        std::string product;
        double quantity = 0;
        std::string preferred_depot;
        std::string kind;  // "Product", "Ziynet" or "Scrap"
        bool is_out = false;
        std::vector<std::string> pieces;
    };
    void reverse_stock(const db::Record& line, const std::string& type_text, db::Cursor& cursor);
    void undo_goods(const GoodsUndo& undo, db::Cursor& cursor);
    void delete_related(const std::string& related_id, db::Cursor& cursor);
    void delete_edited_related(const std::string& related_id, db::Cursor& cursor);
    void add_consideration_money(cash::FinancialTransactionManager& ledger, const std::string& person_name,
                                 const std::string& date_str, const std::string& mode, const std::string& code,
                                 double amount, db::Cursor& cursor);
    std::optional<GoodsUndo> edit_goods_undo(const db::Record& line, const std::string& type_text) const;
    std::string kind_of_line(const db::Record& line, const std::string& type_text) const;
    stock::StockManager& stock_of_kind(const std::string& kind) const;
    stock::ProductDefinitionManager* definitions_of_kind(const std::string& kind) const;
    double definition_cost(const std::string& kind, const std::string& product) const;

    PostingBooks books_;
    PostingUser user_;
    config::SafeLangDict lang_;
};

// What a pay-now deal costs: the snapshot's grand total, else quantity
// times price.
double pay_now_total(const Map& data, const std::optional<Map>& snapshot);

// The type test text of a line: its event type trimmed and upper-cased by
// the plain Unicode mapping ("i" and "ı" both "I", "İ" kept).
std::string type_test_text(const Value& event_type);

// The posting's moment: the window's "%d.%m.%Y" date at the current time of
// day, or now when the text does not read; ISO text and the record date.
struct PostingTime {
    std::string date_text;    // "%d.%m.%Y"
    std::string iso;          // "YYYY-MM-DDTHH:MM:SS"
    std::string record_date;  // "%Y-%m-%d"
};
PostingTime posting_time(const Value& date);

}  // namespace varnek::crm
