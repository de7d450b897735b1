#include "modules/stock/stock_value_report.h"

#include <QList>
#include <QString>
#include <map>

#include "core/config/formats.h"

namespace varnek::stock {
namespace {

std::size_t width_of(const std::string& s) { return static_cast<std::size_t>(QString::fromStdString(s).toUcs4().size()); }

std::string left(const std::string& s, std::size_t w) {
    const std::size_t n = width_of(s);
    return n >= w ? s : s + std::string(w - n, ' ');
}

std::string right(const std::string& s, std::size_t w) {
    const std::size_t n = width_of(s);
    return n >= w ? s : std::string(w - n, ' ') + s;
}

std::string cut(const std::string& s, std::size_t w) {
    const QList<uint> chars = QString::fromStdString(s).toUcs4();
    if (static_cast<std::size_t>(chars.size()) <= w) return s;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), static_cast<qsizetype>(w))
        .toStdString();
}

}  // namespace

std::string stock_value_report(const std::vector<db::Record>& rows, const std::string& base_currency,
                               const std::string& display_currency,
                               const std::function<double(double)>& to_display) {
    struct Entry {
        double quantity = 0.0, value_base = 0.0;
    };
    std::map<std::string, Entry> by_type;  // UTF-8 byte order is code point order
    for (const db::Record& r : rows) {
        const double quantity = r.real("quantity");
        if (!(quantity > 0)) continue;
        Entry& e = by_type[r.text("item_type")];
        e.quantity += quantity;
        e.value_base += quantity * r.real("purchase_price_base");
    }
    std::string out = left("Item Type", 25) + " | " + right("Quantity", 12) + " | " +
                      right("Avg. Purchase (" + base_currency + ")", 20) + " | " +
                      right("Total Value (" + display_currency + ")", 22) + "\n" + std::string(84, '-') + "\n";
    double total = 0.0;
    for (const auto& [type, e] : by_type) {
        total += e.value_base;
        const double average = e.quantity > 0 ? e.value_base / e.quantity : 0.0;
        out += left(cut(type, 25), 25) + " | " + right(config::format_number(e.quantity, 3), 12) + " | " +
               right(config::format_number(average), 20) + " | " +
               right(config::format_number(to_display(e.value_base)), 22) + "\n";
    }
    out += std::string(84, '=') + "\n";
    out += right("TOTAL STOCK VALUE:", 60) + " " + right(config::format_number(to_display(total)), 22) + " " +
           display_currency;
    return out;
}

}  // namespace varnek::stock
