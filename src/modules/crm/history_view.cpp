/*
 * Works out a person's balances per currency or product from account lines and prepares the rows
 * shown for them. A positive balance is what the person owes, a negative one what is owed to them.
 * A line counts either by its own debt and credit or by the items in its JSON description,
 * depending on the mode stored there. Loading a view runs through all of the person's lines to
 * build running balances and only then picks those in the date window, newest position first. The
 * balance map is passed by reference and changed in place, one line after another.
 */
#include "modules/crm/history_view.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/config/constants.h"
#include "core/config/formats.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/crm/ledger_description.h"
#include "modules/crm/statement_texts.h"

namespace varnek::crm {
namespace {

using config::format_number;

// Balances within this distance of 0 are treated as settled, which hides the remains of
// floating-point sums.
constexpr double kShownBeyond = 0.001;

bool is_currency(const std::string& code) {
    const auto& all = config::SUPPORTED_CURRENCIES();
    return std::find(all.begin(), all.end(), code) != all.end();
}

bool has(const std::string& text, std::string_view word) { return text.find(word) != std::string::npos; }

std::string field_text(const Map& line, std::string_view name) {
    const Value& v = line.get(name);
    return v.is_null() ? std::string() : v.to_text();
}

// A value of the wrong kind where the description's format has a text, a
// list or a map: the rest of the line is left alone.
struct WrongKind {};

std::string mode_of(const Map& description) {
    const Value& mode = description.get("mode");
    if (mode.is_null()) return {};
    if (!mode.is_string()) throw WrongKind{};
    return mode.as_string();
}

const List& items_of(const Map& description) {
    static const List empty;
    // A missing list counts as an empty one, whereas any other non-list value stops the line. The
    // returned reference points into the description, which must outlive it.
    const Value& items = description.get("exchange_items");
    if (items.is_null()) return empty;
    if (!items.is_list()) throw WrongKind{};
    return items.as_list();
}

// The item's type and amount when it moves a balance.
struct Qualified {
    // Points into the caller's list, so it is usable only while the description exists.
    const Map* item = nullptr;
    std::string type;
    double amount = 0.0;
};
std::optional<Qualified> qualified(const Value& element) {
    if (!element.is_map()) throw WrongKind{};
    const Map& item = element.as_map();
    Qualified q{&item, normalize_text(item.get("type")), safe_to_float(item.get("amount"), 0.0)};
    // Items without a type or with an amount of 0 or less are skipped, not treated as errors.
    if (q.type.empty() || q.amount <= 0) return std::nullopt;
    return q;
}

void add_plain(BalanceMap& balances, const Map& line) {
    const std::string currency = field_text(line, "currency");
    // "Karma" names no single currency, so a debt and credit under it cannot be added to one
    // balance.
    if (currency.empty() || currency == "Karma") return;
    // Debt raises the balance and credit lowers it: 500 debt on one line and 200 credit on the
    // next leave 300 owed.
    balances[currency] += safe_to_float(line.get("debt_original"), 0.0) - safe_to_float(line.get("credit_original"), 0.0);
}

void apply_exchange(BalanceMap& balances, const std::string& mode, const List& items) {
    const bool payable = has(mode, "ExchangePayable");
    const bool receivable = !payable && has(mode, "ExchangeReceivable");
    if (!payable && !receivable) return;
    for (std::size_t p = 0; p < items.size(); ++p) {
        const auto q = qualified(items[p]);
        if (!q) continue;
        // The role follows the position in the list, not the first usable item: if item 0 is
        // skipped, item 1 still counts as a later one. In an ExchangePayable line with 100 of one
        // type followed by 90 of another, the first balance falls by 100 and the second rises by
        // 90; ExchangeReceivable reverses both signs.
        const bool first = p == 0;
        const double sign = payable ? (first ? -1.0 : 1.0) : (first ? 1.0 : -1.0);
        balances[balance_key_of_item(*q->item)] += sign * q->amount;
    }
}

// Consideration items move the person's balance the way the posting's
// mode moved the goods: out to the person raises what they owe.
double consideration_direction(const std::string& mode) {
    const ModeAction action = mode_action(mode);
    // Every other action lowers the balance, so a new mode action that hands goods out has to be
    // added here.
    return action == ModeAction::ConsiderationExit || action == ModeAction::Outgoing ? 1.0 : -1.0;
}

void apply_consideration(BalanceMap& balances, const std::string& mode, const List& items, bool gold_keys) {
    const double direction = consideration_direction(mode);
    for (const Value& element : items) {
        const auto q = qualified(element);
        if (!q) continue;
        // The two callers choose different keys: the history view uses the item's balance key,
        // process_event_balance its plain type. A map filled by one should not be continued with
        // the other.
        balances[gold_keys ? balance_key_of_item(*q->item) : q->type] += q->amount * direction;
    }
}

std::string entry_text(const std::string& key, double amount) {
    // Money is shown with 2 decimals and everything else with 3: 12.5 of a supported currency
    // reads 12.50, of a product 12.500.
    return format_number(amount, is_currency(key) ? 2 : 3) + " " + key;
}

std::string joined_or_zero(const std::vector<std::string>& parts) {
    if (parts.empty()) return "0.00";
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? " | " : "") + parts[i];
    return out;
}

}  // namespace

void apply_history_view_line(BalanceMap& balances, const Map& line) {
    const std::string raw = field_text(line, "description");
    if (!is_json_description(raw)) {
        add_plain(balances, line);
        return;
    }
    const auto description = read_description(raw);
    // A description that looks like JSON but cannot be read moves no balance here, while
    // process_event_balance falls back to the line's own debt and credit.
    if (!description) return;
    try {
        const std::string mode = mode_of(*description);
        // A transfer line moves its asset by its own debt and credit on
        // both persons' accounts.
        if (is_transfer_mode(mode)) {
            add_plain(balances, line);
        } else if (is_exchange_mode(mode)) {
            apply_exchange(balances, mode, items_of(*description));
        } else if (is_counter_sale_mode(mode)) {
            add_plain(balances, line);
        } else {
            // Any mode not caught above lands here, so the order of the tests decides how a line
            // counts. If a later item is of the wrong kind, the items before it keep their effect.
            apply_consideration(balances, mode, items_of(*description), true);
        }
    } catch (const WrongKind&) {
    }
}

void process_event_balance(const Map& line, BalanceMap& balances) {
    const std::string currency = field_text(line, "currency");
    // A supported currency settles the matter before the description is opened. Only lines with no
    // currency, with "Karma" or with another name, such as a product, go on to the items.
    if (!currency.empty() && currency != "Karma" && is_currency(currency)) {
        add_plain(balances, line);
        return;
    }
    const std::string raw = field_text(line, "description");
    if (is_json_description(raw)) {
        if (const auto description = read_description(raw)) {
            try {
                const std::string mode = mode_of(*description);
                const List& items = items_of(*description);
                if (is_exchange_mode(mode)) {
                    apply_exchange(balances, mode, items);
                    return;
                }
                if (!items.empty()) {
                    apply_consideration(balances, mode, items, false);
                    return;
                }
            } catch (const WrongKind&) {
            }
        }
    }
    // Reached when the description is plain text, unreadable or without items. It still changes
    // nothing for an empty currency or "Karma".
    add_plain(balances, line);
}

std::string history_summary_text(const BalanceMap& balances, bool owes) {
    std::vector<std::string> parts;
    for (const auto& [key, value] : balances) {
        // One call shows one side: with balances of 50 and -20, owes gives the 50 and its opposite
        // gives 20 without the sign. history_balance_text shows both and keeps the minus.
        if (owes && value > kShownBeyond) parts.push_back(entry_text(key, value));
        if (!owes && value < -kShownBeyond) parts.push_back(entry_text(key, std::fabs(value)));
    }
    return joined_or_zero(parts);
}

std::string history_balance_text(const BalanceMap& balances) {
    std::vector<std::string> parts;
    for (const auto& [key, value] : balances)
        if (std::fabs(value) > kShownBeyond) parts.push_back(entry_text(key, value));
    return joined_or_zero(parts);
}

HistoryRow history_row(const config::SafeLangDict& lang, const Map& line) {
    HistoryRow row;
    row.id = field_text(line, "id");
    row.raw_description = field_text(line, "description");
    row.description = normalize_text(row.raw_description);
    // Stays empty for plain or unreadable text, so the lookups below find no mode and no product
    // and the line's own currency is kept.
    Map description;
    if (is_json_description(row.raw_description)) {
        if (auto parsed = read_description(row.raw_description)) {
            description = std::move(*parsed);
            row.description = build_bedelli_desc(line);
            const Value& items = description.get("exchange_items");
            row.is_bedelli = items.is_list() ? !items.as_list().empty() : items.truthy();
        }
    }
    const std::string stored_date = field_text(line, "event_date");
    const auto iso = parse_iso_datetime(stored_date);
    // A date that is not in ISO form is shown exactly as stored.
    row.date = iso ? iso->format("%d.%m.%Y") : stored_date;
    row.title = display_event_type(lang, line);

    Value kind = line.get("currency");
    // Empty for a line without items, which also rules out paid_stock.
    const std::string mode = row.is_bedelli ? normalize_text(description.get("mode")) : std::string();
    const bool paid_stock = has(mode, "Paid") && is_stock_mode(mode);
    const bool has_product = description.contains("main_product");
    if (paid_stock) {
        if (has_product) kind = description.get("main_product");
    } else if (row.is_bedelli) {
        const std::string current = normalize_text(kind);
        // A real currency on the line is kept; only an empty one or "Karma" gives way to the main
        // product, or to "Karma" when there is none.
        if (current.empty() || current == "Karma") kind = has_product ? description.get("main_product") : Value("Karma");
    }
    row.kind = normalize_text(kind);

    // Depends on row.kind being final, because the kind decides between 2 and 3 decimals.
    row.amount = format_number(statement_amount(line, description, paid_stock), is_currency(row.kind) ? 2 : 3);
    return row;
}

HistoryView load_history_view(CustomerHistoryManager& history, const std::string& person_name,
                              const DateTime& start, const DateTime& end) {
    std::vector<db::Record> lines;
    for (db::Record& line : history.get_all_by_person(person_name))
        // The database compares names without case and trailing blanks;
        // the view is of exactly this person.
        if (line.text("person_full_name") == person_name) lines.push_back(std::move(line));

    HistoryView view;
    std::vector<BalanceMap> after(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Runs over every line, including those outside the window, in the order the manager
        // returns them. For lines of +100, -30 and +50 with only the second in the window, its row
        // shows 70 and the final balance is 120.
        apply_history_view_line(view.final_balances, lines[i].fields());
        after[i] = view.final_balances;
    }
    // Walks backwards to reverse the order. The test comes before the decrement, so the unsigned
    // index stops after 0 instead of wrapping round.
    for (std::size_t i = lines.size(); i-- > 0;) {
        const auto date = config::parse_date_from_display(lines[i].get("event_date"));
        // Both ends of the window are included. A line whose date does not read is not listed,
        // though it has already counted in the balances.
        if (!date || *date < start || *date > end) continue;
        // The two vectors are filled together, so a line and the balance after it share an index.
        // Moving is possible because all balances are computed by now.
        view.lines.push_back(std::move(lines[i]));
        view.balances.push_back(std::move(after[i]));
    }
    return view;
}

}  // namespace varnek::crm
