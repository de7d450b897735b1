#pragma once
// What the depots page asks of the stock ledger beyond the managers' own
// calls: the contents of one depot (read by depot and quantity in the
// query), the deletion of an empty depot, and the transfers between two
// depots. A transfer is one transaction: every piece's depot change and
// history movement (or the bulk removal and addition) and its one movement
// line commit together, or nothing does.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/db/record.h"
#include "core/errors.h"

namespace varnek::db {
class Cursor;
}

namespace varnek::stock {

class BarcodeHistoryManager;
class DepotManager;
class StockManager;
class StockMovementManager;

// The stock managers of the three kinds, in the order the screens list
// them: gold products, scrap, Ziynet.
struct DepotKinds {
    StockManager& gold;
    StockManager& scrap;
    StockManager& ziynet;
};

// One row of a depot's contents.
struct DepotContentRow {
    std::string type;    // "Altın", "Hurda" or "Ziynet"
    std::string name;    // the item type, "Bilinmeyen" when empty
    std::string detail;  // the barcode, "(Yığın)" for a bulk row
    double qty = 0;
    double gram = 0;   // quantity_gr when not 0, else qty
    double value = 0;  // qty x unit cost
    std::string id;
    std::string manager;  // "product", "scrap" or "ziynet"
};

// The live rows of the manager's kind in the depot of exactly that name
// (letter case and blanks count), only those above 0 when `held_only`.
std::vector<db::Record> rows_in_depot(StockManager& stock, const std::string& depot_name, bool held_only,
                                      db::Cursor* cursor = nullptr);
// The rows above 0 of the three kinds in the depot, kind by kind.
std::vector<DepotContentRow> depot_contents(const DepotKinds& kinds, const std::string& depot_name);

// One row of a depot's export.
struct DepotExportRow {
    std::string type;       // "Altın" or "Hurda"
    std::string item_type;  // as stored, possibly empty
    double quantity = 0;
    double value = 0;  // quantity x unit cost
};
// The gold rows, then the scrap rows, of the depot of exactly that name,
// emptied rows too (Ziynet is left out), sorted stably by item type in
// code point order: rows of one item type keep gold before scrap.
std::vector<DepotExportRow> depot_export_rows(StockManager& gold, StockManager& scrap, const std::string& depot_name);

// A deadlock or lock wait time-out: the server rolled the transaction
// back, and running it again is how such a conflict is meant to end.
bool is_lock_conflict(const DatabaseError& e);
// Runs a whole transaction, again after a lock conflict (a few times, with
// a short pause); other errors and the last conflict pass on.
void retry_lock_conflicts(const std::function<void()>& transaction);

// A refused transfer; the text is the user's (a piece no longer in the
// source, an unknown depot).
class TransferError : public InvalidValueError {
public:
    using InvalidValueError::InvalidValueError;
};

// Moves the chosen gold pieces, each found in the source depot, to the
// destination with one history movement per piece and one movement line.
void transfer_pieces(StockManager& gold, BarcodeHistoryManager& history, StockMovementManager& movements,
                     const std::string& product, const std::vector<std::string>& barcodes, long long count,
                     const std::string& source, const std::string& destination, const std::string& user,
                     const std::string& description);
// Moves a bulk quantity first in, first out with its movement line;
// returns the unit cost it moved at. The shortfall raises
// InsufficientStockError, an unknown depot NotFoundError.
double transfer_bulk(StockManager& stock, StockMovementManager& movements, const std::string& product,
                     double quantity, const std::string& source, const std::string& destination,
                     const std::string& user);

enum class DepotDeletion { Deleted, HoldsStock, NotFound };
// Deletes the depot softly unless a stock row of any kind (emptied ones
// too) still names it; the test and the delete are one transaction.
DepotDeletion delete_empty_depot(DepotManager& depots, const std::string& depot_id);

}  // namespace varnek::stock
