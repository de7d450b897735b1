#pragma once
// Closing one open debt record: in money through cash and card parts (a
// money debt by its open amount, a goods debt by a money equivalent), or
// in goods, by taking the goods back into stock or handing them over.
//
// Each settlement is one transaction: the debt row is locked and read
// again inside it, so two settlements of one debt never book its money
// twice (the second finds it closed), and every write of it (money rows,
// account lines, stock rows, barcode history, the debt's update) commits
// together or not at all. An update that changes no row and a stock write
// that does not happen fail the whole settlement.
//
// Plain functions over the managers: values in, result out; the screens
// ask their questions first and hand the answers in.

#include <map>
#include <memory>
#include <string>
#include <vector>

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
}  // namespace varnek::cash
namespace varnek::stock {
class BarcodeHistoryManager;
class ProductDefinitionManager;
class StockManager;
}  // namespace varnek::stock

namespace varnek::crm {

class CustomerHistoryManager;
class DebtManager;

// ---- the texts of the refusals ------------------------------------------------
inline constexpr const char* DEBT_ALREADY_CLOSED = "Bu kayıt zaten kapatılmış görünüyor.";
inline constexpr const char* CREDIT_PART_REFUSED = "Bu ekranda veresiye bırakma kullanılamaz.";
inline constexpr const char* ONLY_CASH_OR_CARD = "Bu ekranda sadece kasa/kart tahsilatı kullanılabilir.";
inline constexpr const char* SETTLEMENT_ACCOUNT_NOT_FOUND = "Seçilen kasa/kart hesabı bulunamadı.";
inline constexpr const char* NO_VALID_PAYMENT = "Geçerli bir ödeme bulunamadı.";
inline constexpr const char* PAYMENT_ABOVE_REMAINDER = "Ödeme, kaydın kalan tutarını aşıyor. Kalan: ";
inline constexpr const char* NOT_A_GOODS_DEBT = "Bu kayıt ürün borcu değil. Nakit ödeme ekranını kullanın.";
inline constexpr const char* NOTHING_LEFT_IN_GOODS = "Bu ürün borcu için kapatılacak bakiye kalmadı.";
inline constexpr const char* GOLD_NOT_WHOLE = "Altın ürün borçlarında miktar tam sayı olmalıdır.";
inline constexpr const char* GOLD_DETAILS_MISSING = "Altın detayları eksik. İşlem iptal edildi.";
inline constexpr const char* NO_OUTGOING_BARCODE = "Çıkış için geçerli barkod bulunamadı.";
inline constexpr const char* PIECE_WITHOUT_BARCODE_OR_GRAM = "Parça barkod ve gram olmadan alınamaz: ";

// A settlement refused before anything was written; `title` is the box's
// ("Bilgi" for a debt with nothing left, "Uyarı" otherwise).
class SettlementRefused : public VarnekError {
public:
    SettlementRefused(const std::string& text, std::string title = "Uyarı")
        : VarnekError(text), title(std::move(title)) {}
    std::string title;
};

struct SettlementBooks {
    db::DataManager& data;
    DebtManager& debts;
    CustomerHistoryManager& history;
    cash::CurrencyManager& currency;
    const cash::AccountLedgers& cash_ledgers;
    const cash::AccountLedgers& card_ledgers;
};

// ---- money --------------------------------------------------------------------

// The open amount of a money debt: what is due less what was paid, not
// below 0.
double money_debt_remaining(const db::Record& debt);

// Posts the payment parts of one settlement on the caller's cursor: for
// each "cash" or "card" part with an amount above 0 a money row on its
// account (only with `affect_cash`) and a line on the person's account.
// Returns the parts' counted sum (their amount_base, in the payment
// dialog's currency). Raises SettlementRefused on a credit part, a part of
// another kind, an account without a ledger (with `affect_cash`) and when
// no part was posted; the caller's transaction then rolls back.
double post_cash_card_breakdown_for_debt(const SettlementBooks& books, const db::Record& debt, const List& parts,
                                         const std::string& default_currency, const std::string& description,
                                         bool affect_cash, db::Cursor& cursor);

struct MoneySettlementResult {
    double total_paid_base = 0.0;   // the parts' counted sum
    double paid_amount_base = 0.0;  // the debt's paid amount now
    bool is_paid = false;
};

// Settles a money debt by the parts (of a dialog opened for its open
// amount in `dialog_currency`); the paid amount never passes the amount
// due. Refuses a debt closed meanwhile (DEBT_ALREADY_CLOSED) and parts
// counting more than 0.01 above what is still open.
MoneySettlementResult settle_money_debt(const SettlementBooks& books, const std::string& debt_id, const List& parts,
                                        const std::string& dialog_currency, bool affect_cash);

// Closes a goods debt in full by the parts of a money equivalent in
// `display_currency`: its whole quantity counts as returned.
MoneySettlementResult settle_goods_debt_by_money(const SettlementBooks& books, const std::string& debt_id,
                                                 const List& parts, const std::string& display_currency,
                                                 bool affect_cash);

// ---- goods --------------------------------------------------------------------

struct GoodsBooks {
    db::DataManager& data;
    DebtManager& debts;
    CustomerHistoryManager& history;
    cash::CurrencyManager& currency;
    stock::StockManager& stock;
    stock::ProductDefinitionManager& products;
    stock::BarcodeHistoryManager& barcode_history;
};

// What settling a goods debt in goods moves.
struct GoodsSettlementPlan {
    std::string product;       // the product name, trimmed
    double remaining = 0.0;    // quantity still open, not below 0
    bool defined = false;      // a defined gold product: whole pieces with barcodes
    int pieces = 0;            // the pieces asked for (defined products)
    double quantity = 0.0;     // the quantity settled
    double unit_cost = 0.0;    // the definition's purchase price in base terms, else 0
};

// Raises SettlementRefused for a record that is not a goods debt, that has
// nothing left (0.001 or less, "Bilgi"), or whose gold quantity is not a
// whole number of pieces.
GoodsSettlementPlan plan_goods_settlement(const GoodsBooks& books, const db::Record& debt);

// The shortage text of handing over undefined goods the depot does not
// hold ("Yetersiz stok. '<depot>' deposunda 2.500 adet var."), or "" when
// the depot covers the quantity (or nothing needs checking).
std::string goods_payment_shortage(const GoodsBooks& books, const GoodsSettlementPlan& plan, bool collection,
                                   const std::string& depot);

struct GoodsSettlement {
    std::string debt_id;
    std::string depot;
    // One map per piece (barcode, gram, karat) for a defined product; empty
    // for undefined goods.
    List pieces;
};

struct GoodsSettlementResult {
    std::string description;  // of the account line
    double quantity = 0.0;    // the quantity settled
};

// Moves the goods (pieces in with their history, pieces out by barcode,
// or an unbarcoded quantity), closes the debt in full and writes the
// person's account line. Refuses a debt closed meanwhile, a piece count
// other than the pieces still owed, a piece to take in without a barcode
// or a gram above 0, and pieces to hand over without barcodes.
GoodsSettlementResult settle_debt_in_goods(const GoodsBooks& books, const GoodsSettlement& settlement);

// ---- corrections ----------------------------------------------------------------

// Writes an edit of a debt record (transaction_date, due_date, description
// and, for a money debt, original_amount and currency, whose base total
// follows) in one transaction on the locked row. An amount change of a
// record with payments is refused; an update that changes nothing is no
// failure. Raises NotFoundError for a missing record.
void update_debt_record(const SettlementBooks& books, const std::string& debt_id, const Map& changes);

// Deletes a debt record (softly, with its change captured). Raises
// NotFoundError for a missing record.
void delete_debt_record(const SettlementBooks& books, const std::string& debt_id);

}  // namespace varnek::crm
