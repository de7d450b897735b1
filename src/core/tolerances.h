#pragma once
// The tolerances amounts are compared with. Amounts outside the exact
// decimal sums are doubles, so "settled", "covered" and "zero" are always
// read within one of these.

#include <cmath>

namespace varnek::tolerance {

// Money amounts: a cent. Payments cover a total, and amounts are shown, to
// within this.
inline constexpr double kMoney = 0.01;
// Balances and remainders: a balance within this of zero is settled, a
// remainder above it is taken on credit.
inline constexpr double kBalance = 0.001;
// Stock quantities and unit costs: stock covers a quantity, and two unit
// costs are the same, to within this.
inline constexpr double kQuantity = 0.0001;

// A balance that has not come back to zero.
inline bool balance_open(double balance) { return std::fabs(balance) > kBalance; }
// Two money amounts further apart than a cent.
inline bool money_differs(double a, double b) { return std::fabs(a - b) > kMoney; }
// Two quantities further apart than the quantity tolerance.
inline bool quantity_differs(double a, double b) { return std::fabs(a - b) > kQuantity; }
// Stock held that covers the quantity asked for.
inline bool quantity_covers(double held, double asked) { return held + kQuantity >= asked; }

}  // namespace varnek::tolerance
