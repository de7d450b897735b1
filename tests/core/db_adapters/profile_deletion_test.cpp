// Purging a store profile from the full schema.
#include <QUuid>

#include "adapter_fixture.h"

namespace varnek::db::test {
namespace {

// These tests run delete_profile against the full schema and check that it clears a profile's rows
// in an order the foreign keys allow, as one transaction. The suite shares one adapter and one
// schema, so each test works on profiles with fresh ids and must drop the extra tables it creates.
// make_profile fills tables that depend on each other, and profile_rows counts what is left, with
// ten rows standing for an intact profile. The return value of the deletion is checked apart from
// those counts.
std::string uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

class ProfileDeletion : public ::testing::Test {
protected:
    // The schema is built once for the whole suite, so a table left behind by one test would be
    // seen by the following ones.
    static void SetUpTestSuite() { adapter() = varnek::test::make_test_adapter(varnek::test::unique_schema("purge")); }
    static void TearDownTestSuite() {
        adapter()->close();
        adapter().reset();
    }
    static std::unique_ptr<BaseDBAdapter>& adapter() {
        // The suite's setup is static and has no fixture object, so the adapter lives in a
        // function-local static. Returning a reference to the pointer lets setup assign it and
        // teardown reset it.
        static std::unique_ptr<BaseDBAdapter> a;
        return a;
    }
    BaseDBAdapter& db() { return *adapter(); }

    // A profile with rows in tables that reference each other.
    std::string make_profile() {
        // The ids are made up front so that child rows can name their parents without reading
        // anything back.
        const std::string p = uuid(), user = uuid(), account = uuid(), tax = uuid(), tax_profile = uuid(),
                          service = uuid();
        // Parents go in before children, for example the account before its transaction, because
        // the foreign keys are checked at each insert. One transaction means a failure leaves no
        // half-made profile.
        db().transaction_scope([&](Cursor& c) {
            c.execute("INSERT INTO profiles (id, name) VALUES (%s, %s)", {Value(p), Value("Sube " + p)});
            c.execute("INSERT INTO users (id, profile_id, username) VALUES (%s, %s, 'admin')", {Value(user), Value(p)});
            // This row is tied to the profile only through its user, so it cannot be counted by
            // profile_id.
            c.execute("INSERT INTO user_permissions (user_id, permission_code) VALUES (%s, 'sales')", {Value(user)});
            c.execute("INSERT INTO financial_accounts (id, profile_id, name) VALUES (%s, %s, 'Kasa')",
                      {Value(account), Value(p)});
            c.execute("INSERT INTO financial_transactions (id, profile_id, account_id) VALUES (%s, %s, %s)",
                      {Value(uuid()), Value(p), Value(account)});
            c.execute("INSERT INTO taxes (id, profile_id, name, type) VALUES (%s, %s, 'KDV', 'percent')",
                      {Value(tax), Value(p)});
            c.execute("INSERT INTO tax_profiles (id, profile_id, name) VALUES (%s, %s, 'Standart')",
                      {Value(tax_profile), Value(p)});
            c.execute("INSERT INTO tax_profile_items (id, profile_id, tax_profile_id, tax_id) VALUES (%s, %s, %s, %s)",
                      {Value(uuid()), Value(p), Value(tax_profile), Value(tax)});
            c.execute("INSERT INTO service_definitions (id, profile_id, name) VALUES (%s, %s, 'Tamir')",
                      {Value(service), Value(p)});
            c.execute("INSERT INTO service_jobs (id, profile_id, service_def_id) VALUES (%s, %s, %s)",
                      {Value(uuid()), Value(p), Value(service)});
            c.execute("INSERT INTO app_settings (profile_id, setting_key, setting_value) VALUES (%s, 'k', 'v')",
                      {Value(p)});
            // This is a record of a deletion, not part of the profile's data; profile_rows leaves
            // the table out because the row has to survive.
            c.execute("INSERT INTO deleted_profiles (profile_id) VALUES (%s)", {Value(p)});
        });
        return p;
    }

    std::int64_t rows_of(const std::string& table, const std::string& column, const std::string& id) {
        // Table and column names cannot be bound as parameters and are joined into the text, so
        // callers must pass fixed names. COUNT without grouping yields one row, which makes the
        // direct dereference valid.
        return db()
            .fetch_one("SELECT COUNT(*) AS n FROM `" + table + "` WHERE `" + column + "` = %s", {Value(id)})
            ->get("n")
            .as_int();
    }
    std::int64_t profile_rows(const std::string& p) {
        std::int64_t total = 0;
        // make_profile puts one row into each of these nine tables. With the row in profiles, that
        // gives the 10 the tests expect.
        for (const char* t : {"users", "financial_accounts", "financial_transactions", "taxes", "tax_profiles",
                              "tax_profile_items", "service_definitions", "service_jobs", "app_settings"})
            total += rows_of(t, "profile_id", p);
        return total + rows_of("profiles", "id", p);
    }
};

TEST_F(ProfileDeletion, RemovesTheProfileEverywhereInForeignKeyOrder) {
    const std::string p = make_profile();
    const std::string other = make_profile();
    std::int64_t deleted = -1;
    const auto statements = statements_during([&] { deleted = db().delete_profile(p); });
    // The result counts rows removed from profiles, not the rows removed from the other tables, so
    // it is 1 here.
    EXPECT_EQ(deleted, 1);

    EXPECT_EQ(profile_rows(p), 0);
    EXPECT_EQ(db().fetch_all("SELECT * FROM user_permissions up JOIN users u ON u.id = up.user_id WHERE u.profile_id = %s",
                             {Value(p)})
                  .size(),
              0u);
    EXPECT_EQ(rows_of("deleted_profiles", "profile_id", p), 1);  // deletion records stay
    EXPECT_EQ(profile_rows(other), 10);                          // other profiles untouched

    std::vector<std::string> order;
    const std::string marker = "DELETE FROM `";
    for (const std::string& a : statements) {
        // The recorded statements may include other work, so only deletes that carry this
        // profile's id are kept.
        if (a.rfind(marker, 0) != 0 || a.find(p) == std::string::npos) continue;
        // The marker is 13 characters long. In a statement starting with DELETE FROM `users`, the
        // closing backtick is at index 18, so 18 - 13 = 5 characters are taken, giving users.
        order.push_back(a.substr(marker.size(), a.find('`', marker.size()) - marker.size()));
    }
    // Children come before parents at the front: transactions before accounts, jobs before service
    // definitions. From agenda_notes to users the order is alphabetical, and profiles comes last
    // because the others refer to it. Tables such as categories are visited although this profile
    // has no rows there.
    const std::vector<std::string> expected = {
        "financial_transactions", "financial_accounts", "service_jobs", "service_definitions", "agenda_notes",
        "app_settings", "audit_logs", "barcode_history", "categories", "customer_history_events", "debt_records",
        "depots", "document_counters", "persons", "product_definitions", "repair_records", "sales",
        "scheduled_transactions", "stock_items", "stock_movements", "sync_profile_state", "tax_applications",
        "tax_profile_items", "tax_profiles", "taxes", "users", "profiles"};
    EXPECT_EQ(order, expected);
}

TEST_F(ProfileDeletion, SecondDeletionFindsNothing) {
    const std::string p = make_profile();
    EXPECT_EQ(db().delete_profile(p), 1);
    EXPECT_EQ(db().delete_profile(p), 0);
}

TEST_F(ProfileDeletion, RowsWithoutAProfileRowAreStillRemoved) {
    const std::string p = make_profile();
    const std::string ghost = uuid();
    db().get_connection([&](Connection& conn) {
        auto c = conn.cursor();
        // With the checks off on this connection, a row can refer to a profile that does not
        // exist.
        c->execute("SET FOREIGN_KEY_CHECKS = 0");
        c->execute("INSERT INTO audit_logs (id, profile_id) VALUES (%s, %s)", {Value(uuid()), Value(ghost)});
        c->close();
        // Lending a connection does not commit, so without this the row would be lost when the
        // connection goes back.
        conn.commit();
    });
    // Zero means that no profiles row was found, not that nothing was removed: the audit_logs row
    // is gone afterwards.
    EXPECT_EQ(db().delete_profile(ghost), 0);
    EXPECT_EQ(rows_of("audit_logs", "profile_id", ghost), 0);
    EXPECT_EQ(profile_rows(p), 10);
}

TEST_F(ProfileDeletion, EmptyIdIsRefusedBeforeTheDatabase) {
    try {
        db().delete_profile("");
        FAIL();
    } catch (const InvalidValueError& e) {
        EXPECT_STREQ(e.what(), "profile_id gerekli");
    }
}

TEST_F(ProfileDeletion, NewTablesAreIncludedAndStrangeNamesRefused) {
    const std::string p = make_profile();
    // The table is created after the adapter is in use and has no foreign key, so the deletion has
    // to look up the current tables with a profile_id column.
    db().execute("CREATE TABLE zz_extra (profile_id CHAR(36))");
    db().execute("INSERT INTO zz_extra VALUES (%s)", {Value(p)});
    db().execute("CREATE TABLE `odd-name` (profile_id CHAR(36))");
    try {
        db().delete_profile(p);
        FAIL();
    } catch (const InvalidValueError& e) {
        EXPECT_STREQ(e.what(), "Beklenmeyen tablo adi: odd-name");
    }
    EXPECT_EQ(profile_rows(p), 10);  // rolled back as a whole
    // While this table exists, each further deletion in the shared schema would be refused,
    // including the one on the next line.
    db().execute("DROP TABLE `odd-name`");
    EXPECT_EQ(db().delete_profile(p), 1);
    EXPECT_EQ(rows_of("zz_extra", "profile_id", p), 0);
    db().execute("DROP TABLE zz_extra");
}

TEST_F(ProfileDeletion, ReferenceFromOutsideTheOrderRollsEverythingBack) {
    const std::string p = make_profile();
    // The table has no profile_id, so the deletion does not clear it, yet its foreign key blocks
    // removing the user. InnoDB is named because the key must be enforced.
    db().execute("CREATE TABLE keeps_user (user_id CHAR(36), FOREIGN KEY (user_id) REFERENCES users(id)) "
                 "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
    db().execute("INSERT INTO keeps_user SELECT id FROM users WHERE profile_id = %s", {Value(p)});
    EXPECT_THROW(db().delete_profile(p), DatabaseError);
    // users comes near the end of the order, so rows of earlier tables were already deleted when
    // the error came; a count of 10 shows they were restored.
    EXPECT_EQ(profile_rows(p), 10);
    db().execute("DROP TABLE keeps_user");
}

}  // namespace
}  // namespace varnek::db::test
