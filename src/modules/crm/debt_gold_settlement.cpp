/*
 * Pays one debt with a quantity of gold inside a single transaction. The debt row is locked and
 * read first, then the gold is given a value per unit, moved into or out of stock, added to the
 * debt's paid amount and entered on the person's account. All writes share one cursor, and an
 * exception from any step leaves the lambda, so a stock move cannot stay behind without its debt
 * update.
 */
#include "modules/crm/debt_gold_settlement.h"

#include "core/datetime.h"
#include "core/db/data_manager.h"
#include "core/db/records.h"
#include "core/db_adapters/base_db_adapter.h"
#include "core/number_text.h"
#include "modules/cash/currency_manager.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/crm/debt_manager.h"
#include "modules/crm/debt_views.h"
#include "modules/crm/ledger_description.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_errors.h"
#include "modules/stock/stock_manager.h"

namespace varnek::crm {

GoldPartSettled settle_debt_with_gold_part(const GoldSettlementBooks& books, const std::string& debt_id,
                                           const std::string& product, double quantity, const std::string& depot) {
    GoldPartSettled settled;
    books.data.db().transaction_scope([&](db::Cursor& cursor) {
        // FOR UPDATE holds the row until the transaction ends. The new paid amount is computed
        // from the amount read here, so a second payment running at the same time must wait and
        // then adds to the updated figure.
        cursor.execute("SELECT * FROM debt_records WHERE id = %s AND profile_id = %s AND is_deleted = 0 FOR UPDATE",
                       {debt_id, books.debts.profile_id()});
        const auto row = cursor.fetchone();
        const auto debt = row ? books.debts._map_sql_to_dataclass(*row) : std::nullopt;
        if (!debt) throw NotFoundError("Borç kaydı bulunamadı: " + debt_id);
        const bool receivable = debt->text("record_type") == "Receivable";
        const double total = safe_to_float(debt->get("total_amount_base"), 0.0);

        double unit = 0.0;
        if (is_money_debt(*debt)) {
            const auto definition = books.products.find_by_attribute("product_name", product);
            if (!definition) throw GoldPartRefused(GOLD_DEFINITION_MISSING + product);
            // Gold taken in counts at what the shop pays for it, gold handed over at what it sells
            // for. The price is converted to the base currency because it is set against
            // total_amount_base.
            const char* price = receivable ? "default_purchase_price" : "default_sale_price";
            const char* currency = receivable ? "purchase_currency" : "sale_currency";
            unit = books.currency._convert_to_base_currency(safe_to_float(definition->get(price), 0.0),
                                                            definition->text(currency));
        } else {
            // A goods debt is valued by its own value per unit, which a debt
            // without a quantity does not have.
            const double owed = safe_to_float(debt->get("product_quantity"), 0.0);
            // Guards the division below. With a total of 12000 for a quantity of 4 the unit is
            // 3000, so handing over 1.5 pays 4500.
            if (owed == 0.0) throw GoldPartRefused(GOODS_DEBT_WITHOUT_QUANTITY);
            unit = total / owed;
        }
        const double value = quantity * unit;

        if (receivable) {
            books.stock.add_or_update_stock(product, quantity, unit, depot, &cursor);
        } else {
            // A false return, too little stock and an unknown stock entry all become the same
            // refusal, so the caller handles one exception type for a payable that cannot be
            // covered.
            try {
                if (!books.stock.remove_stock(product, quantity, depot, &cursor)) throw GoldPartRefused(GOLD_STOCK_SHORT);
            } catch (const stock::InsufficientStockError&) {
                throw GoldPartRefused(GOLD_STOCK_SHORT);
            } catch (const NotFoundError&) {
                throw GoldPartRefused(GOLD_STOCK_SHORT);
            }
        }

        // Adds to what was paid before without capping at the total, so an overpayment stays
        // visible in the paid amount.
        const double paid = safe_to_float(debt->get("paid_amount_base"), 0.0) + value;
        // The 0.01 tolerance absorbs rounding: with a total of 1000, a paid amount of 999.995
        // closes the debt and 999.98 does not.
        const bool closed = paid >= total - 0.01;
        // A part payment keeps the stored payment date and never reopens a debt already marked
        // paid.
        const Map changes{{"paid_amount_base", paid},
                          {"is_paid", closed || debt->get("is_paid").truthy()},
                          {"payment_date", closed ? Value(Date::today().format("%d.%m.%Y")) : debt->get("payment_date")}};
        // Throwing here also undoes the stock move made above.
        if (!books.debts.update_item(debt_id, changes, &cursor))
            throw DatabaseError("Borç kaydı güncellenemedi: " + debt_id);
        // A receivable is credited and a payable debited, which moves the person's balance of
        // debit minus credit towards zero in both cases.
        books.history.add_item(db::records::CustomerHistoryEvent().make({
                                   {"person_full_name", debt->get("person_full_name")},
                                   {"event_date", DateTime::now().iso()},
                                   {"event_type", "ödeme (Altınla)"},
                                   {"credit_original", receivable ? value : 0.0},
                                   {"debt_original", receivable ? 0.0 : value},
                                   {"currency", debt->get("currency")},
                                   {"description", number::fixed(quantity, 3) + " " + product + " (" + depot + ")"},
                                   {"related_id", debt_id},
                               }),
                               &cursor);
        settled = {value, paid, closed};
    });
    return settled;
}

std::string debt_summary_string(const std::vector<db::Record>& records) { return debt_summary_body(records); }

}  // namespace varnek::crm
