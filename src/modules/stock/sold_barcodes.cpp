// The sold-barcode list: the sales of one day, from the movement history
// of every barcode rather than from the current sold flag, so a piece sold
// again later stays listed for its earlier day and a cancelled sale is not
// listed.

#include <QString>
#include <algorithm>
#include <array>
#include <set>

#include "core/datetime.h"
#include "core/text.h"
#include "modules/stock/barcode_history_manager.h"

namespace varnek::stock {
namespace {

// Unicode default lower case ("I" → "i"), not the Turkish mapping.
std::string lower(const std::string& s) { return QString::fromStdString(s).toLower().toStdString(); }

std::string trimmed(const Value& v) { return v.truthy() ? text::strip(v.to_text()) : std::string(); }

std::string first_non_empty(std::initializer_list<Value> values) {
    for (const auto& v : values)
        if (auto t = trimmed(v); !t.empty()) return t;
    return "";
}

// Depot words that name no particular depot.
bool is_generic_depot(const std::string& depot) {
    const std::string l = lower(depot);
    return l == "depo" || l == "stok" || l == "stock";
}

std::string day_of(const std::string& date_text) { return date_text.substr(0, date_text.find(' ')); }

using EntryKey = std::array<std::string, 5>;

}  // namespace

bool BarcodeHistoryManager::_is_sell_movement(const Value& movement) {
    if (!movement.is_map()) return false;
    if (lower(trimmed(movement["event"])) == "sell") return true;
    const std::string desc = lower(trimmed(movement["desc"]));
    for (const char* part : {"sat", "cik", "\xC3\xA7ik"})
        if (desc.find(part) != std::string::npos) return true;
    return false;
}

std::vector<Map> BarcodeHistoryManager::get_sold_entries(const std::optional<std::string>& date_str,
                                                         const std::optional<std::string>& depot_name,
                                                         const std::optional<std::vector<std::string>>& depot_scope) {
    if (depot_scope && depot_scope->empty()) return {};
    std::set<std::string> scope;
    if (depot_scope)
        for (const auto& d : *depot_scope) scope.insert(lower(text::strip(d)));
    const std::string wanted_day = text::strip(date_str.value_or(""));
    const std::string wanted_depot = lower(text::strip(depot_name.value_or("")));
    std::vector<Map> entries;
    std::set<EntryKey> seen;

    auto add = [&](EntryKey key, Map entry) {
        if (!seen.insert(std::move(key)).second) return false;
        entries.push_back(std::move(entry));
        return true;
    };

    // A sale of a day was written to its piece's row on that day or later
    // (a sale booked afterwards for an earlier day too), so only the rows
    // written to since the day before can hold one: the read stays the size
    // of the days since, not of the whole history.
    std::vector<db::Record> candidates;
    if (const auto day = parse_with_format(wanted_day, "%d.%m.%Y"))
        candidates = select_records("updated_at >= %s", {day->date.add_days(-1).iso() + " 00:00:00"});
    else
        candidates = get_all();

    for (const auto& record : candidates) {
        const Value& stored = record.get("movements");
        const List moves = stored.is_list() ? stored.as_list() : List{};
        std::vector<Map> sales;
        for (const auto& m : moves)
            if (m.is_map() && _is_sell_movement(m)) sales.push_back(m.as_map());
        const bool had_sales = !sales.empty();

        // A sale cancelled afterwards leaves the record unsold with that
        // sale as its last movement.
        if (!record.flag("is_sold") && !moves.empty()) {
            const Value last = moves.back().is_map() ? moves.back() : Value(Map{});
            if (_is_sell_movement(last)) {
                const std::string cancelled = trimmed(last["date"]);
                std::erase_if(sales, [&](const Map& m) { return trimmed(m.get("date")) == cancelled; });
            }
        }

        for (const auto& m : sales) {
            const std::string when = trimmed(m.get("date"));
            if (when.empty()) continue;
            if (!wanted_day.empty() && day_of(when) != wanted_day) continue;
            std::string depot = first_non_empty({m.get("depot"), m.get("from")});
            if (is_generic_depot(depot)) depot.clear();
            if (!wanted_depot.empty() && lower(depot) != wanted_depot) continue;
            if (depot_scope && !scope.contains(lower(depot))) continue;
            const std::string to = first_non_empty({m.get("target"), m.get("to"), record.get("sell_to")});
            const std::string how = first_non_empty({m.get("method"), record.get("sell_method")});
            add({record.text("barcode"), when, to, how, depot},
                Map{{"sell_date", when},
                    {"barcode", record.get("barcode")},
                    {"product_type", record.get("product_type")},
                    {"sell_to", to},
                    {"sell_method", how},
                    {"depot", depot}});
        }

        // A record without any sale movement stands in with its own fields.
        const std::string sell_date = record.text("sell_date");
        if (had_sales || sell_date.empty()) continue;
        if (!wanted_day.empty() && day_of(sell_date) != wanted_day) continue;
        EntryKey key{record.text("barcode"), sell_date, record.text("sell_to"), record.text("sell_method"), ""};
        if (seen.contains(key) || !wanted_depot.empty() || depot_scope) continue;
        add(std::move(key), Map{{"sell_date", sell_date},
                                {"barcode", record.get("barcode")},
                                {"product_type", record.get("product_type")},
                                {"sell_to", record.get("sell_to")},
                                {"sell_method", record.get("sell_method")},
                                {"depot", ""}});
    }

    const DateTime earliest = *DateTime::from_parts(1, 1, 1);
    auto sort_key = [&](const Map& e) { return _parse_event_datetime(e.get("sell_date")).value_or(earliest); };
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const Map& a, const Map& b) { return sort_key(a) > sort_key(b); });
    return entries;
}

}  // namespace varnek::stock
