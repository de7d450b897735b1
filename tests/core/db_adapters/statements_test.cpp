// Single statements, reads, typed values both ways and the column cache.
#include <cmath>

#include "adapter_fixture.h"
#include "core/logging.h"

namespace varnek::db::test {
namespace {

using Statements = AdapterTest;

TEST_F(Statements, ExecuteReturnsTheRowCount) {
    // One statement with three value groups reports 3, so the count is of rows, not of statements.
    EXPECT_EQ(db().execute("INSERT INTO items (name) VALUES (%s), (%s), (%s)", {Value("a"), Value("b"), Value("c")}), 3);
    EXPECT_EQ(db().execute("DELETE FROM items WHERE name = %s", {Value("none")}), 0);
    // An UPDATE that changes nothing reports 0 rows (found rows are not counted).
    EXPECT_EQ(db().execute("UPDATE items SET name = %s WHERE name = %s", {Value("a"), Value("a")}), 0);
    // The three rows are still there, since the previous statements neither deleted nor added any.
    EXPECT_EQ(db().execute_non_query("DELETE FROM items"), 3);
}

TEST_F(Statements, PlaceholderWithoutParametersFailsWithTheServerError) {
    try {
        db().execute("DELETE FROM items WHERE name = %s");
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.errnum(), 1064u);  // syntax error: the text went as written
    }
}

TEST_F(Statements, ParameterCountMustMatch) {
    // One surplus and one missing value are both errors. The count below shows that a surplus
    // value is not silently dropped, which would have let the first insert through.
    EXPECT_THROW(db().execute("INSERT INTO items (name) VALUES (%s)", {Value("a"), Value("b")}), DatabaseError);
    EXPECT_THROW(db().execute("INSERT INTO items (name) VALUES (%s, %s)", {Value("a")}), DatabaseError);
    EXPECT_EQ(count_items(), 0);
}

TEST_F(Statements, EmptyResults) {
    EXPECT_TRUE(db().fetch_all("SELECT * FROM items").empty());
    // A missing row is an empty result, not an error, so a caller has to test it before
    // dereferencing.
    EXPECT_FALSE(db().fetch_one("SELECT * FROM items"));
}

TEST_F(Statements, RowsKeepColumnOrderAndAliases) {
    db().execute("INSERT INTO items (name) VALUES (%s)", {Value("ring")});
    const Row r = *db().fetch_one("SELECT name AS label, id, 7 AS seven FROM items");
    // The keys follow the select list and use the alias, not the order or names of the table's
    // columns.
    EXPECT_EQ(r.keys(), (std::vector<std::string>{"label", "id", "seven"}));
}

TEST_F(Statements, HostileTextIsStoredAsText) {
    // The text with a zero byte is built with its length, 3 + 1 + 4 = 8, because a plain literal
    // would end at that byte. "%s and ?" checks that marks inside a value are not taken for
    // placeholders.
    const std::vector<std::string> texts = {"x'); DROP TABLE items; --", "back\\slash '' \"q\"", "%s and ?",
                                            std::string("nul\0byte", 8), "Çeyrek altın ₺"};
    for (const auto& t : texts) {
        db().execute("INSERT INTO items (name) VALUES (%s)", {Value(t)});
        // The same text is also used as a search value, so it must arrive unchanged in the
        // condition as well as in the insert.
        const auto r = db().fetch_one("SELECT name FROM items WHERE name = %s", {Value(t)});
        ASSERT_TRUE(r) << t;
        EXPECT_EQ(r->get("name"), Value(t));
    }
    EXPECT_EQ(count_items(), static_cast<std::int64_t>(texts.size()));
}

// Each value type goes in as a parameter and comes back typed, over both
// statement styles.
class TypedValues : public AdapterTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        // The base setup is not called here, so the schema name has to be set before the adapter
        // is made.
        schema_ = varnek::test::unique_schema("values");
        make_adapter(varnek::test::test_db_config(), GetParam());
        db().execute(
            "CREATE TABLE v (i BIGINT, u BIGINT UNSIGNED, b TINYINT(1), d DOUBLE, f FLOAT, m DECIMAL(19,4), "
            "s VARCHAR(100), t TEXT, dt DATE, ts DATETIME(6), bl BLOB, j LONGTEXT, n INT)");
    }
};

TEST_P(TypedValues, RoundTrip) {
    EXPECT_EQ(db().driver_name(), GetParam());
    // The last argument is the microseconds part, which survives only because the column is
    // DATETIME(6).
    const DateTime stamp = *DateTime::from_parts(2026, 12, 19, 10, 15, 2, 123456);
    const Date day = *Date::from_ymd(2026, 2, 28);
    // The length is passed explicitly because the data begins with a zero byte, which would
    // otherwise give an empty string.
    const std::string blob("\x00\x01\xff'\\", 5);
    // The first number is -(2^53 + 1), which a double cannot hold, so a detour through floating
    // point would show. 4000000000 lies above the signed 32-bit limit of 2147483647. The value 1.5
    // is exact in a FLOAT column and can be compared directly.
    db().execute("INSERT INTO v VALUES (%s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s)",
                 {Value(-9007199254740993LL), Value(4000000000LL), Value(true), Value(0.1), Value(1.5),
                  Value(DecimalText{"1234.5678"}), Value("Ayşe"), Value(std::string(300, 'x')), Value(day),
                  Value(stamp), Value(Bytes{blob}), Value(Map{{"k", List{1, "a"}}}), Value()});
    const Row r = *db().fetch_one("SELECT * FROM v");
    EXPECT_EQ(r.get("i"), Value(-9007199254740993LL));
    EXPECT_EQ(r.get("u"), Value(4000000000LL));
    // MySQL stores a boolean as a small integer, so true comes back as the number 1.
    EXPECT_EQ(r.get("b"), Value(1));
    EXPECT_EQ(r.get("d"), Value(0.1));
    EXPECT_EQ(r.get("f"), Value(1.5));
    // Decimals stay text in both directions, so no digits are lost to binary rounding.
    EXPECT_EQ(r.get("m"), Value(DecimalText{"1234.5678"}));
    EXPECT_EQ(r.get("s"), Value("Ayşe"));
    EXPECT_EQ(r.get("t"), Value(std::string(300, 'x')));
    EXPECT_EQ(r.get("dt"), Value(day));
    EXPECT_EQ(r.get("ts"), Value(stamp));
    EXPECT_EQ(r.get("bl"), Value(Bytes{blob}));
    // A map is written as JSON text and read back as that text; the reader does not turn it into a
    // map again.
    EXPECT_EQ(r.get("j"), Value("{\"k\": [1, \"a\"]}"));
    EXPECT_TRUE(r.get("n").is_null());
}

TEST_P(TypedValues, NotANumberIsRefused) {
    // MySQL has no such value for a DOUBLE column, so it is refused as an invalid value instead of
    // being stored as something else.
    EXPECT_THROW(db().execute("INSERT INTO v (d) VALUES (%s)", {Value(std::nan(""))}), InvalidValueError);
}

TEST_P(TypedValues, ZeroDateReadsAsNull) {
    db().execute("SET SESSION sql_mode = ''");
    db().get_connection([](Connection& conn) {
        auto c = conn.cursor();
        // sql_mode belongs to one session, so it has to be set on the connection that does the
        // insert. The default strict modes would reject the zero dates.
        c->execute("SET SESSION sql_mode = ''");
        c->execute("INSERT INTO v (dt, ts) VALUES ('0000-00-00', '0000-00-00 00:00:00')");
        c->close();
        conn.commit();
    });
    const Row r = *db().fetch_one("SELECT dt, ts FROM v");
    EXPECT_TRUE(r.get("dt").is_null());
    EXPECT_TRUE(r.get("ts").is_null());
}

TEST_P(TypedValues, StatementsTheServerCannotPrepareStillRun) {
    // Table locks belong to a session, so the whole sequence has to run on one cursor. A statement
    // sent over another connection would wait for the lock.
    db().get_cursor([](Cursor& c) {
        c.execute("LOCK TABLES v WRITE");
        c.execute("INSERT INTO v (i) VALUES (%s)", {Value(5)});
        c.execute("UNLOCK TABLES");
        c.execute("SELECT i FROM v");
        EXPECT_EQ(c.fetchone()->get("i"), Value(5));
    });
}

// The parameter is the driver name, so each test above runs once per back-end.
INSTANTIATE_TEST_SUITE_P(Backends, TypedValues, ::testing::Values("pooled_client", "plain_client", "mariadb_client"));

// ---- column cache ----------------------------------------------------------

class ColumnCache : public AdapterTest {
protected:
    void SetUp() override {
        AdapterTest::SetUp();
        sink_ = logging::add_sink([this](const LogRecord& r) {
            // Only warnings are kept, so the count of failed lookups is not disturbed by ordinary
            // messages.
            if (r.level == LogLevel::Warning) warnings_.push_back(r.message);
        });
    }
    void TearDown() override {
        // The callback writes into this object, so it goes before the rest of the fixture is taken
        // down.
        logging::remove_sink(sink_);
        AdapterTest::TearDown();
    }
    int sink_ = 0;
    std::vector<std::string> warnings_;
};

TEST_F(ColumnCache, ReadsTheLiveColumns) {
    EXPECT_EQ(db().get_table_columns("items"), (std::set<std::string>{"id", "name"}));
    EXPECT_TRUE(db().has_column("items", "name"));
    // The lookup compares names exactly, although MySQL itself ignores case in column names, so
    // callers must use the spelling of the schema.
    EXPECT_FALSE(db().has_column("items", "NAME"));
    EXPECT_TRUE(db().get_table_columns("").empty());
}

TEST_F(ColumnCache, KeepsAnEntryUntilInvalidated) {
    db().get_table_columns("items");
    db().execute("ALTER TABLE items ADD COLUMN weight DECIMAL(10,3)");
    // Changing a table through execute does not refresh the cache. Code that alters a table has to
    // invalidate its entry, or the new column stays unseen.
    EXPECT_FALSE(db().has_column("items", "weight"));
    db().invalidate_table_columns_cache("items");
    EXPECT_TRUE(db().has_column("items", "weight"));
}

TEST_F(ColumnCache, MissingTableIsCachedEmpty) {
    // A table that does not exist is remembered as having no columns, so creating it later changes
    // nothing until the entry is dropped.
    EXPECT_TRUE(db().get_table_columns("later").empty());
    db().execute("CREATE TABLE later (a INT)");
    EXPECT_FALSE(db().has_column("later", "a"));
    // Invalidating one name leaves the others alone, while the call without a name below clears
    // the entry for later too.
    db().invalidate_table_columns_cache("never_looked_up");
    EXPECT_FALSE(db().has_column("later", "a"));
    db().invalidate_table_columns_cache();
    EXPECT_TRUE(db().has_column("later", "a"));
}

TEST_F(ColumnCache, NamesDifferingInCaseAreSeparateEntries) {
    db().get_table_columns("items");
    db().execute("ALTER TABLE items ADD COLUMN carat INT");
    // Table names are case-sensitive on this server: "ITEMS" is another table.
    EXPECT_TRUE(db().get_table_columns("ITEMS").empty());
    // The lookup under the other spelling neither refreshed nor replaced this entry, so the added
    // column is still unknown.
    EXPECT_FALSE(db().has_column("items", "carat"));
}

TEST_F(ColumnCache, FailedLookupWarnsAndCachesEmpty) {
    db().close();
    // An adapter whose server cannot be reached.
    adapter_ = std::make_unique<ProbeAdapter>(
        Map{{"host", "127.0.0.1"}, {"port", varnek::test::free_loopback_port()}, {"user", "root"}}, schema_);
    EXPECT_TRUE(db().get_table_columns("items").empty());
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_EQ(warnings_[0].rfind("Kolon listesi alinamadi (items): ", 0), 0u) << warnings_[0];
    // The failed lookup left an empty entry, so the column is reported as missing without a second
    // attempt to reach the server or a second warning.
    EXPECT_FALSE(db().has_column("items", "id"));
    EXPECT_EQ(warnings_.size(), 1u);  // served from the cache
    adapter_.reset();
}

}  // namespace
}  // namespace varnek::db::test
