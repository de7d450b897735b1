/*
 * Turns priced lines and a selection of taxes into one snapshot map, and wraps such a map in a
 * record ready for storing. compute_snapshot runs forward once: lines are read and rounded, the
 * selection is split into fixed and percent taxes, percent amounts are laid on each line and fixed
 * ones on the deal, and the totals are summed last. Amounts stay Decimal through the arithmetic
 * and become doubles only when put in a map. create_tax_application_payload copies its totals from
 * the finished snapshot and works none out again.
 */
#include "modules/tax/tax_engine.h"

#include <cmath>
#include <map>
#include <vector>

#include "core/db/records.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/text.h"
#include "modules/calculations/line_arithmetic.h"

namespace varnek::tax {

namespace {

// Python-like float() of a value for the number fields of a tax entry and
// of a tax application; throws for what has no plain floating-point form.
double strict_float(const Value& v, const char* what) {
    std::optional<double> out;
    switch (v.type()) {
        case Value::Type::Bool: out = v.as_bool() ? 1.0 : 0.0; break;
        case Value::Type::Int:
        case Value::Type::Double: out = v.as_double(); break;
        case Value::Type::Decimal: out = number::float_text(v.as_decimal().text); break;
        case Value::Type::String: out = number::float_text(v.as_string()); break;
        default: break;
    }
    // Null, lists and maps reach this point with out still empty, so they are refused together
    // with unreadable text, NaN and infinity.
    if (!out || !std::isfinite(*out))
        throw InvalidValueError(std::string("could not convert ") + what + " to a number: " + v.to_text());
    return *out;
}

// Text form of an argument, "" for null, blanks around removed.
std::string stripped_text(const Value& v) { return text::strip(v.to_text()); }

const Map& as_map_or_throw(const Value& v, const char* what) {
    if (!v.is_map()) throw InvalidValueError(std::string(what) + " must be a map: " + v.to_text());
    return v.as_map();
}

// The shared static list lets this return a reference even when v holds no list. Otherwise the
// reference points into v, which must outlive its use.
const List& list_or_empty(const Value& v) {
    static const List empty;
    return v.is_list() ? v.as_list() : empty;
}

// base keeps the rounded subtotal as a Decimal, so taxes are never worked out from the double
// already stored in entry.
struct LineWork {
    Map entry;
    Decimal base;
};

}  // namespace

Decimal to_decimal(const Value& value, const Decimal& fallback) {
    if (value.is_null()) return fallback;
    if (value.is_decimal()) return Decimal::from_text(value.as_decimal()).value_or(fallback);
    const std::string t = text::replace_all(value.to_text(), ",", ".");
    return Decimal::parse(t).value_or(fallback);
}

Decimal money(const Decimal& value) { return value.round_money(); }

// Only pointers to the manager and its database are kept, so both must outlive the engine. The
// profile id is copied at this moment.
TaxEngine::TaxEngine(db::DataManager& data_manager)
    : data_manager_(&data_manager), db_(&data_manager.db()), profile_id_(data_manager.profile_id()) {}

Map TaxEngine::compute_snapshot(const Value& items, const Value& currency, const Value& selected_taxes,
                                const Value& customer_name, const Value& note, bool apply_taxes) {
    std::string code = stripped_text(currency);
    if (code.empty()) code = "TRY";

    std::vector<LineWork> lines;
    Decimal subtotal;
    for (const Value& item_value : list_or_empty(items)) {
        const Map& item = as_map_or_throw(item_value, "tax snapshot item");
        const Decimal qty = to_decimal(item.get("qty"));
        const Decimal unit = to_decimal(item.get("unit_price"));
        // The unrounded unit price is multiplied and only the product is rounded: 3 x 0.335 =
        // 1.005 gives 1.01, while the entry shows a unit price of 0.34. Multiplying the shown
        // price would give 1.02 instead.
        const Decimal line_subtotal = money(qty * unit);
        subtotal += line_subtotal;
        lines.push_back({Map{{"name", stripped_text(item.get("name"))},
                             {"qty", qty.to_double()},
                             {"unit_price", money(unit).to_double()},
                             {"line_subtotal", line_subtotal.to_double()}},
                         line_subtotal});
    }

    // The temporary null is harmless here, because for a non-list the reference goes to the static
    // empty list and not into the temporary.
    const List& selection = apply_taxes ? list_or_empty(selected_taxes) : list_or_empty(Value());
    // These pointers refer to maps inside selected_taxes and copy nothing. Any type other than
    // "fixed", compared without regard to ASCII case, counts as percent, a missing type included.
    std::vector<const Map*> fixed, percent;
    std::vector<std::string> names;
    for (const Value& tax_value : selection) {
        const Map& tax = as_map_or_throw(tax_value, "selected tax");
        const Value& name = tax.get("name");
        // A null name is accepted: it adds an empty text to the summary and stays null in the
        // tax's own entry.
        if (!name.is_null() && !name.is_string())
            throw InvalidValueError("tax name must be text: " + name.to_text());
        names.push_back(name.is_string() ? name.as_string() : "");
        (text::lower_ascii(tax.get("type").to_text()) == "fixed" ? fixed : percent).push_back(&tax);
    }
    // The tax entry's rate, checked before any amount is kept.
    auto entry_rate = [](const Map& tax) { return tax.contains("rate") ? strict_float(tax.get("rate"), "rate") : 0.0; };
    auto tax_id = [](const Map& tax) { return tax.get("id").to_text(); };

    // Percent taxes, line by line, on the rounded line subtotal alone.
    std::map<std::string, Decimal> percent_totals;
    Decimal percent_sum;
    for (LineWork& line : lines) {
        Decimal line_tax;
        List tax_items;
        for (const Map* tax : percent) {
            // Rounding per line and per tax makes the printed amounts add up. Two lines of 0.25 at
            // 10 percent give 0.025 each, rounded to 0.03, so the tax is 0.06 and not the 0.05
            // that the joint base of 0.50 would give.
            const Decimal amount = money(line.base * to_decimal(tax->get("rate")) / Decimal(100));
            // A tax that rounds to nothing on this line, such as 1 percent of 0.40, is left out of
            // the line's items but still gets its entry in the snapshot's taxes.
            if (!amount.is_zero()) tax_items.push_back(Map{{"tax_id", tax_id(*tax)}, {"amount", amount.to_double()}});
            percent_totals[tax_id(*tax)] += amount;
            line_tax += amount;
        }
        percent_sum += line_tax;
        line.entry.set("line_tax_total", money(line_tax).to_double());
        line.entry.set("line_total", money(line.base + line_tax).to_double());
        line.entry.set("tax_items", tax_items);
    }

    List taxes, fixed_items;
    Decimal fixed_sum;
    // Fixed taxes are charged once per deal, whatever the number of lines, and do not enter any
    // line's tax or total.
    for (const Map* tax : fixed) {
        const Decimal amount = money(to_decimal(tax->get("rate")));
        fixed_sum += amount;
        fixed_items.push_back(Map{{"tax_id", tax_id(*tax)}, {"amount", amount.to_double()}});
        // The amount came from the lenient reader, which takes an unreadable rate as 0. entry_rate
        // is stricter: a missing rate is 0, but a present one such as null or "abc" throws, and
        // the whole snapshot is dropped.
        taxes.push_back(Map{{"tax_id", tax_id(*tax)},
                            {"name", tax->get("name")},
                            {"type", "fixed"},
                            {"rate", entry_rate(*tax)},
                            {"amount", amount.to_double()}});
    }
    for (const Map* tax : percent) {
        // With no lines nothing was added for this tax, so the lookup itself creates the total,
        // starting from a default Decimal like the other sums.
        taxes.push_back(Map{{"tax_id", tax_id(*tax)},
                            {"name", tax->get("name")},
                            {"type", "percent"},
                            {"rate", entry_rate(*tax)},
                            {"amount", percent_totals[tax_id(*tax)].to_double()}});
    }

    const Decimal tax_sum = percent_sum + fixed_sum;
    List line_entries;
    // The entries are moved out, so lines must not be read for them after this.
    for (LineWork& line : lines) line_entries.push_back(std::move(line.entry));
    // The apply_taxes entry is true only if taxes were asked for and at least one was selected.
    // The summary names follow the selection's order, whereas taxes lists the fixed ones first.
    return Map{
        {"version", SNAPSHOT_VERSION},
        {"apply_taxes", apply_taxes && !selection.empty()},
        {"currency", code},
        {"customer_name", stripped_text(customer_name)},
        {"note", stripped_text(note)},
        {"subtotal", money(subtotal).to_double()},
        {"tax_total", money(tax_sum).to_double()},
        {"grand_total", money(subtotal + tax_sum).to_double()},
        {"applied_taxes_summary", text::join(names, ", ")},
        {"taxes", taxes},
        {"fixed_items", fixed_items},
        {"lines", line_entries},
    };
}

db::Record TaxEngine::create_tax_application_payload(const std::string& source_table, const std::string& source_id,
                                                     const Value& snapshot,
                                                     const std::optional<std::string>& tax_application_id) const {
    const Map& snap = as_map_or_throw(snapshot, "tax snapshot");
    // A missing, null, empty or zero total becomes 0.0 without conversion; anything else must pass
    // strict_float, whose error then names the key.
    auto total = [&](const char* key) {
        const Value& v = snap.get(key);
        return v.truthy() ? strict_float(v, key) : 0.0;
    };
    const Value& currency = snap.get("currency");
    Map args{{"source_table", source_table},
             {"source_id", source_id},
             {"subtotal", total("subtotal")},
             {"tax_total", total("tax_total")},
             {"grand_total", total("grand_total")},
             {"currency", currency.truthy() ? currency.to_text() : std::string("TRY")},
             {"snapshot_json", snap},
             {"profile_id", profile_id_}};
    // Without an id the record type makes a new random one.
    if (tax_application_id && !tax_application_id->empty()) args.set("id", *tax_application_id);
    return db::records::TaxApplication().make(args);
}

}  // namespace varnek::tax
