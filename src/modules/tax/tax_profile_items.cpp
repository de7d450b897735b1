/*
 * Loads the taxes of one tax profile as a map and replaces them as a whole. Both directions read
 * priorities through priority_value but treat a refusal differently: loading falls back to 0,
 * while saving lets the error escape and undo the transaction. All statements of a save, its
 * change events and inserts included, run on the one cursor of that transaction.
 */
#include "modules/tax/tax_profile_items.h"

#include <cmath>

#include "core/db/change_capture.h"
#include "core/db/data_manager.h"
#include "core/db/records.h"
#include "core/errors.h"
#include "core/text.h"
#include "modules/tax/tax_managers.h"

namespace varnek::tax {
namespace {

constexpr const char* ITEMS_TABLE = "tax_profile_items";

// A priority as a whole number: missing, empty or 0 give 0; whole numbers,
// floating-point numbers (cut towards zero) and texts of digits are read;
// anything else is refused.
std::int64_t priority_value(const Value& v) {
    if (!v.truthy()) return 0;
    if (v.is_bool()) return v.as_bool() ? 1 : 0;
    if (v.is_int()) return v.as_int();
    if (v.is_double() || v.is_decimal()) {
        const double d = v.as_double();
        // The bound keeps the cast inside the 64-bit range, which ends near 9.22e18; -2.7 becomes
        // -2. NaN, infinity and larger values fall through to the throw.
        if (std::isfinite(d) && std::fabs(d) < 9e18) return static_cast<std::int64_t>(d);
    } else if (v.is_string()) {
        const std::string s = text::strip(v.as_string());
        std::size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
        // At least one digit must follow the sign, and at most 18 may, so n cannot overflow in the
        // loop below.
        bool digits = i < s.size() && s.size() - i <= 18;
        std::int64_t n = 0;
        for (; digits && i < s.size(); ++i) {
            if (s[i] < '0' || s[i] > '9') digits = false;
            else n = n * 10 + (s[i] - '0');
        }
        // For "-12" the loop starts after the sign and builds 1, then 12, and the sign is applied
        // here.
        if (digits) return s[0] == '-' ? -n : n;
    }
    throw InvalidValueError("Priority is not a whole number: " + v.to_text());
}

}  // namespace

TaxProfileItemsStore::TaxProfileItemsStore(db::DataManager& data_manager, TaxProfileItemManager& item_manager)
    : data_manager_(&data_manager), item_manager_(&item_manager) {}

Map TaxProfileItemsStore::load_items_map(const std::string& tax_profile_id) {
    Rows rows;
    try {
        rows = data_manager_->db().fetch_all(
            "SELECT tax_id, priority, enabled_by_default FROM tax_profile_items WHERE profile_id=%s AND "
            "tax_profile_id=%s",
            {data_manager_->profile_id(), tax_profile_id});
    } catch (...) {
        return {};
    }
    Map out;
    for (const Row& row : rows) {
        const std::string tax_id = text::strip(row.get("tax_id").is_null() ? "" : row.get("tax_id").to_text());
        if (tax_id.empty()) continue;
        std::int64_t priority = 0;
        try {
            // A stored priority that cannot be read leaves the 0 set above, so one bad row does
            // not hide the rest.
            priority = priority_value(row.get("priority"));
        } catch (const InvalidValueError&) {
        }
        // A column absent from the row means enabled, but a null in it means not enabled.
        const bool enabled = !row.contains("enabled_by_default") || row.get("enabled_by_default").truthy();
        out.set(tax_id, Map{{"priority", Value(priority)}, {"enabled_by_default", enabled}});
    }
    return out;
}

void TaxProfileItemsStore::save_items(const std::string& tax_profile_id, const List& selected_items) {
    if (data_manager_->is_aggregate()) throw PermissionError(db::READ_ONLY_UPDATE_MESSAGE);
    db::BaseDBAdapter& db = data_manager_->db();
    const std::string& profile_id = data_manager_->profile_id();
    db.transaction_scope([&](db::Cursor& cursor) {
        // The full rows are read before the delete because the change events below need their
        // contents, and FOR UPDATE holds them until the transaction ends.
        cursor.execute("SELECT * FROM tax_profile_items WHERE profile_id=%s AND tax_profile_id=%s FOR UPDATE",
                       {profile_id, tax_profile_id});
        const Rows current = cursor.fetchall();
        // Deleting comes before inserting so that a tax kept in the new selection does not meet
        // its own old row.
        cursor.execute("DELETE FROM tax_profile_items WHERE profile_id=%s AND tax_profile_id=%s",
                       {profile_id, tax_profile_id});
        if (cursor.rowcount() > 0) {
            for (const Row& row : current) {
                const std::string id = row.get("id").is_null() ? "" : row.get("id").to_text();
                // A row without an id gets no event, as the event refers to its row by id.
                if (id.empty()) continue;
                db::queue_row_sync_event(db, ITEMS_TABLE, profile_id, db::SYNC_ACTION_DELETE, id, row, std::nullopt,
                                         &cursor, std::nullopt, Map{{"source", TAX_PROFILE_ITEMS_SAVE_SOURCE}});
            }
        }
        for (const Value& entry : selected_items) {
            // An entry that is not a map is not skipped: it goes on as an empty map, with an empty
            // tax id, priority 0 and the flag on.
            const Map item = entry.is_map() ? entry.as_map() : Map{};
            const Value& tax_id = item.get("tax_id");
            const db::Record record = db::records::TaxProfileItem().make(Map{
                {"tax_profile_id", tax_profile_id},
                {"tax_id", tax_id.truthy() ? tax_id.to_text() : std::string()},
                {"priority", Value(priority_value(item.get("priority")))},
                {"enabled_by_default", !item.contains("enabled_by_default") || item.get("enabled_by_default").truthy()},
            });
            // Passing the cursor keeps the insert in this transaction, where the old rows are
            // already gone.
            item_manager_->add_item(record, &cursor);
        }
    });
}

}  // namespace varnek::tax
