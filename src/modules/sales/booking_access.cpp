#include "modules/sales/booking_access.h"

#include <set>

#include "core/config/language.h"
#include "core/errors.h"
#include "modules/sales/booking_readers.h"
#include "modules/stock/depot_manager.h"

namespace varnek::sales {

namespace {

bool is_admin(const Map& user) { return user.get("role").to_text() == "admin"; }

bool listed(const Map& user, const char* scope_key, const std::string& id) {
    const Value& allowed = user.get(scope_key);
    if (!allowed.is_list()) return false;
    for (const Value& v : allowed.as_list())
        if (v.to_text() == id) return true;
    return false;
}

bool is_money_part(const std::string& method) { return method == "cash" || method == "card"; }

// A product part that moves stock: a product name and a quantity above 0.
bool is_stock_trade(const Map& part) {
    return part.get("method_type").to_text() == "product" && !part.get("account_id").to_text().empty() &&
           to_float(part.get("amount"), 0.0) > 0.0;
}

}  // namespace

std::string trade_depot(const Map& part) {
    const std::string name = part.get("depot_name").to_text();
    return name.empty() ? config::get_default_depot_name() : name;
}

std::string line_depot(const Map& line) {
    return line.contains("depot_name") ? line.get("depot_name").to_text() : config::get_default_depot_name();
}

void check_booking_access(const Map& user, const BookingContext& ctx, stock::DepotManager& depots) {
    const bool admin = is_admin(user);
    std::set<std::string> depot_names;
    for (const Value& p : ctx.payment_breakdown) {
        const Map& part = as_map_or_empty(p);
        const std::string method = part.get("method_type").to_text();
        if (is_money_part(method)) {
            const std::string account = part.get("account_id").to_text();
            const char* scope = method == "cash" ? "allowed_cash_accounts" : "allowed_card_accounts";
            if (!admin && !listed(user, scope, account))
                throw PermissionError("The signed-in user may not use the " + method + " account: " + account);
        } else if (is_stock_trade(part)) {
            depot_names.insert(trade_depot(part));
        }
    }
    for (const Value& l : ctx.products_sold_data) depot_names.insert(line_depot(as_map_or_empty(l)));

    for (const std::string& name : depot_names) {
        const auto id = depots.get_id_by_name(name);
        if (!id) throw NotFoundError("Depo bulunamadı: " + name);
        if (!admin && !listed(user, "allowed_depots", *id))
            throw PermissionError("The signed-in user may not use the depot: " + name);
    }
}

}  // namespace varnek::sales
