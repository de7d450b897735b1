#pragma once
// The counter-sale booking service: one sale or purchase, as the counter
// screen prepared it and the payment dialog split its payment, written
// whole or not at all. Everything that needs no database (the values that
// cannot be true refused, the summary, the description, the ids) is worked
// out first; then one transaction scope
// writes, on its one cursor, the customer history event, the payment parts,
// the cart lines and, for a sale, the sales row and its tax application.
// Any error inside the scope, and any write the stock ledger declines,
// rolls the whole booking back and reaches the caller unchanged.

#include <optional>

#include "core/value.h"
#include "modules/sales/transaction_managers.h"

namespace varnek::db {
class BaseDBAdapter;
class DataManager;
}  // namespace varnek::db
namespace varnek::cash {
class CurrencyManager;
}

namespace varnek::sales {

class TransactionService {
public:
    TransactionService(db::DataManager& data_manager, TransactionManagers managers,
                       cash::CurrencyManager& currency_manager, std::optional<Map> current_user);

    // Books the context (cart, person_name, stock_type, is_sale,
    // payment_breakdown, products_sold_data, display_currency, and the
    // optional tax_snapshot and details_json). Returns generated_barcodes,
    // and for a sale sale_id and tax_application_id.
    Map process_pos_transaction(const Map& context);

    db::BaseDBAdapter* db;
    TransactionManagers managers;
    cash::CurrencyManager* currency_manager;
    // The signed-in user; set by the main window before any booking runs.
    std::optional<Map> current_user;
};

}  // namespace varnek::sales
