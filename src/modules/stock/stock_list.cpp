/*
 * Builds one page of the stock list, its total and, on request, the sums of the groups on it. The
 * filter first becomes a WHERE text with its parameters in matching order; the count, the page and
 * the group sums all reuse that condition and are read in one call. The page rows are then mapped
 * to records through the manager and gathered into display groups, which take their sums from the
 * third result. A scope that admits no depot ends the work before these reads.
 */
#include "modules/stock/stock_list.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "core/db/aggregate_data_manager.h"
#include "modules/stock/row_values.h"
#include "modules/stock/stock_manager.h"

namespace varnek::stock {
using db::Params;

namespace {

// 3 gives "%s, %s, %s". 0 gives an empty text, and "IN ()" is not valid SQL, so the callers test
// for empty lists first.
std::string placeholders(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += i ? ", %s" : "%s";
    return out;
}

void append(Params& to, const Params& from) { to.insert(to.end(), from.begin(), from.end()); }

std::vector<std::string> listed_profiles(StockManager& m) {
    if (m.data_manager().is_aggregate()) return m.data_manager().profile_ids();
    return {m.profile_id()};
}

// The ids of the live depots bearing one of the names in the listed
// profiles.
std::vector<std::string> depot_ids(StockManager& m, const std::vector<std::string>& profiles,
                                   const std::vector<std::string>& names) {
    if (names.empty() || profiles.empty()) return {};
    // The parameters follow the order of the placeholders in the statement: profiles, then names.
    Params params(profiles.begin(), profiles.end());
    for (const auto& n : names) params.emplace_back(n);
    const Rows rows = m.db().fetch_all("SELECT id FROM depots WHERE profile_id IN (" + placeholders(profiles.size()) +
                                           ") AND is_deleted = 0 AND name IN (" + placeholders(names.size()) + ")",
                                       params);
    std::vector<std::string> ids;
    for (const auto& r : rows) ids.push_back(r.get("id").to_text());
    return ids;
}

// Statement parts of the filtered rows, on the alias `s`.
struct Condition {
    std::string where;  // without the keyword
    Params params;
    bool nothing = false;  // the scope admits no depot
};

Condition condition_of(StockManager& m, const StockListFilter& f) {
    Condition c;
    const std::vector<std::string> profiles = listed_profiles(m);
    if (profiles.empty()) {
        c.nothing = true;
        return c;
    }
    c.where = "s.profile_id IN (" + placeholders(profiles.size()) +
              ") AND s.stock_type = %s AND s.is_deleted = 0 AND s.quantity > 0";
    c.params.assign(profiles.begin(), profiles.end());
    c.params.emplace_back(m._stock_type_value());
    // The scope and the depot filter below are joined by AND, so choosing a depot outside the
    // scope lists nothing, and a filter name that matches no depot still leaves the scope in
    // force.
    if (f.depot_scope) {
        const std::vector<std::string> ids = depot_ids(m, profiles, *f.depot_scope);
        if (ids.empty()) {
            c.nothing = true;
            return c;
        }
        c.where += " AND s.depot_id IN (" + placeholders(ids.size()) + ")";
        c.params.insert(c.params.end(), ids.begin(), ids.end());
    }
    if (f.depot_name && !f.depot_name->empty()) {
        const std::vector<std::string> ids = depot_ids(m, profiles, {*f.depot_name});
        if (!ids.empty()) {
            c.where += " AND s.depot_id IN (" + placeholders(ids.size()) + ")";
            c.params.insert(c.params.end(), ids.begin(), ids.end());
        }
    }
    if (f.item_type && !f.item_type->empty()) {
        c.where += " AND s.item_type_name = %s";
        c.params.emplace_back(*f.item_type);
    }
    return c;
}

// The SQL twin of pricing_basis; the two must change together. A row of quantity 1 with 5.2 grams
// counts 5.2, a row of quantity 4 without grams counts 4.
constexpr const char* BASIS = "CASE WHEN COALESCE(s.quantity_gr, 0) > 0 THEN s.quantity_gr ELSE s.quantity END";

using GroupKey = std::tuple<std::string, std::string, std::string>;  // profile, item, depot id

GroupKey key_of(const Row& r) {
    // The "\x01" stands for NULL, so a NULL depot and an empty one stay separate keys, as they do
    // in the query's GROUP BY.
    const auto text = [&](const char* n) { return r.get(n).is_null() ? std::string("\x01") : r.get(n).to_text(); };
    return {text("profile_id"), text("item_type_name"), text("depot_id")};
}

}  // namespace

double pricing_basis(double quantity, double grams) { return grams > 0 ? grams : quantity; }

StockListPage read_stock_list(StockManager& m, int page, int page_size, const StockListFilter& filter,
                              bool with_groups) {
    StockListPage out;
    const Condition c = condition_of(m, filter);
    if (c.nothing) return out;
    const int size = page_size < 1 ? 50 : page_size;
    // Page 3 of size 50 starts at offset 100. The cast comes before the multiplication, so a large
    // page number does not overflow int.
    const long long offset = static_cast<long long>(page < 1 ? 0 : page - 1) * size;

    // The index on (profile, kind, deleted, item, depot, creation, id)
    // gives this order.
    const std::string where = " WHERE " + c.where;
    // Shared by the page read and the group read, so both pick the same rows. The closing id
    // settles ties in created_at; without it a row could repeat or go missing between pages.
    const std::string page_tail = where + " ORDER BY s.item_type_name, s.depot_id, s.created_at, s.id LIMIT " +
                                  std::to_string(size) + " OFFSET " + std::to_string(offset);
    std::vector<db::BaseDBAdapter::Read> reads{
        {"SELECT COUNT(*) AS n FROM stock_items AS s" + where, c.params},
        {"SELECT s.*, d.name AS _depot_name FROM stock_items AS s LEFT JOIN depots AS d ON d.id = s.depot_id"
         " AND d.profile_id = s.profile_id AND d.is_deleted = 0" +
             page_tail,
         c.params}};
    if (with_groups) {
        // The groups of the page's rows, summed over all their rows, in the
        // same round trip.
        Params params = c.params;
        // The condition stands twice in the group statement, in the inner page and in the outer
        // join, so its parameters are bound twice.
        append(params, c.params);
        // The LIMIT sits in the innermost select, so the page is cut before DISTINCT reduces it to
        // groups. The join then brings in the groups' rows from other pages too. <=> matches NULL
        // with NULL, which = would not, so rows without an item name or depot keep their sums.
        reads.push_back(
            {std::string("SELECT k.profile_id, k.item_type_name, k.depot_id, SUM(s.quantity) AS qty, SUM(") + BASIS +
                 ") AS basis_qty, SUM((" + BASIS +
                 ") * s.purchase_price_base) AS val FROM (SELECT DISTINCT p.profile_id, p.item_type_name, "
                 "p.depot_id FROM (SELECT s.profile_id, s.item_type_name, s.depot_id FROM stock_items AS s" +
                 page_tail +
                 ") AS p) AS k JOIN stock_items AS s ON s.profile_id = k.profile_id AND s.item_type_name <=> "
                 "k.item_type_name AND s.depot_id <=> k.depot_id" +
                 " AND " + c.where + " GROUP BY k.profile_id, k.item_type_name, k.depot_id",
             params});
    }
    std::vector<Rows> read = m.db().fetch_all_each(reads);
    // Results come in the order of reads: 0 the count, 1 the page, 2 the group sums, which exist
    // only with with_groups.
    if (!read[0].empty()) out.total = static_cast<std::int64_t>(read[0][0].get("n").to_number().value_or(0));

    const bool aggregate = m.data_manager().is_aggregate();
    const auto& branch_names = m.data_manager().profile_map();
    const auto branch_of = [&](const Row& r) -> std::optional<std::string> {
        if (!aggregate) return std::nullopt;
        const auto it = branch_names.find(r.get("profile_id").to_text());
        return it != branch_names.end() ? it->second : std::string(db::UNKNOWN_BRANCH_NAME);
    };
    std::map<GroupKey, Row> sums;
    if (with_groups)
        for (const Row& r : read[2]) sums.emplace(key_of(r), r);

    // Page groups by item, depot name and branch; each stored group adds
    // its sums once.
    using ShownKey = std::tuple<std::string, std::string, std::string>;
    std::map<ShownKey, std::size_t> shown;
    std::map<ShownKey, std::vector<GroupKey>> added;
    for (const Row& row : read[1]) {
        auto record = m._map_sql_to_dataclass(row);
        // A row that does not map is left out of the page and its groups, though the total still
        // counts it.
        if (!record) continue;
        const std::optional<std::string> branch = branch_of(row);
        if (branch) record->set_attr("_branch_name", *branch);
        if (with_groups) {
            const ShownKey sk{record->text("item_type"), record->text("depot_name"), branch.value_or("")};
            // The map keeps an index into out.groups, not a reference, because push_back may move
            // the elements.
            auto [it, fresh] = shown.emplace(sk, out.groups.size());
            if (fresh) out.groups.push_back({std::get<0>(sk), std::get<1>(sk), branch, 0, 0, 0, {}});
            StockListGroup& g = out.groups[it->second];
            g.ids.push_back(record->text("id"));
            const GroupKey gk = key_of(row);
            auto& done = added[sk];
            // Several stored groups can share one display group, such as two deleted depots both
            // shown as "Unknown", and each adds its sums. Three page rows of one stored group
            // summing to 12 must show 12, not 36, hence the list of keys already added.
            if (std::find(done.begin(), done.end(), gk) == done.end()) {
                done.push_back(gk);
                if (const auto s = sums.find(gk); s != sums.end()) {
                    g.qty += to_float(s->second.get("qty"));
                    g.basis_qty += to_float(s->second.get("basis_qty"));
                    g.val += to_float(s->second.get("val"));
                }
            }
        }
        out.rows.push_back(std::move(*record));
    }
    return out;
}

}  // namespace varnek::stock
