#pragma once
// What a booking may touch, checked first on its transaction's cursor: every
// cash or card account of its money parts against the signed-in user's
// allowed accounts, and every depot its trades and cart lines write to,
// which must be a live depot of the profile and one the user may use.
// Admins may use every account and depot.

#include <set>
#include <string>

#include "core/db_adapters/base_db_adapter.h"
#include "core/value.h"
#include "modules/sales/booking_payload.h"

namespace varnek::stock {
class DepotManager;
}

namespace varnek::sales {

// Whether the user is an admin, who may use every account and depot.
bool user_is_admin(const Map& user);
// Whether the user's scope list under that key (allowed_cash_accounts,
// allowed_card_accounts, allowed_depots) names the id.
bool user_scope_lists(const Map& user, const char* scope_key, const std::string& id);

// The depots a booking writes to: its trades' and its cart lines', each
// once, in name order.
std::set<std::string> booking_depot_names(const BookingContext& ctx);

// Throws PermissionError for an account or depot outside the user's
// scopes and NotFoundError for a depot name that no live depot bears.
// Nothing is written yet when it runs, so a refusal leaves nothing.
void check_booking_access(const Map& user, const BookingContext& ctx, stock::DepotManager& depots,
                          db::Cursor* cursor = nullptr);

}  // namespace varnek::sales
