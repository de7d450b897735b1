#pragma once
// The records that one counter-sale booking writes, built from its context
// and summary: the customer history event, the money rows of cash and card
// parts, the sales row, the stored tax snapshot and its tax application.

#include <optional>
#include <string>
#include <vector>

#include "core/db/record.h"
#include "modules/sales/booking_summary.h"

namespace varnek::sales {

// The clock readings and ids of one booking, made before it writes.
struct BookingStamp {
    std::string transaction_date;  // "%d.%m.%Y"
    std::string event_time;        // local ISO time, microseconds when not zero
    std::optional<std::string> sale_id;             // sales only
    std::optional<std::string> tax_application_id;  // sales only

    static BookingStamp now(bool is_sale);
};

db::Record history_event(const BookingContext& ctx, const BookingSummary& summary, const BookingStamp& stamp);

// The money row of a cash or card part, pointing at the history event.
db::Record money_row(const BookingContext& ctx, const BookingSummary& summary, const BookingStamp& stamp,
                     const PaymentPart& part, const std::string& history_event_id,
                     const cash::CurrencyManager& currency);

// Each part's account name, else its method type, joined with ", ".
std::string payment_summary(const std::vector<PaymentPart>& payment_breakdown);

db::Record sales_row(const BookingContext& ctx, const BookingSummary& summary, const BookingStamp& stamp);

// The snapshot as stored with a sale: the context's snapshot (or a
// version-1 fallback when it is empty) with source_table, source_id and
// tax_application_id added.
Map stored_snapshot(const BookingContext& ctx, const BookingSummary& summary, const BookingStamp& stamp);

db::Record tax_application(const BookingContext& ctx, const BookingSummary& summary, const BookingStamp& stamp,
                           const Map& snapshot);

}  // namespace varnek::sales
