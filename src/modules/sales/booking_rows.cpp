/*
 * Builds the records of a booking from its context, summary and stamp, and leaves the writing to
 * the caller. One BookingStamp has to serve all the records of a booking, because its ids tie them
 * together: the sale id is the key of the sales row and is repeated in the history event, the
 * stored snapshot and the tax application. Money rows point at the history event instead, so that
 * record and its id must exist before them.
 */
#include "modules/sales/booking_rows.h"

#include <vector>

#include "core/datetime.h"
#include "core/db/records.h"
#include "core/db_mysql/random_id.h"
#include "core/text.h"
#include "modules/cash/currency_manager.h"
#include "modules/sales/booking_readers.h"

namespace varnek::sales {

namespace {

Value optional_text(const std::optional<std::string>& s) { return s ? Value(*s) : Value(); }

}  // namespace

BookingStamp BookingStamp::now(bool is_sale) {
    BookingStamp s;
    s.transaction_date = Date::today().format("%d.%m.%Y");
    s.event_time = DateTime::now().iso();
    // The ids are made ahead of the writes so that rows can name each other whichever is written
    // first. A purchase leaves both unset.
    if (is_sale) {
        s.sale_id = db::new_uuid4();
        s.tax_application_id = db::new_uuid4();
    }
    return s;
}

// The open amount goes to one side of the account. With 250 outstanding, a sale records debt 250
// and credit 0, a purchase debt 0 and credit 250; transaction_amount is 250 in both.
db::Record history_event(const BookingContext& ctx, const BookingSummary& summary, const BookingStamp& stamp) {
    const double outstanding = summary.outstanding_display;
    return db::records::CustomerHistoryEvent().make(Map{
        {"person_full_name", ctx.person_name},
        {"event_date", stamp.event_time},
        {"event_type", summary.event_type},
        {"debt_original", ctx.is_sale ? outstanding : 0.0},
        {"credit_original", ctx.is_sale ? 0.0 : outstanding},
        {"currency", ctx.display_currency},
        {"description", summary.description_json},
        {"transaction_amount", outstanding},
        {"related_id", ctx.is_sale ? optional_text(stamp.sale_id) : Value()},
    });
}

db::Record money_row(const BookingContext& ctx, const BookingSummary& summary, const BookingStamp& stamp,
                     const PaymentPart& part, const std::string& history_event_id,
                     const cash::CurrencyManager& currency) {
    const double paid = part.paid();
    // A currency given with the part wins, even an empty one; the display currency stands in when
    // the key was absent.
    const std::string code = part.currency.value_or(ctx.display_currency);
    const double converted = currency._convert_to_base_currency(paid, code);
    // Presence picks the field and its value comes after: base_amount if its key is there, else
    // amount_base. If the picked one has no value, the converted amount is used, so a blank
    // base_amount leads to the conversion and not to amount_base.
    const double base = (part.base_amount.present ? part.base_amount : part.amount_base).or_else(converted);
    return db::records::FinancialTransaction().make(Map{
        {"transaction_date", stamp.transaction_date},
        {"transaction_type", ctx.is_sale ? "Income" : "Expense"},
        {"original_amount", paid},
        {"currency", code},
        {"base_amount", base},
        {"description", summary.description},
        {"person_full_name", ctx.person_name},
        {"related_id", history_event_id},
    });
}

// Names follow the order of the parts and are not merged, so two parts of the same account list it
// twice.
std::string payment_summary(const std::vector<PaymentPart>& payment_breakdown) {
    std::vector<std::string> names;
    for (const PaymentPart& part : payment_breakdown) names.push_back(part.label);
    return text::join(names, ", ");
}

// The sold lines are stored as the screen gave them, not rebuilt from the parsed lines. The id is
// the stamp's, which the history event of a sale already refers to; a fresh one is made for a
// stamp without it.
db::Record sales_row(const BookingContext& ctx, const BookingSummary& summary, const BookingStamp& stamp) {
    return db::records::Sale().make(Map{
        {"sale_date", stamp.transaction_date},
        {"customer_full_name", ctx.person_name},
        {"products_sold", ctx.products_sold_data},
        {"total_amount", summary.grand_total_display},
        {"currency", ctx.display_currency},
        {"payment_method", payment_summary(ctx.payment_breakdown)},
        {"id", stamp.sale_id ? *stamp.sale_id : db::new_uuid4()},
    });
}

Map stored_snapshot(const BookingContext& ctx, const BookingSummary& summary, const BookingStamp& stamp) {
    // Works on a copy, so the context's snapshot stays as it was given.
    Map snap = as_map_or_empty(ctx.tax_snapshot);
    // The fallback describes a sale without taxes: tax_total is 0.0, the lists are empty and both
    // other totals come from the summary.
    if (snap.empty()) {
        snap = Map{{"version", 1},
                   {"apply_taxes", false},
                   {"currency", ctx.display_currency},
                   {"customer_name", ctx.person_name},
                   {"note", ""},
                   {"subtotal", summary.subtotal_display},
                   {"tax_total", 0.0},
                   {"grand_total", summary.grand_total_display},
                   {"tax_profile_id", ""},
                   {"taxes", List{}},
                   {"fixed_items", List{}},
                   {"lines", List{}}};
    }
    // Set after the fallback so that both kinds of snapshot carry the link to their sale.
    snap.set("source_table", "sales");
    snap.set("source_id", stamp.sale_id.value_or(""));
    snap.set("tax_application_id", stamp.tax_application_id.value_or(""));
    return snap;
}

db::Record tax_application(const BookingContext& ctx, const BookingSummary& summary, const BookingStamp& stamp,
                           const Map& snapshot) {
    // A total that is missing, empty or the number zero in the snapshot gives way to the summary's
    // figure. With a fallback of 150, a snapshot total of 180 gives 180 and a total of 0 gives
    // 150.
    auto total = [&](const char* key, double fallback) {
        return to_float(first_truthy({snapshot.get(key), Value(fallback), Value(0.0)}), 0.0);
    };
    // The snapshot is expected to come from stored_snapshot with the same stamp, so that the ids
    // inside it match those of this row.
    return db::records::TaxApplication().make(Map{
        {"id", stamp.tax_application_id ? *stamp.tax_application_id : db::new_uuid4()},
        {"source_table", "sales"},
        {"source_id", stamp.sale_id.value_or("")},
        {"subtotal", total("subtotal", summary.subtotal_display)},
        {"tax_total", total("tax_total", 0.0)},
        {"grand_total", total("grand_total", summary.grand_total_display)},
        {"currency", ctx.display_currency},
        {"snapshot_json", snapshot},
    });
}

}  // namespace varnek::sales
