/*
 * Spreads one payment over a person's open money debts. The open rows are locked and sorted first,
 * the amount is checked against their total in the base currency, and only then is the account
 * movement booked, followed by the history line that points to it and the debts one after another.
 * These steps share the cursor of one transaction, so the list that was checked is the list that
 * gets paid.
 */
#include "modules/crm/debt_payment.h"

#include <algorithm>

#include "core/datetime.h"
#include "core/db/data_manager.h"
#include "core/db/records.h"
#include "core/db_adapters/base_db_adapter.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/financial_transaction_manager.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/crm/debt_manager.h"
#include "modules/crm/debt_views.h"

namespace varnek::crm {
namespace {

// Measured in the base currency: how far a payment may exceed the open total, and how far below
// its total a debt may stay and still count as paid.
constexpr double kTolerance = 0.01;

// The person's open money debts of that type and currency, locked for the
// rest of the transaction.
std::vector<db::Record> locked_open_debts(DebtManager& debts, const QuickPayment& payment, db::Cursor& cursor) {
    cursor.execute(
        "SELECT * FROM debt_records WHERE profile_id = %s AND person_full_name = %s AND record_type = %s "
        "AND is_paid = 0 AND is_deleted = 0 FOR UPDATE",
        {debts.profile_id(), payment.person, payment.record_type});
    std::vector<db::Record> out;
    for (const Row& row : cursor.fetchall()) {
        auto record = debts._map_sql_to_dataclass(row);
        // The database compares names without case and trailing blanks;
        // the payment is for exactly this person.
        if (!record || record->text("person_full_name") != payment.person) continue;
        if (!is_money_debt(*record) || record->text("currency") != payment.currency) continue;
        out.push_back(std::move(*record));
    }
    // The query has no ORDER BY, so the order in which debts are paid is decided here alone.
    return debts_oldest_first(std::move(out));
}

}  // namespace

QuickPaymentResult apply_quick_payment(const QuickPaymentBooks& books, const QuickPayment& payment,
                                       const std::optional<std::string>& line_description) {
    const bool collection = payment.record_type == "Receivable";
    // The debts are compared by their base amounts, so the payment is converted once and spread in
    // that unit; the movement and the history line still carry the amount in the payment's
    // currency.
    const double base_amount = books.currency._convert_to_base_currency(payment.amount, payment.currency);
    const std::string today = Date::today().format("%d.%m.%Y");
    QuickPaymentResult result;
    books.data.db().transaction_scope([&](db::Cursor& cursor) {
        std::vector<db::Record> open = locked_open_debts(books.debts, payment, cursor);
        if (open.empty()) throw QuickPaymentRefused(QuickPaymentRefused::Reason::no_open_debt);
        double open_total = 0.0;
        for (const auto& d : open) open_total += open_amount(d);
        if (base_amount > open_total + kTolerance)
            throw QuickPaymentRefused(QuickPaymentRefused::Reason::exceeds_open_total);

        db::Record movement = db::records::FinancialTransaction().make({
            {"transaction_date", today},
            {"transaction_type", collection ? "Income" : "Expense"},
            {"original_amount", payment.amount},
            {"currency", payment.currency},
            {"base_amount", base_amount},
            {"description", payment.description},
            {"person_full_name", payment.person},
        });
        books.ledger.add_item(movement, &cursor);
        // Taken after add_item, because the history line below stores this id as its related_id.
        result.transaction_id = movement.text("id");

        books.history.add_item(db::records::CustomerHistoryEvent().make({
                                   {"person_full_name", payment.person},
                                   {"event_date", DateTime::now().iso()},
                                   {"event_type", payment.event_type},
                                   {"credit_original", collection ? payment.amount : 0.0},
                                   {"debt_original", collection ? 0.0 : payment.amount},
                                   {"currency", payment.currency},
                                   {"description",
                                    line_description.value_or(payment.account_kind + " - " + payment.account_text)},
                                   {"related_id", result.transaction_id},
                               }),
                               &cursor);

        // With 150 to spread over debts open for 100 and 80, the first takes 100 and closes, the
        // second takes 50 and stays open with 30. An excess within kTolerance is left over at the
        // end and goes to no debt.
        double left = base_amount;
        for (const db::Record& debt : open) {
            if (left <= 0) break;
            const double share = std::min(left, open_amount(debt));
            // A debt with nothing open is passed over and does not appear in the changed list.
            if (share <= 0) continue;
            const double paid = debt.get("paid_amount_base").to_number().value_or(0.0) + share;
            const double total = debt.get("total_amount_base").to_number().value_or(0.0);
            const bool closed = paid >= total - kTolerance;
            // A debt that stays open keeps the payment_date it had; only closing it writes
            // today's.
            Map changes{{"paid_amount_base", paid},
                        {"is_paid", closed},
                        {"payment_date", closed ? Value(today) : debt.get("payment_date")}};
            const std::string id = debt.text("id");
            if (!books.debts.update_item(id, changes, &cursor))
                throw DatabaseError("Borç kaydı güncellenemedi: " + id);
            left -= share;
            result.changed.push_back(id);
        }
    });
    return result;
}

}  // namespace varnek::crm
