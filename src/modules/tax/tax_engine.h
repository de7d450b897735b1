#pragma once
// The tax engine: turns priced lines and the chosen tax definitions into a
// tax snapshot, the self-contained and permanent tax record of one deal
// (every line with its taxes, every tax with its amount, the totals).
//
// All amounts are exact decimals rounded half-up to 0.01 at fixed points:
// each line subtotal, each percent tax on each line, each fixed tax. The
// totals are sums of those rounded amounts, so grand_total is always
// subtotal + tax_total exactly. Doubles appear only in the result map.
//
// The engine reads and writes no row and keeps no state; a stored snapshot
// is never recomputed from the current definitions.

#include <optional>
#include <string>

#include "core/db/data_manager.h"
#include "core/db/record.h"
#include "core/decimal.h"
#include "core/value.h"

namespace varnek::tax {

// The tax module's lenient reader: null gives `fallback`, a decimal itself;
// anything else is read from its text form with every "," turned into "."
// (blanks around and exponents accepted: "1e3" is 1000); what does not
// read, NaN and infinity included, gives `fallback`. So "12,5" is 12.5
// while "1.234,56" and "abc" are the fallback.
Decimal to_decimal(const Value& value, const Decimal& fallback = Decimal(0));

// Money rounding: 0.01, ties away from zero.
Decimal money(const Decimal& value);

class TaxEngine {
public:
    static constexpr int SNAPSHOT_VERSION = 2;

    explicit TaxEngine(db::DataManager& data_manager);

    // A new version-2 snapshot. `items` and `selected_taxes` are lists of
    // maps (or null); with `apply_taxes` false the selection is ignored.
    // Throws InvalidValueError when an item or a selected tax is not a map,
    // a tax's rate has no plain floating-point form, or a tax's name is
    // present but not text; DecimalError when an amount is too large to be
    // rounded to 0.01.
    static Map compute_snapshot(const Value& items, const Value& currency, const Value& selected_taxes,
                                const Value& customer_name = Value(""), const Value& note = Value(""),
                                bool apply_taxes = true);

    // A TaxApplication record for the deal, not yet stored: the given id or
    // a new one, the snapshot's totals and currency ("TRY" when missing),
    // the snapshot itself as snapshot_json, this engine's profile. Throws
    // InvalidValueError when `snapshot` is not a map or a total is text
    // that is not a plain number.
    db::Record create_tax_application_payload(const std::string& source_table, const std::string& source_id,
                                              const Value& snapshot,
                                              const std::optional<std::string>& tax_application_id = std::nullopt) const;

    db::DataManager& data_manager() const { return *data_manager_; }
    db::BaseDBAdapter& db() const { return *db_; }
    const std::string& profile_id() const { return profile_id_; }

private:
    db::DataManager* data_manager_;
    db::BaseDBAdapter* db_;
    std::string profile_id_;
};

}  // namespace varnek::tax
