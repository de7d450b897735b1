#pragma once
// Settling one debt record with gold taken in or handed over (the gold
// parts of a payment dialog), and the one-line text of open debts.
//
// Each gold part is one transaction: its stock move, the debt's paid
// amount and the person's account line commit together; a part that is
// refused writes nothing and the next part goes on.

#include <string>
#include <vector>

#include "core/db/record.h"
#include "core/errors.h"
#include "core/value.h"

namespace varnek::db {
class DataManager;
}
namespace varnek::cash {
class CurrencyManager;
}
namespace varnek::stock {
class ProductDefinitionManager;
class StockManager;
}  // namespace varnek::stock

namespace varnek::crm {

class CustomerHistoryManager;
class DebtManager;

struct GoldSettlementBooks {
    db::DataManager& data;
    DebtManager& debts;
    CustomerHistoryManager& history;
    cash::CurrencyManager& currency;
    stock::ProductDefinitionManager& products;  // the gold definitions
    stock::StockManager& stock;                 // the gold stock
};

// A gold part refused before anything of it was written ("Hata" boxes).
class GoldPartRefused : public VarnekError {
public:
    using VarnekError::VarnekError;
};
inline constexpr const char* GOLD_DEFINITION_MISSING = "Altın tanımı bulunamadı: ";
inline constexpr const char* GOLD_STOCK_SHORT = "Yetersiz stok!";
inline constexpr const char* GOODS_DEBT_WITHOUT_QUANTITY = "Borç miktarı 0; birim değer hesaplanamaz.";

struct GoldPartSettled {
    double value = 0.0;            // what the part paid of the debt
    double paid_amount_base = 0.0; // the debt's paid amount now
    bool is_paid = false;
};

// Settles the debt (read again, locked) with one gold part: a receivable
// takes the gold into stock, a payable hands it over. A money debt values
// the gold at the definition's purchase price (receivable) or sale price
// (payable); a goods debt at its own value per unit, at which received
// gold also enters stock.
GoldPartSettled settle_debt_with_gold_part(const GoldSettlementBooks& books, const std::string& debt_id,
                                           const std::string& product, double quantity, const std::string& depot);

// The open money per currency (above 0.01) and the open goods per product
// (above 0.001), each sorted and joined by " | ", the two joined by
// "<br>"; "" when nothing is open. Goods without a product are left out.
std::string debt_summary_string(const std::vector<db::Record>& records);

}  // namespace varnek::crm
