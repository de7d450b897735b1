#pragma once
// The values of a booking that cannot be true, refused before its
// transaction opens, so that a refused booking writes nothing and queues
// nothing. Whatever the screens check, a careless screen or a damaged cart
// must not book goods that leave the shop but not the ledger, a payment
// read as 0 or below 0, or a sale without lines.
//
// Numbers keep their reading rule (the later mark is the decimal mark,
// blank counts as empty); what is given but is no finite number at all is
// refused here instead of being read as 0. Every refusal is an
// InvalidValueError whose text names the line, payment or piece.

#include "modules/sales/booking_payload.h"
#include "modules/sales/booking_summary.h"

namespace varnek::sales {

// Amounts, quantities and totals at or above this magnitude do not fit
// the ledgers' DECIMAL(19, 4) columns.
inline constexpr double kLargestStoredNumber = 1e15;

// The cart, its lines, the payment parts with their gold pieces, the
// detail rows and the tax snapshot's totals.
void check_booking_values(const BookingContext& ctx);

// The totals that the summary worked out from them.
void check_booking_totals(const BookingContext& ctx, const BookingSummary& summary);

}  // namespace varnek::sales
