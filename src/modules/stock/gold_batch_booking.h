#pragma once
// Books a batch of barcoded gold pieces taken into a depot ("Purchase")
// or out of it ("Sale") in one go, as the batch dialog returns it: the
// stock pieces, each piece's barcode history and one line in a person's
// account history, all in one transaction.

#include <string>
#include <vector>

#include "core/value.h"

namespace varnek::cash {
class CurrencyManager;
}
namespace varnek::crm {
class CustomerHistoryManager;
}

namespace varnek::stock {

class BarcodeHistoryManager;
class ProductDefinitionManager;
class StockManager;

// The account line of a batch goes to this person when none is shown.
inline constexpr const char* CASH_CUSTOMER = "Peşin Müşteri";

struct GoldBatchLedgers {
    StockManager& stock;
    ProductDefinitionManager& products;
    BarcodeHistoryManager& barcodes;
    crm::CustomerHistoryManager& history;
    // Converts a definition's purchase price to the base currency; none
    // takes it as it is.
    const cash::CurrencyManager* currency = nullptr;
};

// The account line's description: "Hızlı Altın <Alış|Satış> (<n> Adet,
// <g>gr) - Depo: <depot>\nDetay: <barcode> (<w>gr), ...".
std::string gold_batch_description(const std::string& mode, const Map& batch);

// Books `batch` (items, depot, total_qty, total_gram) for `person`; the
// barcodes booked, in item order. An unknown depot raises NotFoundError;
// pieces missing from the depot on exit raise InsufficientStockError;
// any failure rolls the whole batch back.
std::vector<std::string> book_gold_batch(const std::string& mode, const Map& batch, const std::string& person,
                                         const GoldBatchLedgers& ledgers);

}  // namespace varnek::stock
