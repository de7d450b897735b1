// Table creation and migrations against the real private server: a new
// schema matches the definitions, an older layout is brought up to date,
// and running again changes nothing.

#include <gtest/gtest.h>

#include <regex>

#include "core/db_adapters/base_db_adapter.h"
#include "core/db_mysql/schema_manager.h"
#include "core/db_mysql/schema_tables.h"
#include "expected_schema.h"
#include "live_schema.h"
#include "log_capture.h"
#include "support/test_database.h"
#include "support/test_server.h"

namespace varnek::test {
namespace {

using db::BaseDBAdapter;

// An adapter on a scratch schema of its own, used to lay out schemas in
// the state an older release left them in before their adapter connects.
BaseDBAdapter& admin() {
    // Made on the first call and kept until the program ends, so all calls of lay_out share one
    // adapter and one scratch schema.
    static auto adapter = make_test_adapter(unique_schema("schema_admin"));
    return *adapter;
}

// Creates an empty schema and runs the given statements in it.
void lay_out(const std::string& schema, const std::vector<std::string>& statements) {
    // There is no IF NOT EXISTS, so a schema name that is already taken is refused by the server
    // instead of being laid out on top of old tables.
    admin().execute_non_query("CREATE DATABASE `" + schema + "` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci");
    // USE acts on a connection, so it and the statements after it have to go through the same
    // cursor. The scope does not make the layout atomic: CREATE TABLE commits implicitly in MySQL
    // and MariaDB.
    admin().transaction_scope([&](db::Cursor& c) {
        c.execute("USE `" + schema + "`");
        for (const auto& s : statements) c.execute(s);
    });
}

// Lists the tables of the schema the adapter is connected to, which DATABASE() supplies, so no
// schema name has to be passed.
std::vector<std::string> table_names(BaseDBAdapter& db) {
    std::vector<std::string> out;
    for (const auto& r : db.fetch_all("SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = "
                                      "DATABASE() ORDER BY TABLE_NAME"))
        out.push_back(r.get("TABLE_NAME").to_text());
    return out;
}

// A search that may only start at position 0 works as a prefix test: with "WARNING " the INFO
// lines drop out, as would a line that has the word further on.
std::vector<std::string> lines_with(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

const ExpectedTable& expected(const std::string& name) {
    for (const auto& t : expected_schema())
        if (t.name == name) return t;
    // An unknown name ends the calling test with an exception, so a misspelt table cannot pass as
    // a match.
    throw std::runtime_error("no expected table " + name);
}

// Takes its argument by value, so the caller's list keeps its order.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Compares one live table with its definition; `ordered` false for tables
// whose added columns stand at the end after a migration.
void expect_table_matches(const std::map<std::string, LiveTable>& live, const ExpectedTable& want,
                          bool ordered = true) {
    // Adds the table name to each failure reported until this function returns, which is needed
    // because callers run it in a loop.
    SCOPED_TRACE(want.name);
    auto it = live.find(want.name);
    // Leaves only this function, before the iterator is used; a caller that loops goes on with the
    // next table.
    ASSERT_NE(it, live.end()) << "table missing";
    // Copied into the type of LiveTable::columns, so that the two sides can be compared directly.
    std::vector<std::string> want_cols(want.columns.begin(), want.columns.end());
    if (ordered)
        EXPECT_EQ(it->second.columns, want_cols);
    else
        EXPECT_EQ(sorted(it->second.columns), sorted(want_cols));
    // Compared as sets: the order in which a definition lists its keys does not matter, but a
    // missing key fails and so does one left over from an older layout.
    EXPECT_EQ(it->second.keys, std::set<std::string>(want.keys.begin(), want.keys.end()));
    EXPECT_EQ(it->second.engine, "InnoDB");
    // Only the character set is fixed. Tables laid out with just a charset take whatever utf8mb4
    // collation the server has as default, so the exact name may differ.
    EXPECT_EQ(it->second.collation.rfind("utf8mb4_", 0), 0u) << it->second.collation;
}

TEST(SchemaCreation, NewSchemaHasEveryTableAsDefined) {
    const std::string schema = unique_schema("schema_new");
    // Must exist before the adapter, because making the adapter already runs the schema setup
    // whose log lines are checked below.
    LogCapture log("core.db_mysql");
    auto db = make_test_adapter(schema);

    // The whole list is compared, so a single warning during creation fails the test even if all
    // tables are there in the end.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"INFO Veritabanı şeması kontrol ediliyor...",
                                                     "INFO Şema yapılandırması tamamlandı."}));
    const auto live = read_live_schema(*db, schema);
    std::vector<std::string> want_names;
    for (const auto& t : expected_schema()) {
        want_names.push_back(t.name);
        expect_table_matches(live, t);
    }
    // The loop above would not notice a table without a definition; the size does. The literal
    // number also catches a table dropped from the code and the expectation together, so it has to
    // change whenever a table is added or removed.
    EXPECT_EQ(live.size(), 33u);
    EXPECT_EQ(live.size(), expected_schema().size());

    // Creation order: a referenced table always comes first.
    std::vector<std::string> created;
    // Both lists are compared in order, so moving a table in one of them needs the same move in
    // the other. InnoDB refuses a foreign key to a table that does not exist yet, hence the rule.
    for (const auto& t : db::schema_tables()) created.emplace_back(t.name);
    EXPECT_EQ(created, want_names);
}

TEST(SchemaCreation, SecondRunChangesNothing) {
    const std::string schema = unique_schema("schema_again");
    auto db = make_test_adapter(schema);
    const auto before = read_live_schema(*db, schema);
    const auto device = db->fetch_all("SELECT * FROM sync_state");

    // Started only now, so that it holds the lines of the second run and not those of the first
    // one, which ran when the adapter was made.
    LogCapture log("core.db_mysql");
    db::SchemaManager(*db).init_schema();

    EXPECT_EQ(log.lines(), (std::vector<std::string>{"INFO Veritabanı şeması kontrol ediliyor...",
                                                     "INFO Şema yapılandırması tamamlandı."}));
    const auto after = read_live_schema(*db, schema);
    // LiveTable has no equality operator, so its columns and keys are compared one by one. A table
    // missing from either reading makes at() throw, which fails the test.
    for (const auto& t : expected_schema()) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(after.at(t.name).columns, before.at(t.name).columns);
        EXPECT_EQ(after.at(t.name).keys, before.at(t.name).keys);
    }
    EXPECT_EQ(db->fetch_all("SELECT * FROM sync_state"), device);
    // Without this the comparison above would also hold for two empty results.
    ASSERT_EQ(device.size(), 1u);
}

TEST(SchemaCreation, TheOldDepotIndexGivesWayToTheWiderOne) {
    const std::string schema = unique_schema("schema_depot_index");
    auto db = make_test_adapter(schema);
    // Puts the table back into its earlier state: the current index goes and the narrower one
    // comes. The setup then has to do both steps in reverse, since the comparison of keys is exact
    // and an old index left beside the new one would fail it.
    db->execute("ALTER TABLE stock_items DROP INDEX idx_stock_depot_page, "
                "ADD INDEX idx_stock_profile_type_depot (profile_id, stock_type, depot_id)");
    db::SchemaManager(*db).init_schema();
    expect_table_matches(read_live_schema(*db, schema), expected("stock_items"));
}

TEST(SchemaCreation, TheStockKeyTakesTheKind) {
    const std::string schema = unique_schema("schema_stock_key");
    auto db = make_test_adapter(schema);
    // Restores the earlier unique key, which lacks stock_type. Under it, gold and scrap of one
    // name, depot, price and barcode could not stand side by side.
    db->execute("ALTER TABLE stock_items DROP INDEX idx_unique_stock_kind, ADD UNIQUE KEY idx_unique_stock "
                "(profile_id, depot_id, item_type_name, purchase_price_base, unique_barcode)");
    // A row is present before the setup runs, so the key is exchanged on a table with data. Its
    // barcode is an empty string and not NULL, because a NULL would keep the row out of every
    // collision and prove nothing.
    db->transaction_scope([](db::Cursor& c) {
        c.execute("INSERT INTO profiles (id, name) VALUES ('p1', 'Merkez')");
        c.execute("INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, unique_barcode) "
                  "VALUES ('s1', 'p1', 'dep', 'Product', '22 Ayar', '')");
    });
    db::SchemaManager(*db).init_schema();
    expect_table_matches(read_live_schema(*db, schema), expected("stock_items"));
    // s2 equals s1 in profile, depot, name and barcode, and both leave the price to its default.
    // Only the kind differs, Scrap against Product, so the insert succeeds just when the kind has
    // become part of the key.
    EXPECT_EQ(db->execute_non_query("INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, "
                                    "unique_barcode) VALUES ('s2', 'p1', 'dep', 'Scrap', '22 Ayar', '')"),
              1);
}

TEST(SchemaCreation, ExistingTableIsNeverAltered) {
    const std::string schema = unique_schema("schema_keep");
    // The column label is not part of the definition of depots, so any attempt to adapt the table
    // would show in its columns.
    lay_out(schema, {"CREATE TABLE depots (id CHAR(36) PRIMARY KEY, label VARCHAR(10)) ENGINE=InnoDB"});
    auto db = make_test_adapter(schema);
    const auto live = read_live_schema(*db, schema);
    // Neither column has a default, so column_text adds none. The total stays at 33 because the
    // other 32 tables are created around this one.
    EXPECT_EQ(live.at("depots").columns, (std::vector<std::string>{"id char(36) not null", "label varchar(10)"}));
    EXPECT_EQ(live.size(), 33u);
}

TEST(SchemaCreation, FailedStatementWarnsAndTheRestAreCreated) {
    // A service type table keyed by number: the jobs' foreign key to it is
    // refused by the server.
    const std::string schema = unique_schema("schema_fail");
    lay_out(schema, {"CREATE TABLE service_definitions (id INT PRIMARY KEY) ENGINE=InnoDB"});
    // In place before the adapter, since the refused statement is logged while the adapter is
    // being made.
    LogCapture log("core.db_mysql");
    auto db = make_test_adapter(schema);

    const auto warnings = lines_with(log.lines(), "WARNING ");
    // One refused table must give one warning; this also guards the access to the first element
    // below.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("WARNING Tablo oluşturma uyarısı: ", 0), 0u) << warnings[0];
    const auto names = table_names(*db);
    // 33 tables less service_jobs. The service_definitions table laid out above counts as present,
    // although it has only its numeric id.
    EXPECT_EQ(names.size(), 32u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "service_jobs"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "agenda_notes"), 1);
    // The migrations ran all the same.
    EXPECT_EQ(db->fetch_all("SELECT * FROM sync_state").size(), 1u);
}

TEST(SchemaCreation, FailedAgendaStatementIsSilent) {
    // The full schema exists after this line, agenda_notes included. The broken definitions below
    // still fail, because the server rejects an unknown column type while parsing, before it looks
    // for the table.
    auto db = make_test_adapter(unique_schema("schema_agenda"));
    const db::TableDefinition broken_agenda{"agenda_notes", "profile_id NOTATYPE"};
    const db::TableDefinition broken_other{"broken_table", "id NOTATYPE"};

    // Only the run with the broken definitions is recorded; its INFO lines are filtered out below.
    LogCapture log("core.db_mysql");
    db::SchemaManager(*db, {db::tables::profiles, broken_other, broken_agenda}).init_schema();
    EXPECT_EQ(lines_with(log.lines(), "WARNING ").size(), 1u);  // the middle one only
}

// An older release: profiles without updated_at, products with a tax rate
// and without the workmanship and currency columns, stock rows without a
// kind, the retired settings keys, no device row and no lookup indexes.
const std::vector<std::string> kOlderLayout{
    "CREATE TABLE profiles (id CHAR(36) PRIMARY KEY, name VARCHAR(100) NOT NULL UNIQUE, "
    "is_active TINYINT(1) DEFAULT 1, is_deleted TINYINT(1) DEFAULT 0, "
    "created_at DATETIME DEFAULT CURRENT_TIMESTAMP) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    "CREATE TABLE app_settings (profile_id CHAR(36), setting_key VARCHAR(100), setting_value LONGTEXT, "
    "setting_type VARCHAR(20), PRIMARY KEY (profile_id, setting_key), CONSTRAINT fk_settings_profiles FOREIGN KEY "
    "(profile_id) REFERENCES profiles(id) ON DELETE CASCADE) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    "CREATE TABLE product_definitions (id CHAR(36) PRIMARY KEY, profile_id CHAR(36), stock_type VARCHAR(20), "
    "name VARCHAR(150), category_id CHAR(36), barcode_header VARCHAR(50), karat_purity VARCHAR(50), "
    "vat_rate DECIMAL(19, 4) DEFAULT 0, default_purchase_price DECIMAL(19, 4) DEFAULT 0, "
    "default_sale_price DECIMAL(19, 4) DEFAULT 0, default_weight_gr DECIMAL(19, 4) DEFAULT 0, "
    "is_active TINYINT(1) DEFAULT 1, is_deleted TINYINT(1) DEFAULT 0, "
    "created_at DATETIME DEFAULT CURRENT_TIMESTAMP, "
    "updated_at DATETIME DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP, "
    "CONSTRAINT fk_products_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE RESTRICT) "
    "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    "CREATE TABLE stock_items (id CHAR(36) PRIMARY KEY, profile_id CHAR(36), depot_id CHAR(36), "
    "item_type_name VARCHAR(150), quantity DECIMAL(19, 4) DEFAULT 0, quantity_gr DECIMAL(19, 4) DEFAULT 0, "
    "purchase_price_base DECIMAL(19, 4) DEFAULT 0, unique_barcode VARCHAR(100), is_deleted TINYINT(1) DEFAULT 0, "
    "created_at DATETIME DEFAULT CURRENT_TIMESTAMP, "
    "updated_at DATETIME DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP, "
    "CONSTRAINT fk_stock_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE RESTRICT, "
    "UNIQUE KEY idx_unique_stock (profile_id, depot_id, item_type_name, purchase_price_base, unique_barcode)) "
    "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    "CREATE TABLE barcode_history (id CHAR(36) PRIMARY KEY, profile_id CHAR(36), barcode VARCHAR(100), "
    "product_type VARCHAR(100), gram DECIMAL(19, 4) DEFAULT 0, karat VARCHAR(50), buy_date DATETIME, "
    "buy_from VARCHAR(150), buy_price DECIMAL(19, 4) DEFAULT 0, buy_method VARCHAR(50), "
    "is_sold TINYINT(1) DEFAULT 0, sell_date DATETIME, sell_to VARCHAR(150), sell_price DECIMAL(19, 4) DEFAULT 0, "
    "sell_method VARCHAR(50), movements_json LONGTEXT, created_at DATETIME DEFAULT CURRENT_TIMESTAMP, "
    "updated_at DATETIME DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP, "
    "CONSTRAINT fk_barcode_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE RESTRICT) "
    "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    "CREATE TABLE sync_state (last_pulled_event_id BIGINT DEFAULT 0, device_id VARCHAR(50)) ENGINE=InnoDB",
    // p1 has a creation time, p2 none.
    "INSERT INTO profiles (id, name, created_at) VALUES ('p1', 'Merkez', '2024-05-06 07:08:09'), "
    "('p2', 'Şube', NULL)",
    "INSERT INTO app_settings VALUES ('p1', 'default_vat_rate', '20', 'float'), ('p1', 'vat_mode', '\"incl\"', "
    "'str'), ('p1', 'theme', '\"dark\"', 'str'), ('p2', 'vat_mode', '\"excl\"', 'str')",
    "INSERT INTO product_definitions (id, profile_id, stock_type, name, is_deleted) VALUES "
    "('d1', 'p1', 'Ziynet', 'Çeyrek', 0), ('d2', 'p1', 'Scrap', 'Hurda', 1), ('d3', 'p2', 'Scrap', 'Çeyrek', 0)",
    "INSERT INTO stock_items (id, profile_id, depot_id, item_type_name) VALUES "
    "('s1', 'p1', 'dep', 'Çeyrek'), ('s2', 'p1', 'dep', 'Hurda'), ('s3', 'p1', 'dep', 'Yüzük'), "
    "('s4', NULL, 'dep', 'Çeyrek'), ('s5', 'p2', 'dep', 'Çeyrek')",
};

TEST(SchemaMigration, OlderLayoutIsBroughtUpToDate) {
    const std::string schema = unique_schema("schema_old");
    // Has to come before the adapter, which migrates whatever it finds as soon as it is made.
    lay_out(schema, kOlderLayout);
    auto db = make_test_adapter(schema);

    const auto live = read_live_schema(*db, schema);
    // The older layout brings 6 tables, so 27 are created new by the same run that alters the old
    // ones.
    EXPECT_EQ(live.size(), 33u);
    // Columns are compared without their order, because ADD COLUMN puts a new one at the end of
    // the table. The keys must match in full, so the old unique key on stock_items has to be gone
    // as well.
    for (const char* name : {"profiles", "product_definitions", "stock_items", "barcode_history"})
        expect_table_matches(live, expected(name), /*ordered=*/false);

    // Rows present when a column came take its default (for the update
    // time, the time of the change).
    for (const char* id : {"p1", "p2"}) {
        // The server compares its own times, so neither the test's clock nor its time zone
        // matters. For p1 a value copied from its creation time in 2024 would give 0, so 1 shows
        // that the time of the change was taken.
        const auto p = db->fetch_one("SELECT updated_at > NOW() - INTERVAL 1 DAY AS recent FROM profiles WHERE id = %s",
                                     {id});
        ASSERT_TRUE(p);
        EXPECT_EQ(p->get("recent").to_text(), "1") << id;
    }

    const auto product = db->fetch_one("SELECT workmanship_fee, workmanship_currency, purchase_currency, "
                                       "sale_currency FROM product_definitions WHERE id = 'd1'");
    ASSERT_TRUE(product);
    // Compared as a number, so the count of decimals in the server's text for the amount is of no
    // concern.
    EXPECT_EQ(product->get("workmanship_fee").to_number(), 0.0);
    for (const char* c : {"workmanship_currency", "purchase_currency", "sale_currency"})
        EXPECT_EQ(product->get(c).to_text(), "TRY") << c;

    struct KindCase { const char* id; const char* kind; const char* why; };
    // s1 and s5 carry the same name, Çeyrek, but p1 defines it as Ziynet and p2 as Scrap, so
    // matching by name alone would give one of them the wrong kind. s2 must not become Scrap, as
    // the deleted definition d2 says, but keeps the default Product. s4 has a NULL profile, which
    // equals no profile in SQL.
    for (const KindCase& k : {KindCase{"s1", "Ziynet", "live definition of its profile"},
                              KindCase{"s2", "Product", "its definition is deleted"},
                              KindCase{"s3", "Product", "no definition of that name"},
                              KindCase{"s4", "Product", "no profile"},
                              KindCase{"s5", "Scrap", "the definition of its own profile"}}) {
        const auto row = db->fetch_one("SELECT stock_type FROM stock_items WHERE id = %s", {k.id});
        ASSERT_TRUE(row);
        EXPECT_EQ(row->get("stock_type").to_text(), k.kind) << k.id << ": " << k.why;
    }

    std::vector<std::string> keys;
    for (const auto& r : db->fetch_all("SELECT profile_id, setting_key FROM app_settings ORDER BY profile_id, "
                                       "setting_key"))
        keys.push_back(r.get("profile_id").to_text() + "/" + r.get("setting_key").to_text());
    // Of the four settings laid out, default_vat_rate and both vat_mode rows go, whichever profile
    // they belong to, and an unrelated key stays.
    EXPECT_EQ(keys, (std::vector<std::string>{"p1/theme"}));
}

TEST(SchemaMigration, StockKindsAndSettingsAreRealignedAtEveryStart) {
    auto db = make_test_adapter(unique_schema("schema_realign"));
    db->transaction_scope([](db::Cursor& c) {
        c.execute("INSERT INTO profiles (id, name) VALUES ('p1', 'Merkez')");
        c.execute("INSERT INTO product_definitions (id, profile_id, stock_type, name) VALUES "
                  "('d1', 'p1', 'Ziynet', 'Çeyrek')");
        // s1, s2 and s3 hold a wrong, an empty and a missing kind for a defined name, and all
        // three must end as Ziynet. They then agree in every other part of the unique key too, and
        // only the barcode left out, a NULL, keeps them from colliding. s4 has no definition and
        // must keep Scrap.
        c.execute("INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name) VALUES "
                  "('s1', 'p1', 'dep', 'Product', 'Çeyrek'), ('s2', 'p1', 'dep', '', 'Çeyrek'), "
                  "('s3', 'p1', 'dep', NULL, 'Çeyrek'), ('s4', 'p1', 'dep', 'Scrap', 'Bilezik')");
        c.execute("INSERT INTO app_settings VALUES ('p1', 'vat_mode', '\"incl\"', 'str')");
        // Update times lost, for instance by a restore.
        c.execute("INSERT INTO profiles (id, name, created_at, updated_at) VALUES "
                  "('p2', 'Şube', '2024-05-06 07:08:09', NULL), ('p3', 'Depo', NULL, NULL)");
    });
    // Read before the setup runs again, so that the check below can tell a kept time from one
    // written anew.
    const auto before = db->fetch_one("SELECT updated_at FROM profiles WHERE id = 'p1'");

    db::SchemaManager(*db).init_schema();

    std::vector<std::string> kinds;
    for (const auto& r : db->fetch_all("SELECT stock_type FROM stock_items ORDER BY id"))
        kinds.push_back(r.get("stock_type").to_text());
    // In order of id: three rows realigned to Ziynet, and s4 as it was.
    EXPECT_EQ(kinds, (std::vector<std::string>{"Ziynet", "Ziynet", "Ziynet", "Scrap"}));
    EXPECT_FALSE(db->fetch_one("SELECT 1 FROM app_settings WHERE setting_key = 'vat_mode'"));
    // A profile that has its update time keeps it; a lost one takes the
    // creation time, or the current time when that is lost too.
    EXPECT_EQ(db->fetch_one("SELECT updated_at FROM profiles WHERE id = 'p1'"), before);
    const auto p2 = db->fetch_one("SELECT created_at, updated_at FROM profiles WHERE id = 'p2'");
    ASSERT_TRUE(p2);
    EXPECT_EQ(p2->get("updated_at"), p2->get("created_at"));
    // p3 has no creation time to fall back on, so only a time from the last day is accepted.
    const auto p3 = db->fetch_one("SELECT updated_at > NOW() - INTERVAL 1 DAY AS recent FROM profiles WHERE id = 'p3'");
    ASSERT_TRUE(p3);
    EXPECT_EQ(p3->get("recent").to_text(), "1");
}

// Gold and scrap that share a name keep their kinds start after start;
// a row whose definition went while the other kind holds the same key
// keeps its kind, and the profile back-fill still runs.
TEST(SchemaMigration, KindsSharingANameKeepThemAtEveryStart) {
    auto db = make_test_adapter(unique_schema("schema_realign_shared"));
    db->transaction_scope([](db::Cursor& c) {
        c.execute("INSERT INTO profiles (id, name, created_at, updated_at) VALUES "
                  "('p1', 'Merkez', '2024-05-06 07:08:09', NULL)");
        // The name 22 Ayar has two live definitions, one per kind, so the name alone cannot
        // decide. For Hurda only the Scrap definition is live, which would pull a Product row of
        // that name towards Scrap.
        c.execute("INSERT INTO product_definitions (id, profile_id, stock_type, name, is_deleted) VALUES "
                  "('d1', 'p1', 'Product', '22 Ayar', 0), ('d2', 'p1', 'Scrap', '22 Ayar', 0), "
                  "('d3', 'p1', 'Product', 'Hurda', 1), ('d4', 'p1', 'Scrap', 'Hurda', 0)");
        // The empty barcodes take part in the unique key, unlike NULL. Turning s4 into Scrap would
        // give it the same profile, depot, name, price 10 and barcode as s5, so the server would
        // refuse the change; s4 has to stay Product. s3 stands in another depot and collides with
        // nothing, yet must keep its kind as well.
        c.execute("INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, "
                  "purchase_price_base, unique_barcode) VALUES "
                  "('s1', 'p1', 'dep', 'Product', '22 Ayar', 100, ''), ('s2', 'p1', 'dep', 'Scrap', '22 Ayar', 100, ''), "
                  "('s3', 'p1', 'dep2', 'Scrap', '22 Ayar', 50, ''), ('s4', 'p1', 'dep', 'Product', 'Hurda', 10, ''), "
                  "('s5', 'p1', 'dep', 'Scrap', 'Hurda', 10, '')");
    });
    // The second round starts from what the first one left, so a kind that flips back and forth,
    // or drifts at the second start, is caught too. The round is printed with a failure.
    for (int start = 0; start < 2; ++start) {
        db::SchemaManager(*db).init_schema();
        std::vector<std::string> kinds;
        for (const auto& r : db->fetch_all("SELECT stock_type FROM stock_items ORDER BY id"))
            kinds.push_back(r.get("stock_type").to_text());
        EXPECT_EQ(kinds, (std::vector<std::string>{"Product", "Scrap", "Scrap", "Product", "Scrap"})) << start;
    }
    const auto p1 = db->fetch_one("SELECT created_at, updated_at FROM profiles WHERE id = 'p1'");
    ASSERT_TRUE(p1);
    // The update time was inserted as NULL, so equality shows that the back-fill ran although one
    // stock row could not be realigned.
    EXPECT_EQ(p1->get("updated_at"), p1->get("created_at"));
}

TEST(SchemaMigration, DeviceRowIsMadeOnceAndNeverReplaced) {
    auto db = make_test_adapter(unique_schema("schema_device"));
    const auto rows = db->fetch_all("SELECT last_pulled_event_id, device_id FROM sync_state");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].get("last_pulled_event_id").to_text(), "0");
    const std::string device = rows[0].get("device_id").to_text();
    // The form of a random UUID in lower case: the third group begins with 4 for the version and
    // the fourth with 8, 9, a or b for the variant. regex_match covers the whole string, so
    // nothing may stand before or after it.
    EXPECT_TRUE(std::regex_match(device, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << device;

    db::SchemaManager(*db).init_schema();
    // Whole rows are compared, so a second row, a new id and a reset event number would each fail.
    EXPECT_EQ(db->fetch_all("SELECT last_pulled_event_id, device_id FROM sync_state"), rows);

    // A row with an empty device id is the installation's row all the same.
    db->execute_non_query("UPDATE sync_state SET device_id = ''");
    // Whether a row exists decides, not whether its id is filled, so this run must neither add a
    // row nor write an id into the empty one.
    db::SchemaManager(*db).init_schema();
    const auto kept = db->fetch_all("SELECT device_id FROM sync_state");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].get("device_id").to_text(), "");

    // Emptied (for instance by a restore): the next start makes a new one.
    db->execute_non_query("DELETE FROM sync_state");
    db::SchemaManager(*db).init_schema();
    const auto fresh = db->fetch_all("SELECT device_id FROM sync_state");
    ASSERT_EQ(fresh.size(), 1u);
    // The new id must differ from the first, so it cannot be derived from something fixed such as
    // the schema name.
    EXPECT_NE(fresh[0].get("device_id").to_text(), device);
}

TEST(SchemaMigration, ColumnAdditionNeverAltersAnExistingColumn) {
    auto db = make_test_adapter(unique_schema("schema_column"));
    // Used directly for the calls below, on top of the full setup that the adapter has already
    // run.
    db::SchemaManager schema(*db);
    schema._ensure_column_exists("stock_items", "stock_type", "INT NOT NULL");  // exists: refused, dropped
    schema._ensure_column_exists("no_such_table", "x", "INT");                  // refused, dropped
    // Comes after two refused additions, so it also shows that a failure does not stop later ones.
    schema._ensure_column_exists("sync_state", "note", "VARCHAR(5) DEFAULT 'a'");
    const auto live = read_live_schema(*db, db->database_name());
    // Compared in order, as the table is new and was never migrated. Had the first call taken
    // effect, stock_type would appear as a NOT NULL integer.
    EXPECT_EQ(live.at("stock_items").columns, std::vector<std::string>(expected("stock_items").columns.begin(),
                                                                       expected("stock_items").columns.end()));
    // The new column stands last because it was added without a position. Its default keeps the
    // quotes, as the server reports it as a literal.
    EXPECT_EQ(live.at("sync_state").columns.back(), "note varchar(5) default 'a'");
}

// The keys of the schema hold as the shop's data needs them.
TEST(SchemaConstraints, KeysAndForeignKeysHold) {
    auto db = make_test_adapter(unique_schema("schema_keys"));
    // Parents go in before their children, since InnoDB checks foreign keys row by row. p1 holds
    // the stock row and the user; p2 holds the accounts, taxes and counter, so that it can be
    // emptied and deleted at the end without touching p1.
    db->transaction_scope([](db::Cursor& c) {
        c.execute("INSERT INTO profiles (id, name) VALUES ('p1', 'Merkez'), ('p2', 'Şube')");
        // The barcode is left out and so stays NULL, which the later case that inserts an equal
        // Bilezik row depends on.
        c.execute("INSERT INTO stock_items (id, profile_id, depot_id, item_type_name, purchase_price_base) "
                  "VALUES ('s1', 'p1', 'dep', 'Bilezik', 10)");
        c.execute("INSERT INTO financial_accounts (id, profile_id, name, type) VALUES ('a1', 'p2', 'Kasa', 'cash')");
        c.execute("INSERT INTO financial_transactions (id, profile_id, account_id) VALUES ('t1', 'p2', 'a1')");
        c.execute("INSERT INTO taxes (id, profile_id, name, type) VALUES ('x1', 'p2', 'KDV', 'percent')");
        c.execute("INSERT INTO tax_profiles (id, profile_id, name) VALUES ('tp1', 'p2', 'Standart')");
        c.execute("INSERT INTO tax_profile_items (id, profile_id, tax_profile_id, tax_id) "
                  "VALUES ('i1', 'p2', 'tp1', 'x1')");
        c.execute("INSERT INTO document_counters (id, profile_id, doc_type) VALUES ('c1', 'p2', 'invoice')");
        c.execute("INSERT INTO users (id, profile_id, username) VALUES ('u1', 'p1', 'kasa')");
    });
    struct Case { const char* what; const char* sql; bool ok; };
    // The cases run in this order on one database, and what succeeds stays: s7 is refused because
    // s5 was accepted just before. A refused statement leaves nothing behind, as InnoDB undoes it
    // whole, so neither s2 nor s3 remains although only the second of them collided.
    const Case cases[] = {
        {"two profiles never share a name", "INSERT INTO profiles (id, name) VALUES ('p3', 'Merkez')", false},
        {"two users of a profile may share a username",
         "INSERT INTO users (id, profile_id, username) VALUES ('u2', 'p1', 'kasa')", true},
        {"same depot, product, cost and barcode collide",
         "INSERT INTO stock_items (id, profile_id, depot_id, item_type_name, purchase_price_base, unique_barcode) "
         "VALUES ('s2', 'p1', 'dep', 'Yüzük', 5, 'B1'), ('s3', 'p1', 'dep', 'Yüzük', 5, 'B1')",
         false},
        {"the same depot, product, cost and empty barcode in another kind",
         "INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, purchase_price_base, "
         "unique_barcode) VALUES ('s5', 'p1', 'dep', 'Scrap', 'Yüzük', 5, ''), "
         "('s6', 'p1', 'dep', 'Product', 'Yüzük', 5, '')",
         true},
        {"... but not twice in one kind",
         "INSERT INTO stock_items (id, profile_id, depot_id, stock_type, item_type_name, purchase_price_base, "
         "unique_barcode) VALUES ('s7', 'p1', 'dep', 'Scrap', 'Yüzük', 5, '')",
         false},
        {"NULL barcodes never collide",
         "INSERT INTO stock_items (id, profile_id, depot_id, item_type_name, purchase_price_base) "
         "VALUES ('s4', 'p1', 'dep', 'Bilezik', 10)",
         true},
        {"an account with transactions cannot be deleted", "DELETE FROM financial_accounts WHERE id = 'a1'", false},
        {"soft deletion of that account is unaffected", "UPDATE financial_accounts SET is_deleted = 1", true},
        {"a second counter of one kind", "INSERT INTO document_counters (id, profile_id, doc_type) "
                                         "VALUES ('c2', 'p2', 'invoice')", false},
        {"a tax listed twice in one tax profile",
         "INSERT INTO tax_profile_items (id, profile_id, tax_profile_id, tax_id) VALUES ('i2', 'p2', 'tp1', 'x1')",
         false},
        {"a tax an item still names", "DELETE FROM taxes WHERE id = 'x1'", false},
        {"a profile with stock rows (RESTRICT)", "DELETE FROM profiles WHERE id = 'p1'", false},
    };
    for (const Case& c : cases) {
        // A statement counts as accepted unless it throws. Only DatabaseError is caught, and any
        // such error counts as a refusal, so a misspelt column in a case expected to fail would
        // look like a held key.
        bool ok = true;
        try {
            db->execute_non_query(c.sql);
        } catch (const DatabaseError&) {
            ok = false;
        }
        // Does not stop the loop, so one broken key does not hide the results of the others.
        EXPECT_EQ(ok, c.ok) << c.what;
    }

    // Deleting a tax profile takes its items; the profile's CASCADE rows go
    // with it once its RESTRICT rows are gone.
    EXPECT_EQ(db->execute_non_query("DELETE FROM tax_profiles WHERE id = 'tp1'"), 1);
    // The item went through the foreign key's cascade, as no statement here deletes it. With it
    // gone, the tax x1 is no longer held back either.
    EXPECT_FALSE(db->fetch_one("SELECT 1 FROM tax_profile_items WHERE id = 'i1'"));
    // The order matters: t1 blocks the deletion of account a1, as a case above shows, and the
    // account has to go before its profile. In another order a statement would be refused.
    db->transaction_scope([](db::Cursor& c) {
        c.execute("DELETE FROM financial_transactions WHERE profile_id = 'p2'");
        c.execute("DELETE FROM financial_accounts WHERE profile_id = 'p2'");
        c.execute("DELETE FROM profiles WHERE id = 'p2'");
    });
    // The counter c1 and the tax x1 were never deleted by name, so their absence shows that they
    // left together with profile p2.
    EXPECT_FALSE(db->fetch_one("SELECT 1 FROM document_counters WHERE profile_id = 'p2'"));
    EXPECT_FALSE(db->fetch_one("SELECT 1 FROM taxes WHERE profile_id = 'p2'"));
}

}  // namespace
}  // namespace varnek::test
