// Record ↔ row mapping: date parsing on the way in, display texts on the
// way out, kind conversions, the two hooks and the mapping-error log line.

#include <gtest/gtest.h>

#include "core/db/base_manager.h"
#include "core/db/records.h"
#include "core/db/row_mapping.h"
#include "db_fixture.h"
#include "support/log_capture.h"

namespace varnek::db {
namespace {

// Checks how values change between records and database rows, in both directions. The first two
// tests run tables of cases straight through parse_date_value and format_date; the others use a
// BaseManager subclass over a small probe record type. On the way to SQL the hook sees the column
// map before the last conversions, while on the way back a record from the hook replaces the
// generic mapping. The fixture keeps one manager per test, so a hook set in one step stays active
// until it is replaced or cleared.
DateTime dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return *DateTime::from_parts(y, mo, d, h, mi, s); }

// The field name, not the input's form, decides between Date and DateTime. "2024-03-05 14:30:00"
// loses its time under sale_date, while the bare "2024-03-05" gains midnight under event_date.
// Note that sale_date and sell_date differ: the first gives a Date, the second a DateTime. Text
// that holds no date comes back unchanged, spaces included, and a number passes through.
TEST(ParseDateValue, DisplayAndIsoForms) {
    struct Case {
        const char* field;
        Value in;
        Value out;
    } cases[] = {
        {"due_date", "05.03.2024", Date{2024, 3, 5}},
        {"due_date", "5.3.2024", Date{2024, 3, 5}},
        {"date", "05.03.2024 14:30", dt(2024, 3, 5, 14, 30)},
        {"date", "05.03.2024 14:30:15", dt(2024, 3, 5, 14, 30, 15)},
        {"buy_date", "2024-03-05T14:30:00Z", dt(2024, 3, 5, 14, 30)},
        {"sale_date", "2024-03-05 14:30:00", Date{2024, 3, 5}},
        {"event_date", "2024-03-05", dt(2024, 3, 5)},
        {"due_date", "2024-03-05xyz", Date{2024, 3, 5}},
        {"due_date", "", Value()},
        {"due_date", "   ", Value()},
        {"due_date", Value(), Value()},
        {"due_date", " yarın ", " yarın "},
        {"due_date", dt(2024, 3, 5, 10, 0), Date{2024, 3, 5}},
        {"sell_date", Date{2024, 3, 5}, dt(2024, 3, 5)},
        {"due_date", 42, 42},
    };
    // The field and input are streamed because a failure inside the loop would otherwise not show
    // which case broke.
    for (const auto& c : cases) EXPECT_EQ(parse_date_value(c.field, c.in), c.out) << c.field << " " << c.in;
}

// Here too the field picks the form: date and buy_date show hours and minutes, due_date and
// updated_at the day alone. Seconds are cut, not rounded, so 14:30:59 shows as 14:30. Unlike
// parse_date_value, which keeps the spaces of " yarın ", this trims text it cannot read.
TEST(FormatDate, DisplayTexts) {
    struct Case {
        const char* field;
        Value in;
        const char* out;
    } cases[] = {
        {"due_date", Date{2024, 3, 5}, "05.03.2024"},
        {"date", dt(2024, 3, 5, 14, 30, 59), "05.03.2024 14:30"},
        {"updated_at", dt(2024, 3, 5, 14, 30, 59), "05.03.2024"},
        {"due_date", Value(), ""},
        {"due_date", "", ""},
        {"due_date", 0, ""},
        {"due_date", "05.03.2024", "05.03.2024"},
        {"buy_date", "2024-03-05T10:00:00Z", "05.03.2024 10:00"},
        {"due_date", "2024-03-05T10:00:00Z", "05.03.2024"},
        {"due_date", "2024-03-05xyz", "05.03.2024"},
        {"due_date", "1.2.3", "1.2.3"},
        {"due_date", " olmaz ", "olmaz"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_date(c.field, c.in), c.out) << c.field << " " << c.in;
}

// A function-local static, so each record and manager in these tests shares one type object that
// lives until the program ends. Only name is Required; a row without it is what makes the mapping
// fail in the last test.
const RecordType& probe_type() {
    static const RecordType t("Probe", {{"name", FieldKind::Text, DefaultKind::Required, Value()},
                                        {"amount", FieldKind::Real, DefaultKind::Fixed, 0.0},
                                        {"count", FieldKind::Integer, DefaultKind::Fixed, 0},
                                        {"active", FieldKind::Boolean, DefaultKind::Fixed, false},
                                        {"tags", FieldKind::List, DefaultKind::EmptyList, Value()},
                                        {"due_date", FieldKind::OptionalText, DefaultKind::Fixed, Value()},
                                        {"date", FieldKind::Text, DefaultKind::Fixed, ""},
                                        {"id", FieldKind::Text, DefaultKind::NewId, Value()},
                                        {"created_at", FieldKind::Text, DefaultKind::IsoNow, Value()},
                                        {"updated_at", FieldKind::Text, DefaultKind::IsoNow, Value()},
                                        {"profile_id", FieldKind::Text, DefaultKind::Fixed, ""}});
    return t;
}

// A manager whose hooks a test can set.
class HookedManager : public BaseManager {
public:
    using BaseManager::BaseManager;
    // Left empty, each function falls through to the base class hook. The map comes by non-const
    // reference, so a test can return a map, change the given one in place, or do both.
    std::function<Map(const Record&, Map&)> to_sql;
    std::function<std::optional<Record>(const Row&)> from_sql;
    // The cursor each call of the to-SQL hook was given, in call order.
    std::vector<Cursor*> hook_cursors;
    Map _custom_map_to_sql(const Record& item, Map& current, Cursor* cursor) override {
        // Recorded before the choice of hook, so the cursor is noted whether or not a test has set
        // to_sql.
        hook_cursors.push_back(cursor);
        return to_sql ? to_sql(item, current) : BaseManager::_custom_map_to_sql(item, current, cursor);
    }
    std::optional<Record> _custom_map_from_sql(const Row& row) override {
        return from_sql ? from_sql(row) : BaseManager::_custom_map_from_sql(row);
    }
};

class RowMapping : public test::DbTest {
protected:
    // Built on first use, when the fixture has already set up dm_. Later calls return the same
    // object, which is why hooks assigned through manager() still apply to the next mapping call.
    HookedManager& manager() {
        if (!manager_) manager_ = std::make_unique<HookedManager>(*dm_, "probes", probe_type());
        return *manager_;
    }
    std::unique_ptr<HookedManager> manager_;
};

TEST_F(RowMapping, RecordToColumns) {
    Record r = probe_type().make({{"name", "Işık"}, {"active", true}, {"tags", List{"a", "ç"}},
                                  {"due_date", "05.03.2024"}, {"date", "05.03.2024 14:30"},
                                  {"profile_id", "another-profile"}});
    Map cols = manager()._map_dataclass_to_sql_fields(r);
    // The manager's own profile wins over the "another-profile" held by the record, so a record
    // cannot steer its row into a different profile.
    EXPECT_EQ(cols.get("profile_id"), Value(profile_id_));
    EXPECT_EQ(cols.get("active"), Value(1));
    // Lists become JSON text with a space after the comma and letters such as ç kept as they are,
    // not escaped.
    EXPECT_EQ(cols.get("tags"), Value("[\"a\", \"ç\"]"));
    EXPECT_EQ(cols.get("due_date"), Value(Date{2024, 3, 5}));
    EXPECT_EQ(cols.get("date"), Value(dt(2024, 3, 5, 14, 30)));
    // Both fields belong to the probe type and have an IsoNow default, yet neither may reach the
    // column map.
    EXPECT_FALSE(cols.contains("created_at") || cols.contains("updated_at"));
    EXPECT_EQ(cols.keys().front(), "name");

    // Time stamps stay out even when the hook adds them; converted values
    // include what the hook puts in.
    manager().to_sql = [](const Record&, Map& m) {
        m.set("created_at", "x");
        m.set("flag_from_hook", false);
        return m;
    };
    cols = manager()._map_dataclass_to_sql_fields(r);
    EXPECT_FALSE(cols.contains("created_at"));
    EXPECT_EQ(cols.get("flag_from_hook"), Value(0));

    // An empty result keeps the map as the hook changed it in place.
    manager().to_sql = [](const Record&, Map& m) {
        // Renames a column: the value has to be copied to the new key before the old one is
        // erased.
        m.set("name_col", m.get("name"));
        m.erase("name");
        return Map{};
    };
    cols = manager()._map_dataclass_to_sql_fields(r);
    EXPECT_FALSE(cols.contains("name"));
    EXPECT_EQ(cols.get("name_col"), Value("Işık"));
}

// A value that does not fit its field's kind is kept as it came instead of failing the row: "12,5"
// stays text because the comma is no decimal point, and "[oops" stays text because it is not JSON.
// Integers are cut toward zero, so "2.7" gives 2 and 3.9000 gives 3. Boolean texts depend on
// spelling: "YES" and " yes " are true, "Yes" and "TRUE" are false.
TEST_F(RowMapping, RowToRecordConversions) {
    struct Case {
        const char* field;
        Value in;
        Value out;
    } cases[] = {
        {"amount", DecimalText{"12.5000"}, 12.5}, {"amount", "12,5", "12,5"}, {"amount", 3, 3.0},
        {"count", "2.7", 2},                      {"count", DecimalText{"3.9000"}, 3}, {"count", "1e3", 1000},
        {"count", "iki", "iki"},                  {"active", "YES", true},      {"active", " yes ", true},
        {"active", 1, true},                      {"active", "Yes", false},     {"active", "TRUE", false},
        {"active", 0, false},                     {"active", Value(), false},   {"tags", "[1, 2]", List{1, 2}},
        {"tags", "", ""},                         {"tags", "[oops", "[oops"},   {"due_date", Value(), ""},
        {"due_date", Date{2024, 3, 5}, "05.03.2024"},
        {"date", dt(2024, 3, 5, 14, 30, 59), "05.03.2024 14:30"},
    };
    for (const auto& c : cases) {
        // The name column is in each row because the type requires it; without it no case would
        // get as far as its own conversion.
        auto r = manager()._map_sql_to_dataclass(Row{{"id", "r1"}, {"name", "n"}, {c.field, c.in}});
        // Fatal on purpose, since the next line dereferences the result.
        ASSERT_TRUE(r) << c.field;
        EXPECT_EQ(r->get(c.field), c.out) << c.field << " " << c.in;
    }
    // On reading, profile_id is taken from the row as it stands, unlike on writing, and a column
    // with no matching field is skipped without failing the row.
    auto r = manager()._map_sql_to_dataclass(
        Row{{"id", "r1"}, {"profile_id", "p"}, {"name", "n"}, {"not_a_field", 1}, {"created_at", dt(2024, 1, 1)}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text("id"), "r1");
    EXPECT_EQ(r->text("profile_id"), "p");
    EXPECT_EQ(r->get("created_at"), Value(dt(2024, 1, 1)));  // not a date field on the way out
    EXPECT_EQ(r->get("amount"), Value(0.0));                 // missing column: the default
}

TEST_F(RowMapping, HookTakesOverAndFailuresAreLoggedWithoutTheRow) {
    EXPECT_FALSE(manager()._map_sql_to_dataclass(Row{}));
    Record custom = probe_type().make({{"name", "from hook"}});
    // The row below has no name, so the generic mapping could not build a record from it; getting
    // custom back proves that the hook's result was used.
    manager().from_sql = [&](const Row&) { return std::optional<Record>(custom); };
    EXPECT_EQ(manager()._map_sql_to_dataclass(Row{{"id", "x"}}), custom);
    // Cleared so that the next row goes through the generic mapping; the lambda would otherwise
    // return custom again.
    manager().from_sql = nullptr;

    // Capture starts only now, so the count of one below covers just the failing row.
    test::LogCapture log;
    auto r = manager()._map_sql_to_dataclass(Row{{"id", "row-7"}, {"password_hash", "pbkdf2$secret"}});
    EXPECT_FALSE(r);
    const auto records = log.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].logger, "root");
    EXPECT_EQ(records[0].level, LogLevel::Error);
    // A result of 0 from rfind with start position 0 means the message begins with this prefix.
    EXPECT_EQ(records[0].message.rfind("Generic Mapping error for probes: ", 0), 0u) << records[0].message;
    // The row's id must be in the message so that the row can be found, while the value of its
    // password_hash column must not be.
    EXPECT_NE(records[0].message.find("row-7"), std::string::npos);
    EXPECT_EQ(records[0].message.find("secret"), std::string::npos);
}

}  // namespace
}  // namespace varnek::db
