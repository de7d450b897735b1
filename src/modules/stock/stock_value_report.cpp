/*
 * Builds a fixed-width text report of stock value from per-item sums. The sums come either from
 * one grouped database read or from rows already in memory, and both routes yield lines in the
 * same byte order for the one function that lays out the text. Quantities and values stay in the
 * base currency until the text is written; only the value column and the total pass through the
 * caller's conversion.
 */
#include "modules/stock/stock_value_report.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <map>

#include "core/config/formats.h"
#include "core/db_adapters/base_db_adapter.h"
#include "modules/stock/stock_manager.h"

namespace varnek::stock {
namespace {

// Counts code points rather than bytes: a letter such as "ş" takes two bytes in UTF-8 but one
// place in the column, and padding by bytes would shift the columns after it.
std::size_t width_of(const std::string& s) { return static_cast<std::size_t>(QString::fromStdString(s).toUcs4().size()); }

// Pads on the right; a text already at or over the width comes back whole, so a caller that needs
// a hard limit must cut first.
std::string left(const std::string& s, std::size_t w) {
    const std::size_t n = width_of(s);
    return n >= w ? s : s + std::string(w - n, ' ');
}

std::string right(const std::string& s, std::size_t w) {
    const std::size_t n = width_of(s);
    return n >= w ? s : std::string(w - n, ' ') + s;
}

// Cuts between code points, never inside a multi-byte UTF-8 character, which a byte-wise substr
// could split into invalid text.
std::string cut(const std::string& s, std::size_t w) {
    const QList<uint> chars = QString::fromStdString(s).toUcs4();
    if (static_cast<std::size_t>(chars.size()) <= w) return s;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), static_cast<qsizetype>(w))
        .toStdString();
}

}  // namespace

// The database does the summing, and the sort follows here because a GROUP BY without ORDER BY
// promises no order.
std::vector<StockValueLine> stock_value_by_type(StockManager& stock) {
    // Grouped by the stored bytes: the column's collation would fold "ana"
    // into "Ana" and "Ana " into "Ana" (every name of a group is the same,
    // so MIN gives it back).
    const Rows rows = stock.db().fetch_all(
        "SELECT MIN(item_type_name) AS item_type, SUM(quantity) AS quantity, "
        "SUM(quantity * COALESCE(purchase_price_base, 0)) AS value FROM stock_items WHERE profile_id = %s AND "
        "stock_type = %s AND is_deleted = 0 AND quantity > 0 GROUP BY CAST(item_type_name AS BINARY)",
        {stock.profile_id(), stock._stock_type_value()});
    std::vector<StockValueLine> out;
    out.reserve(rows.size());
    for (const Row& r : rows)
        out.push_back({r.get("item_type").to_text(), r.get("quantity").to_number().value_or(0.0),
                       r.get("value").to_number().value_or(0.0)});
    // Byte order of UTF-8 is code point order.
    std::sort(out.begin(), out.end(),
              [](const StockValueLine& a, const StockValueLine& b) { return a.item_type < b.item_type; });
    return out;
}

std::string stock_value_report_text(const std::vector<StockValueLine>& lines, const std::string& base_currency,
                                    const std::string& display_currency,
                                    const std::function<double(double)>& to_display) {
    std::string out = left("Item Type", 25) + " | " + right("Quantity", 12) + " | " +
                      right("Avg. Purchase (" + base_currency + ")", 20) + " | " +
                      right("Total Value (" + display_currency + ")", 22) + "\n" + std::string(84, '-') + "\n";
    // Summed unconverted and converted once at the end, so the total does not add up the rounded
    // figures of the lines.
    double total = 0.0;
    for (const StockValueLine& line : lines) {
        total += line.value;
        // Weighted by quantity and left in the base currency, as its heading says. The guard keeps
        // a line with no quantity from dividing by zero.
        const double average = line.quantity > 0 ? line.value / line.quantity : 0.0;
        out += left(cut(line.item_type, 25), 25) + " | " + right(config::format_number(line.quantity, 3), 12) +
               " | " + right(config::format_number(average), 20) + " | " +
               right(config::format_number(to_display(line.value)), 22) + "\n";
    }
    out += std::string(84, '=') + "\n";
    // The conversion runs here even when there are no lines, so to_display must always hold a
    // callable function.
    out += right("TOTAL STOCK VALUE:", 60) + " " + right(config::format_number(to_display(total)), 22) + " " +
           display_currency;
    return out;
}

std::string stock_value_report(const std::vector<db::Record>& rows, const std::string& base_currency,
                               const std::string& display_currency,
                               const std::function<double(double)>& to_display) {
    std::map<std::string, StockValueLine> by_type;  // UTF-8 byte order is code point order
    for (const db::Record& r : rows) {
        const double quantity = r.real("quantity");
        // Written as a negation so that a NaN quantity is skipped too.
        if (!(quantity > 0)) continue;
        // The first row of a type creates its line with zero sums and later rows add to it: 10 at
        // 2 and 30 at 4 give quantity 40 and value 140, which the report shows as an average of
        // 3.5.
        StockValueLine& line = by_type[r.text("item_type")];
        line.item_type = r.text("item_type");
        line.quantity += quantity;
        line.value += quantity * r.real("purchase_price_base");
    }
    std::vector<StockValueLine> lines;
    lines.reserve(by_type.size());
    for (auto& [type, line] : by_type) lines.push_back(std::move(line));
    return stock_value_report_text(lines, base_currency, display_currency, to_display);
}

}  // namespace varnek::stock
