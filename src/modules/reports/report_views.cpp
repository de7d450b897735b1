/*
 * Turns stored records into finished report tables: headers, rows of display text and three
 * summary cards. Each view function takes the records it is given, filters, sorts or groups them,
 * and adds up the card figures while it goes through them; nothing is kept between calls. The
 * statement walks its account twice, forwards for the running balance and backwards for the rows,
 * because a balance must start at the account's first line although only a chosen period is
 * listed. Sorted lists hold pointers into the caller's records, which must stay in place until the
 * view is returned.
 */
#include "modules/reports/report_views.h"

#include <QString>
#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "core/config/formats.h"
#include "core/json.h"
#include "core/number_text.h"
#include "core/text.h"
#include "modules/cash/currency_manager.h"
#include "modules/reports/report_generator.h"

namespace varnek::reports {

namespace {

constexpr const char* GREEN = "#388E3C";
constexpr const char* RED = "#D32F2F";
constexpr const char* BLUE = "#1976D2";
constexpr const char* GOLD = "#D4AF37";
// Balances within this distance of zero are settled and not shown.
constexpr double SETTLED = 0.001;

// A key without an entry shows as the key itself, whereas lang.text takes its own fallback text.
std::string key_text(const config::SafeLangDict& lang, const char* key) { return lang[key].to_text(); }

// Lenient on purpose of the cost sum: unreadable text or a value that is no number counts as zero.
// The statement's balance_amount refuses the same input instead.
double number_of(const Value& v) {
    if (v.is_string()) return number::float_text(v.as_string()).value_or(0.0);
    return v.to_number().value_or(0.0);
}

// The day of a "%d.%m.%Y" text, read strictly.
std::optional<Date> display_day(const Value& v) {
    // An empty result makes the profit and service views leave the record out, both from the rows
    // and from the totals.
    if (v.is_date()) return v.as_date();
    if (!v.is_string()) return std::nullopt;
    const auto parsed = parse_with_format(v.as_string(), "%d.%m.%Y");
    if (!parsed) return std::nullopt;
    return parsed->date;
}

// A stored time stamp: a date-time value, or its ISO or display text.
std::optional<DateTime> stamp_of(const Value& v) {
    if (v.is_datetime()) return v.as_datetime();
    if (v.is_date()) return DateTime::at_midnight(v.as_date());
    if (!v.is_string() || v.as_string().empty()) return std::nullopt;
    // Display text is tried only when the ISO reading fails, so a text readable both ways is taken
    // as ISO.
    if (auto iso = parse_iso_datetime(v.as_string())) return iso;
    return config::parse_date_from_display(v);
}

// Takes the place of an unreadable date where records are sorted. Such a record goes to the front
// of the order instead of being lost.
DateTime earliest() { return DateTime::at_midnight(Date{1, 1, 1}); }

// The first instant of the day after: the exclusive end of a range that
// takes the whole last day.
DateTime day_after(const Date& d) { return DateTime::at_midnight(d.add_days(1)); }

}  // namespace

// ---- profit, cash flow, tax ------------------------------------------------

ReportView profit_loss_view(const std::vector<db::Record>& sales, const Date& start, const Date& end,
                            double expenses, const MoneyFormat& money, const config::SafeLangDict& lang) {
    ReportView view;
    view.stretch = false;
    view.headers = {"Tarih", "Müşteri", "Satış Tutarı", "Maliyet", "Brüt Kâr", "Marj %"};
    double revenue = 0.0, cost_total = 0.0;
    for (const db::Record& sale : sales) {
        const std::optional<Date> day = display_day(sale.get("sale_date"));
        // Both ends belong to the period. A sale without a readable day is skipped before it can
        // touch the totals.
        if (!day || *day < start || *day > end) continue;
        // The amount is brought to the base currency first, because the cost below is added up
        // from base prices and the profit is the difference of the two.
        const double amount =
            money.currency._convert_to_base_currency(sale.real("total_amount"), sale.text("currency"));
        double cost = 0.0;
        const Value& lines = sale.get("products_sold");
        // A sale whose product list is not a list has cost zero, so its whole amount counts as
        // profit. Entries that are not maps are passed over.
        if (lines.is_list())
            for (const Value& line : lines.as_list())
                if (line.is_map()) cost += number_of(line["quantity"]) * number_of(line["cost_price_base"]);
        const double profit = amount - cost;
        // An amount of 200 with a cost of 150 gives a profit of 50 and "%25.0". The test avoids a
        // division by zero; a zero or negative amount shows a margin of 0.
        const double margin = amount > 0 ? profit / amount * 100 : 0.0;
        revenue += amount;
        cost_total += cost;
        view.rows.push_back({{sale.text("sale_date")},
                             {sale.text("customer_full_name")},
                             {money.currency.format_currency(amount, money.display_currency)},
                             {config::format_number(cost)},
                             {config::format_number(profit)},
                             {"%" + number::fixed(margin, 1)}});
    }
    const double gross = revenue - cost_total;
    // Revenue of 1000 with costs of 700 gives a gross profit of 300; expenses of 350 bring the net
    // to -50, and its card turns red.
    const double net = gross - expenses;
    view.cards[0] = ReportCard{lang.text("total_revenue_sales", "Total Revenue (Sales)"),
                               money.currency.format_currency(revenue, money.display_currency), BLUE};
    view.cards[1] = ReportCard{lang.text("gross_profit_sales", "Gross Profit (Sales)"),
                               money.currency.format_currency(gross, money.display_currency), GREEN};
    view.cards[2] = ReportCard{
        fill_named_placeholder(lang.text("net_profit_expenses", "NET PROFIT (Expenses: {expenses})"), "expenses",
                               config::format_number(expenses)),
        money.currency.format_currency(net, money.display_currency), net >= 0 ? GREEN : RED};
    return view;
}

double expense_total(const std::vector<db::Record>& transactions) {
    double total = 0.0;
    // The type must match "Expense" exactly, capital included. No date is tested, so the caller
    // has to pass only the records of the wanted period.
    for (const db::Record& t : transactions)
        if (t.text("transaction_type") == "Expense") total += t.real("original_amount");
    return total;
}

// The list is taken by value, and the sort keys below point into this copy; it must not be resized
// while they are in use. There is no date filter here: each record passed in becomes a row.
ReportView cash_flow_view(std::vector<db::Record> transactions, const config::SafeLangDict& lang) {
    ReportView view;
    view.headers = {key_text(lang, "date"), key_text(lang, "transaction_type"), key_text(lang, "amount"),
                    key_text(lang, "description")};
    struct Keyed {
        DateTime day, created;
        const db::Record* record;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(transactions.size());
    for (const db::Record& t : transactions)
        keyed.push_back({config::parse_date_from_display(t.get("transaction_date")).value_or(earliest()),
                         stamp_of(t.get("created_at")).value_or(earliest()), &t});
    // Sorts by transaction date, then by creation stamp. Records equal in both keep the order they
    // came in, thanks to the stable sort.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.day != b.day) return a.day < b.day;
        return a.created < b.created;
    });
    double income = 0.0, expense = 0.0;
    for (const Keyed& k : keyed) {
        const db::Record& t = *k.record;
        const std::string type = t.text("transaction_type");
        const double amount = t.real("original_amount");
        // Any type other than "Income" goes to the expense side and is shown in red.
        const bool is_income = type == "Income";
        (is_income ? income : expense) += amount;
        // The type is looked up in lower case, "Income" as "income", and appears as stored when
        // the table has no such entry.
        view.rows.push_back({{t.text("transaction_date")},
                             {lang.text(text::lower_ascii(type), type)},
                             {config::format_number(amount) + " " + t.text("currency"), is_income ? "green" : "red"},
                             {t.text("description")}});
    }
    const double net = income - expense;
    view.cards[0] = ReportCard{key_text(lang, "filtered_income_sales"), config::format_number(income), GREEN};
    view.cards[1] = ReportCard{key_text(lang, "filtered_expense_cost"), config::format_number(expense), RED};
    view.cards[2] = ReportCard{key_text(lang, "filtered_net"), config::format_number(net), net >= 0 ? GREEN : RED};
    return view;
}

ReportView tax_view(const std::vector<db::Record>& records, const DateTime& start, const Date& end_day) {
    ReportView view;
    view.headers = {"Tarih", "İşlem", "Matrah", "Vergi", "Genel Toplam"};
    // With an end day of the 31st this is midnight at the start of the next day. A stamp late in
    // the evening of the 31st still counts, and one at that midnight does not.
    const DateTime end = day_after(end_day);
    double total_tax = 0.0;
    for (const db::Record& r : records) {
        const std::optional<DateTime> created = stamp_of(r.get("created_at"));
        // The start is a full time stamp and belongs to the range, while the end does not. Records
        // without a readable creation stamp appear neither in the rows nor in the tax total.
        if (!created || *created < start || !(*created < end)) continue;
        total_tax += r.real("tax_total");
        view.rows.push_back({{created->format("%Y-%m-%d %H:%M")},
                             {r.text("source_table")},
                             {config::format_number(r.get("subtotal"))},
                             {config::format_number(r.get("tax_total"))},
                             {config::format_number(r.get("grand_total"))}});
    }
    view.cards[0] = ReportCard{"Raporlanan Vergi", config::format_number(total_tax), RED};
    view.cards[1] = ReportCard{"İşlem Sayısı", std::to_string(view.rows.size()), ""};
    // This view has no third figure, so dashes fill the card.
    view.cards[2] = ReportCard{"-", "-", ""};
    return view;
}

// ---- stock -----------------------------------------------------------------

std::optional<std::string> chosen_depot(const std::string& chooser_text, const config::SafeLangDict& lang) {
    // No value means every accessible depot. The chooser's "show all" entry is recognised by its
    // translated text, so the chooser has to be filled from the same key and fallback.
    if (chooser_text.empty() || chooser_text == lang.text("show_all", "Tümünü Göster")) return std::nullopt;
    return chooser_text;
}

ReportView stock_view(const std::vector<db::Record>& rows, const std::vector<std::string>& accessible_depots,
                      const std::optional<std::string>& depot, const MoneyFormat& money,
                      const config::SafeLangDict& lang) {
    ReportView view;
    view.headers = {key_text(lang, "product_type"), key_text(lang, "depot"), key_text(lang, "quantity"),
                    key_text(lang, "average_purchase") + " (Giriş)", key_text(lang, "total_value") + " (Giriş)"};
    // Access is tested even when one depot is asked for by name: a depot outside this list gives
    // an empty table and zero totals.
    const std::set<std::string> visible(accessible_depots.begin(), accessible_depots.end());
    // Holds the names already in lower case, so the conversion is done once per row and not at
    // each comparison. QString also lowers letters outside ASCII, which a byte-wise conversion
    // would leave alone.
    struct Keyed {
        QString item, depot;
        const db::Record* record;
    };
    std::vector<Keyed> kept;
    for (const db::Record& r : rows) {
        const std::string depot_name = r.text("depot_name");
        if (!visible.count(depot_name) || (depot && depot_name != *depot)) continue;
        kept.push_back({QString::fromStdString(r.text("item_type")).toLower(),
                        QString::fromStdString(depot_name).toLower(), &r});
    }
    // Product type first, then depot, both without regard to case. Rows alike in both keep their
    // incoming order.
    std::stable_sort(kept.begin(), kept.end(), [](const Keyed& a, const Keyed& b) {
        if (const int c = a.item.compare(b.item); c != 0) return c < 0;
        return a.depot.compare(b.depot) < 0;
    });
    double total_value = 0.0, total_quantity = 0.0;
    view.rows.reserve(kept.size());
    for (const Keyed& k : kept) {
        const db::Record& r = *k.record;
        const double quantity = r.real("quantity");
        const double price = r.real("purchase_price_base");
        // A quantity of 12.5 at a price of 40 adds 500 to the total. The sums use the unrounded
        // numbers, not the formatted cell texts.
        const double value = quantity * price;
        total_value += value;
        total_quantity += quantity;
        view.rows.push_back({{r.text("item_type")},
                             {r.text("depot_name")},
                             {config::format_number(quantity, 3)},
                             {config::format_number(price)},
                             {config::format_number(value)}});
    }
    const std::string depot_title = depot ? *depot : lang.text("all_authorized_depots", "All Authorized Depots");
    view.cards[0] = ReportCard{depot_title + " - " + lang.text("variety_count", "Variety"),
                               std::to_string(view.rows.size()), ""};
    view.cards[1] = ReportCard{lang.text("total_quantity", "Total Quantity"), config::format_number(total_quantity, 3),
                               ""};
    view.cards[2] = ReportCard{lang.text("total_raw_value", "Total Value (Raw)"),
                               money.currency.format_currency(total_value, money.display_currency), GOLD};
    return view;
}

ReportView depot_summary_view(const std::vector<db::Record>& rows, const std::vector<std::string>& accessible_depots,
                              const MoneyFormat& money) {
    struct Stats {
        long long items_count = 0;
        double total_qty = 0.0;
        double total_value_base = 0.0;
    };
    const std::set<std::string> visible(accessible_depots.begin(), accessible_depots.end());
    // Keyed by the name's bytes: the plain character order of the names.
    std::map<std::string, Stats> stats;
    long long counted = 0;
    for (const db::Record& r : rows) {
        const std::string depot = r.text("depot_name");
        // Must come before the map access below, which creates an entry for a new name. Otherwise
        // a hidden depot would get a row and be counted in the first card, which shows the size of
        // the map.
        if (!visible.count(depot)) continue;
        Stats& s = stats[depot];
        s.items_count += 1;
        s.total_qty += r.real("quantity");
        s.total_value_base += r.real("quantity") * r.real("purchase_price_base");
        ++counted;
    }
    ReportView view;
    view.headers = {"Depo Adı", "Kalem Sayısı", "Toplam Miktar", "Toplam Stok Değeri (" + money.display_currency + ")"};
    double grand = 0.0;
    for (const auto& [depot, s] : stats) {
        // Added up in the base currency and converted once for the card, so the total does not
        // depend on the rounded texts of the rows.
        grand += s.total_value_base;
        view.rows.push_back(
            {{depot},
             {std::to_string(s.items_count)},
             {config::format_number(s.total_qty, 3)},
             {config::format_number(
                 money.currency._convert_to_display_currency(s.total_value_base, money.display_currency))}});
    }
    view.cards[0] = ReportCard{"Toplam Depo Sayısı", std::to_string(stats.size()), ""};
    view.cards[1] = ReportCard{"Toplam Kalem", std::to_string(counted), ""};
    view.cards[2] = ReportCard{"Genel Stok Değeri",
                               money.currency.format_currency(
                                   money.currency._convert_to_display_currency(grand, money.display_currency),
                                   money.display_currency),
                               GOLD};
    return view;
}

// ---- customer statement ----------------------------------------------------

namespace {

using Balances = std::map<std::string, double>;

// A description that cannot be read the way the statement expects: the
// pass that met it drops the rest of that line.
struct UnreadableLine : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Looks only at the first character after white space. Broken JSON that begins with a brace is
// therefore still treated as a posting, and the passes over it then drop it.
bool is_json_line(const db::Record& line) {
    const std::string d = text::strip(line.text("description"));
    return !d.empty() && d.front() == '{';
}

bool has(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }
// The tests look for a word anywhere in the mode and respect case. The two classes can overlap: a
// mode containing both "In" and "Out" belongs to both, and each caller settles that in its own
// way.
bool out_class(const std::string& mode) { return has(mode, "Out") || has(mode, "Sale"); }
bool in_class(const std::string& mode) { return has(mode, "In") || has(mode, "Purchase"); }

// The posting's mode and consideration items; raises UnreadableLine for a
// description of another form.
struct Posting {
    std::string mode;
    List items;
};

// An absent or null mode or item list leaves its field empty, which is a valid posting. A value of
// another type is refused.
Posting posting_of(const db::Record& line) {
    Value parsed;
    try {
        parsed = json::parse(line.text("description"));
    } catch (const std::exception& e) {
        // Turned into the one type that dropping_unreadable catches; a parser error left as it is
        // would end the whole statement.
        throw UnreadableLine(e.what());
    }
    if (!parsed.is_map()) throw UnreadableLine("not an object");
    Posting p;
    const Value& mode = parsed["mode"];
    if (mode.is_string()) p.mode = mode.as_string();
    else if (!mode.is_null()) throw UnreadableLine("mode");
    const Value& items = parsed["exchange_items"];
    if (items.is_list()) p.items = items.as_list();
    else if (!items.is_null()) throw UnreadableLine("exchange_items");
    return p;
}

const Map& item_map(const Value& item) {
    if (!item.is_map()) throw UnreadableLine("item");
    return item.as_map();
}

// An item's amount as the balances read it: a number or numeric text.
double balance_amount(const Map& item) {
    const Value& amount = item.get("amount");
    // An absent amount reads as zero, which the caller then skips, whereas text that is no number
    // gives up the line.
    if (amount.is_null()) return 0.0;
    if (amount.is_string()) {
        const auto n = number::float_text(amount.as_string());
        if (!n) throw UnreadableLine("amount");
        return *n;
    }
    const auto n = amount.to_number();
    if (!n) throw UnreadableLine("amount");
    return *n;
}

// A member the row texts and totals cannot do without.
const Value& required_member(const Map& item, const char* name) {
    // Tests presence only; a member that is there but null passes.
    if (!item.contains(name)) throw UnreadableLine(name);
    return item.get(name);
}

std::string amount_text(double amount, const std::string& key) { return config::format_number(amount) + " " + key; }

// Goes through the currencies in byte order. With EUR 5, TRY -2 and USD 0, the unsettled choice
// joins the EUR and TRY amounts with " | ", and the positive choice gives EUR alone. When nothing
// is chosen the text is "0", so the cell is not blank.
std::string list_text(const Balances& values, const std::function<bool(double)>& chosen) {
    std::string out;
    for (const auto& [key, amount] : values) {
        if (!chosen(amount)) continue;
        if (!out.empty()) out += " | ";
        out += amount_text(amount, key);
    }
    return out.empty() ? "0" : out;
}

// Repeated adding of doubles leaves tiny remainders: 0.1 + 0.2 - 0.3 is not exactly zero. The
// limit keeps such a balance from being listed as open.
bool unsettled(double v) { return std::abs(v) > SETTLED; }
bool positive(double v) { return v > 0; }

// A plain line's move of its currency's balance (none for mixed lines).
void add_plain_balance(const db::Record& line, Balances& running) {
    // Debt raises the balance and credit lowers it: a debt of 100 and a credit of 30 move it by
    // +70.
    const std::string currency = line.text("currency");
    if (!currency.empty() && currency != "Karma")
        running[currency] += line.real("debt_original") - line.real("credit_original");
}

void add_json_balance(const db::Record& line, Balances& running) {
    const Posting p = posting_of(line);
    // A transfer between two accounts carries its asset and amounts on the
    // line itself, as a plain line does.
    if (has(p.mode, "Virman")) {
        add_plain_balance(line, running);
        return;
    }
    // The out class is tested first, so a mode in both classes lowers the balance. In a "Sale" an
    // item of 5 USD moves USD by -5. A mode in neither class moves nothing; it leaves at most a
    // zero entry, which the balance text does not show.
    const double direction = out_class(p.mode) ? -1.0 : in_class(p.mode) ? 1.0 : 0.0;
    for (const Value& v : p.items) {
        const Map& item = item_map(v);
        const double amount = balance_amount(item);
        const std::string type = item.get("type").is_null() ? std::string() : item.get("type").to_text();
        // Items without a type, or with a zero or negative amount, do not move the balance. Moves
        // made before an unreadable item stay in `running`, because it is changed directly.
        if (!type.empty() && amount > 0) running[type] += amount * direction;
    }
}

struct SideTexts {
    std::string debit, credit;
};

void fill_json_texts(const db::Record& line, SideTexts& texts) {
    const Posting p = posting_of(line);
    if (p.items.empty()) return;
    const Map& first = item_map(p.items.front());
    // The text is complete before either side is assigned, so an unreadable first item leaves both
    // cells empty.
    const std::string text = config::format_number(required_member(first, "amount")) + " " +
                             required_member(first, "type").to_text();
    (out_class(p.mode) ? texts.credit : texts.debit) = text;
    if (p.items.size() > 1) {
        texts.debit += " (+...)";
        texts.credit += " (+...)";
    }
}

void add_json_totals(const db::Record& line, Balances& debt, Balances& credit) {
    const Posting p = posting_of(line);
    // Unlike in the balance, the two classes are applied independently: a mode in both adds the
    // amount to the debt and to the credit totals.
    const bool in = in_class(p.mode), out = out_class(p.mode);
    for (const Value& v : p.items) {
        const Map& item = item_map(v);
        const std::string type = required_member(item, "type").to_text();
        const Value& amount = required_member(item, "amount");
        // Stricter than balance_amount: an amount held as text stops this pass, though the running
        // balance can read it.
        if (!amount.is_number()) throw UnreadableLine("amount");
        if (in) debt[type] += amount.as_double();
        if (out) credit[type] += amount.as_double();
    }
}

// Runs one pass over a line and swallows only UnreadableLine; other exceptions go on to the
// caller. What the pass changed before it stopped is not undone.
template <typename F>
void dropping_unreadable(F&& pass) {
    try {
        pass();
    } catch (const UnreadableLine&) {
    }
}

}  // namespace

ReportView statement_view(const std::vector<db::Record>& lines, const std::string& person, const DateTime& start,
                          const Date& end_day, const EventTypeTitle& title, const config::SafeLangDict& lang) {
    ReportView view;
    view.headers = {key_text(lang, "date"),    key_text(lang, "transaction_type"), key_text(lang, "description"),
                    key_text(lang, "debt_col"), key_text(lang, "credit_col"),     key_text(lang, "balance_col")};
    // The last second of the end day, 86399 seconds after its midnight. It belongs to the period,
    // since a line is refused only when it lies after this moment.
    const DateTime end = DateTime::at_midnight(end_day).add_seconds(23 * 3600 + 59 * 60 + 59);

    struct Line {
        DateTime moment;
        const db::Record* record;
        bool json;
    };
    std::vector<Line> account;
    // The name must match exactly. A line without a readable date gets the earliest moment, so a
    // later start keeps it out of the rows, yet it still counts in the running balance.
    for (const db::Record& r : lines)
        if (r.text("person_full_name") == person)
            account.push_back({config::parse_date_from_display(r.get("event_date")).value_or(earliest()), &r,
                               is_json_line(r)});
    // Oldest first, as the running balance needs. Lines of the same moment keep their incoming
    // order, and so do the balances shown beside them.
    std::stable_sort(account.begin(), account.end(),
                     [](const Line& a, const Line& b) { return a.moment < b.moment; });

    // Covers the account from its first line, not from the start of the period. A debt of 100
    // before the period and a credit of 40 within it show a balance of 60 on the listed row.
    Balances running;
    std::vector<Balances> after(account.size());
    for (std::size_t i = 0; i < account.size(); ++i) {
        const db::Record& line = *account[i].record;
        if (account[i].json) dropping_unreadable([&] { add_json_balance(line, running); });
        else add_plain_balance(line, running);
        // A copy is kept per line, because the rows are built in the opposite direction and
        // `running` then already holds the final balance.
        after[i] = running;
    }

    Balances total_debt, total_credit;
    // Newest first. The index is unsigned, so it is tested before it is lowered; a test for "not
    // below zero" would never end the loop.
    for (std::size_t i = account.size(); i-- > 0;) {
        const Line& l = account[i];
        // Only the rows and the two filtered totals are limited to the period; the balances were
        // worked out above.
        if (l.moment < start || end < l.moment) continue;
        const db::Record& line = *l.record;
        SideTexts texts;
        if (l.json) {
            // Two separate passes, so that one can stop without the other. A second item without a
            // type ends the totals at that item, while the cell text, which reads only the first
            // item, is still filled.
            dropping_unreadable([&] { fill_json_texts(line, texts); });
            dropping_unreadable([&] { add_json_totals(line, total_debt, total_credit); });
        } else {
            const std::string currency = line.text("currency");
            // A zero or negative amount leaves its cell empty, though the totals below add it with
            // its sign.
            if (line.real("debt_original") > 0) texts.debit = amount_text(line.real("debt_original"), currency);
            if (line.real("credit_original") > 0) texts.credit = amount_text(line.real("credit_original"), currency);
            if (!currency.empty()) {
                total_debt[currency] += line.real("debt_original");
                total_credit[currency] += line.real("credit_original");
            }
        }
        std::string type = line.text("event_type");
        // The title function may be empty, and it may throw. In both cases the stored event type
        // is shown, so a failing title never costs the statement a row.
        if (title) {
            try {
                type = title(line);
            } catch (const std::exception&) {
                type = line.text("event_type");
            }
        }
        view.rows.push_back({{l.moment.format("%d.%m.%Y %H:%M")},
                             {type},
                             {line.text("description")},
                             {texts.debit, RED},
                             {texts.credit, GREEN},
                             {list_text(after[i], unsettled), "", true}});
    }
    view.cards[0] = ReportCard{lang.text("filtered_total_receivable_in", "Filtered Total Receivable (In)"),
                               list_text(total_credit, positive), GREEN};
    view.cards[1] = ReportCard{lang.text("filtered_total_payable_out", "Filtered Total Payable (Out)"),
                               list_text(total_debt, positive), RED};
    // Uses the balance after the account's last line, so this card also includes lines before the
    // start and after the end of the period, unlike the two cards above.
    view.cards[2] =
        ReportCard{lang.text("general_net_balance", "General Net Balance"), list_text(running, unsettled), BLUE};
    return view;
}

// ---- service jobs ----------------------------------------------------------

ReportView service_view(const std::vector<db::Record>& jobs, const std::vector<db::Record>& definitions,
                        const Date& start, const Date& end, const MoneyFormat& money) {
    ReportView view;
    view.headers = {"Tarih", "Hizmet Türü", "Müşteri", "Açıklama", "Tutar", "Durum"};
    std::map<std::string, std::string> type_names;
    // When two definitions carry the same id, the later one gives the name.
    for (const db::Record& d : definitions) type_names[d.text("id")] = d.text("name");
    struct Listed {
        Date day;
        const db::Record* job;
    };
    std::vector<Listed> listed;
    for (const db::Record& job : jobs) {
        const std::optional<Date> day = display_day(job.get("start_date"));
        // Both end days belong to the period, and a job without a readable start date is left out
        // of the list and the cards.
        if (day && start <= *day && *day <= end) listed.push_back({*day, &job});
    }
    // The operands are swapped to put the newest day first. Jobs of the same day stay in their
    // incoming order.
    std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return b.day < a.day; });
    double total = 0.0;
    long long delivered = 0;
    for (const Listed& l : listed) {
        const db::Record& job = *l.job;
        const auto type = type_names.find(job.text("service_def_id"));
        const std::string status = job.text("status");
        // The status is compared as stored, letter for letter; any other text gets no colour, and
        // only the first of the two counts as delivered.
        const std::string colour = status == "Teslim Edildi" ? "gray" : status == "Hazır" ? "green" : "";
        if (status == "Teslim Edildi") ++delivered;
        // Fees may be in different currencies, so they are added in the base currency and
        // converted once after the loop. The row itself shows the fee in the job's own currency.
        total += money.currency._convert_to_base_currency(job.real("fee"), job.text("currency"));
        view.rows.push_back({{job.text("start_date")},
                             {type == type_names.end() ? "Bilinmeyen" : type->second},
                             {job.text("customer_name")},
                             {job.text("description")},
                             {money.currency.format_currency(job.real("fee"), job.text("currency"))},
                             {status, colour}});
    }
    const double shown = money.currency._convert_to_display_currency(total, money.display_currency);
    view.cards[0] = ReportCard{"Toplam Hizmet", std::to_string(listed.size()), ""};
    view.cards[1] = ReportCard{"Teslim Edilen", std::to_string(delivered), ""};
    view.cards[2] = ReportCard{"Toplam Tahmini Tutar", money.currency.format_currency(shown, money.display_currency),
                               GREEN};
    return view;
}

// ---- export ----------------------------------------------------------------

std::string proposed_report_name(const std::string& report_type, const std::string& start_text,
                                 const std::string& end_text) {
    std::string name;
    for (const char c : report_type) {
        // Where char is signed, the bytes of letters such as "ş" are negative and would pass for
        // control characters. As unsigned values they lie above 0x7f and are kept.
        const auto u = static_cast<unsigned char>(c);
        if (c == ' ') name += '_';
        else if (u < 0x20 || u == 0x7f || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
            name += '-';
        else name += c;
    }
    const auto dashed = [](std::string s) {
        std::replace(s.begin(), s.end(), '.', '-');
        return s;
    };
    // The report type "A/B C" with dates written dd.mm.yyyy gives "A-B_C_dd-mm-yyyy_dd-mm-yyyy".
    // No extension is added. In the date texts only dots are replaced, so other characters there
    // pass through unchanged.
    return name + "_" + dashed(start_text) + "_" + dashed(end_text);
}

}  // namespace varnek::reports
