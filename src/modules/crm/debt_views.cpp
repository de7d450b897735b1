/*
 * Turns a list of debt records into what a table or label shows: row order, row tone and open
 * balances. Both orderings go through one helper that pairs each record with a sort key, sorts the
 * pairs and unwraps them again. The summary adds up the open amounts and quantities of unpaid
 * records by name, then formats the sums as rich text. Nothing here keeps state, and a missing or
 * unreadable number counts as 0.
 */
#include "modules/crm/debt_views.h"

#include <QString>
#include <algorithm>
#include <map>

#include "core/config/formats.h"

namespace varnek::crm {
namespace {

struct Key {
    // Empty when transaction_date does not read as a date, which is what makes a record undated in
    // both orders.
    std::optional<DateTime> date;
    std::string created;
};

Key key_of(const db::Record& r) {
    return {config::parse_date_from_display(r.get("transaction_date")), r.text("created_at")};
}

// Undated before dated, then by date, then by creation time.
bool earlier(const Key& a, const Key& b) {
    if (a.date.has_value() != b.date.has_value()) return !a.date.has_value();
    if (a.date && *a.date != *b.date) return *a.date < *b.date;
    return a.created < b.created;
}

std::vector<db::Record> sorted(std::vector<db::Record> records, bool newest_first) {
    std::vector<std::pair<Key, db::Record>> keyed;
    keyed.reserve(records.size());
    // The key is built before the pair takes over the record: std::move is only a cast here, and
    // both arguments are evaluated before emplace_back moves anything. Each date is therefore
    // parsed once, not at every comparison.
    for (auto& r : records) keyed.emplace_back(key_of(r), std::move(r));
    if (newest_first) {
        // Swapping the arguments reverses the order, so undated records, the smallest under
        // earlier(), end up last. Records with equal keys keep their incoming order.
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return earlier(b.first, a.first); });
    } else {
        // Undated last here: a payment reaches them only after every dated debt.
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            if (a.first.date.has_value() != b.first.date.has_value()) return a.first.date.has_value();
            return earlier(a.first, b.first);
        });
    }
    std::vector<db::Record> out;
    out.reserve(keyed.size());
    for (auto& [key, r] : keyed) out.push_back(std::move(r));
    return out;
}

std::string escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

}  // namespace

bool is_money_debt(const db::Record& debt) { return debt.text("debt_type") == "Cash"; }

std::vector<db::Record> debts_newest_first(std::vector<db::Record> records) {
    return sorted(std::move(records), true);
}

std::vector<db::Record> debts_oldest_first(std::vector<db::Record> records) {
    return sorted(std::move(records), false);
}

// Not clamped at 0: 100 due with 120 paid gives -20, and the summary lets that reduce the other
// open amounts in the same currency.
double open_amount(const db::Record& debt) {
    return debt.get("total_amount_base").to_number().value_or(0.0) -
           debt.get("paid_amount_base").to_number().value_or(0.0);
}

double open_quantity(const db::Record& debt) {
    return debt.get("product_quantity").to_number().value_or(0.0) -
           debt.get("paid_quantity").to_number().value_or(0.0);
}

DebtRowTone debt_row_tone(const db::Record& debt, const Date& today) {
    if (debt.get("is_paid").truthy()) return DebtRowTone::paid;
    const std::string due = debt.text("due_date");
    if (due.empty()) return DebtRowTone::normal;
    const auto parsed = parse_with_format(due, "%d.%m.%Y");
    // Strictly before, so a debt due today is not yet overdue.
    if (parsed && parsed->date < today) return DebtRowTone::overdue;
    return DebtRowTone::normal;
}

std::string debt_summary_html(const std::string& title, const std::vector<db::Record>& records) {
    const std::string body = debt_summary_body(records);
    return "<b>" + escaped(title) + "</b><br>" + (body.empty() ? "0" : body);
}

std::string debt_summary_body(const std::vector<db::Record>& records) {
    std::map<std::string, double> money, goods;
    for (const db::Record& r : records) {
        if (r.get("is_paid").truthy()) continue;
        if (is_money_debt(r)) {
            money[r.text("currency")] += open_amount(r);
        } else if (const std::string product = r.text("product_type"); !product.empty()) {
            goods[product] += open_quantity(r);
        }
    }
    const auto line = [](const std::map<std::string, double>& sums, double floor, int precision) {
        std::string out;
        for (const auto& [name, sum] : sums) {
            // The floor applies to the sum of a name, not to each record: two debts of 0.006 add
            // up to 0.012 and are shown, while a single one is dropped. Negative sums are dropped
            // as well.
            if (sum <= floor) continue;
            if (!out.empty()) out += " | ";
            out += config::format_number(sum, precision) + " " + escaped(name);
        }
        return out;
    };
    std::string body;
    for (const std::string& part : {line(money, 0.01, 2), line(goods, 0.001, 3)}) {
        if (part.empty()) continue;
        if (!body.empty()) body += "<br>";
        body += part;
    }
    return body;
}

}  // namespace varnek::crm
