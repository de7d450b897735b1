/*
 * Stops a booking by throwing at the first account, then the first depot, that the user may not
 * use. Payment parts split two ways: money parts lead to an account check, stock trades join the
 * cart lines in one set of depot names.
 */
#include "modules/sales/booking_access.h"

#include <set>

#include "core/errors.h"
#include "modules/stock/depot_manager.h"

namespace varnek::sales {

bool user_is_admin(const Map& user) { return user.get("role").to_text() == "admin"; }

bool user_scope_lists(const Map& user, const char* scope_key, const std::string& id) {
    const Value& allowed = user.get(scope_key);
    // A scope that is not a list grants nothing.
    if (!allowed.is_list()) return false;
    for (const Value& v : allowed.as_list())
        if (v.to_text() == id) return true;
    return false;
}

std::set<std::string> booking_depot_names(const BookingContext& ctx) {
    std::set<std::string> depot_names;
    for (const PaymentPart& part : ctx.payment_breakdown)
        if (!part.is_money() && part.is_stock_trade()) depot_names.insert(part.depot);
    // The set absorbs repeats: a trade in B with lines in A and B yields A, B.
    for (const CartLine& line : ctx.lines) depot_names.insert(line.depot);
    return depot_names;
}

void check_booking_access(const Map& user, const BookingContext& ctx, stock::DepotManager& depots,
                          db::Cursor* cursor) {
    const bool admin = user_is_admin(user);
    for (const PaymentPart& part : ctx.payment_breakdown) {
        if (!part.is_money()) continue;
        // Any method other than exactly "cash" is checked against the card accounts.
        const char* scope = part.method == "cash" ? "allowed_cash_accounts" : "allowed_card_accounts";
        if (!admin && !user_scope_lists(user, scope, part.account_id))
            throw PermissionError("The signed-in user may not use the " + part.method + " account: " + part.account_id);
    }
    for (const std::string& name : booking_depot_names(ctx)) {
        // Scopes hold ids but bookings carry names, so the name is resolved first, for admins too:
        // an unknown depot stops them as well.
        const auto id = depots.get_id_by_name(name, cursor);
        if (!id) throw NotFoundError("Depo bulunamadı: " + name);
        if (!admin && !user_scope_lists(user, "allowed_depots", *id))
            throw PermissionError("The signed-in user may not use the depot: " + name);
    }
}

}  // namespace varnek::sales
