/*
 * Stores tax applications, definitions, profiles and profile items through their managers on a
 * test database, and checks what comes back both through the managers and through plain SQL. The
 * snapshot is computed by the tax engine, wrapped into a record and handed to a manager, which
 * files it under its own profile. The engine only builds the record: nothing is stored until
 * add_item is called. Definitions and profiles are added before the items that name them, because
 * an item refers to both by id.
 */
#include "modules/tax/tax_managers.h"

#include <gtest/gtest.h>

#include "core/db/records.h"
#include "core/json.h"
#include "modules/sales/sales_db_fixture.h"
#include "modules/tax/tax_engine.h"

namespace varnek::tax {
namespace {

using sales::test::new_id;

class TaxManagersTest : public sales::test::ProfileDbTest {
protected:
    // One line of 2 × 1250.5 gives a subtotal of 2501.0, the 20 percent tax is 500.2 and the grand
    // total 3001.2; the tests below repeat these figures. The Turkish letters are there to check
    // that text survives storage.
    Map sample_snapshot() {
        return TaxEngine::compute_snapshot(
            Value(List{Map{{"name", "Künye"}, {"qty", 2}, {"unit_price", 1250.5}}}), Value("TRY"),
            Value(List{Map{{"id", "t1"}, {"name", "KDV"}, {"rate", 20}, {"type", "percent"}}}), Value("Ayşe"));
    }
};

TEST_F(TaxManagersTest, ApplicationIsStoredUnderTheManagersProfileAndReadsBackInOrder) {
    TaxApplicationManager manager(*data_);
    const Map snapshot = sample_snapshot();
    // The record is made without a profile_id on purpose: the row read below must carry the
    // manager's own profile.
    const db::Record app = db::records::TaxApplication().make(Map{{"source_table", "sales"},
                                                                   {"source_id", new_id()},
                                                                   {"subtotal", 2501.0},
                                                                   {"tax_total", 500.2},
                                                                   {"grand_total", 3001.2},
                                                                   {"currency", "TRY"},
                                                                   {"snapshot_json", snapshot}});
    manager.add_item(app);

    // Read with plain SQL rather than the manager, so that the stored JSON text itself is compared
    // and not its decoded form.
    const Row row = *db().fetch_one("SELECT * FROM tax_applications WHERE id = %s", {app.text("id")});
    EXPECT_EQ(row.get("profile_id").as_string(), profile_);
    EXPECT_EQ(row.get("snapshot_json").as_string(), json::dump(snapshot));  // non-ASCII kept as is

    const auto all = manager.get_all();
    ASSERT_EQ(all.size(), 1u);
    // The manager hands the column back as a decoded map, whereas the raw row above held it as
    // text.
    EXPECT_EQ(all[0].get("snapshot_json"), Value(snapshot));  // order-sensitive equality
    EXPECT_EQ(all[0].real("grand_total"), 3001.2);
}

TEST_F(TaxManagersTest, DefinitionsProfilesAndItemsRoundTrip) {
    TaxDefinitionManager definitions(*data_);
    TaxProfileManager profiles(*data_);
    TaxProfileItemManager items(*data_);
    // No active flag is given here, yet the definition must read back as active further down.
    const db::Record kdv = db::records::TaxDefinition().make(
        Map{{"name", "KDV"}, {"rate", 20.0}, {"type", "percent"}, {"country", "TR"}});
    definitions.add_item(kdv);
    const db::Record group = db::records::TaxProfile().make(Map{{"name", "Perakende"}});
    profiles.add_item(group);
    // The item links the two records by id, so it can only be added once the definition and the
    // profile are stored.
    items.add_item(db::records::TaxProfileItem().make(
        Map{{"tax_profile_id", group.text("id")}, {"tax_id", kdv.text("id")}, {"priority", 3}}));

    const auto read = definitions.find_by_id(kdv.text("id"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->real("rate"), 20.0);
    EXPECT_TRUE(read->flag("active"));
    EXPECT_EQ(items.get_all().at(0).integer("priority"), 3);
    // The update names only the field to change, and its result tells whether it was applied. The
    // new rate is then read back by id instead of being taken from the old record.
    ASSERT_TRUE(definitions.update_item(kdv.text("id"), Map{{"rate", 18.0}}));
    EXPECT_EQ(definitions.find_by_id(kdv.text("id"))->real("rate"), 18.0);

    // A definition that a profile item names cannot be deleted; the tax
    // tables have no soft delete, so a definition without items goes for good.
    bool deleted = false;
    // Both ways of refusing are accepted: a false result, or a DatabaseError that leaves deleted
    // at its initial false. What counts is that the definition can still be found afterwards.
    try {
        deleted = definitions.delete_item(kdv.text("id"));
    } catch (const DatabaseError&) {
    }
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(definitions.find_by_id(kdv.text("id")).has_value());
    const db::Record vat = db::records::TaxDefinition().make(Map{{"name", "ÖTV"}, {"rate", 5.0}, {"type", "fixed"}});
    definitions.add_item(vat);
    EXPECT_TRUE(definitions.delete_item(vat.text("id")));
    // Plain SQL would also find a row that was merely marked as deleted, so an empty result proves
    // that the row is gone.
    EXPECT_FALSE(db().fetch_one("SELECT id FROM taxes WHERE id = %s", {vat.text("id")}).has_value());
}

TEST_F(TaxManagersTest, PayloadCarriesTheSnapshotTotalsAndTheEnginesProfile) {
    const TaxEngine engine(*data_);
    const Map snapshot = sample_snapshot();
    // The engine takes the profile from the data manager it was built on; the call itself names
    // only the source, the snapshot and, optionally, an id.
    const db::Record app = engine.create_tax_application_payload("customer_history", "ev-1", snapshot);
    EXPECT_EQ(app.text("source_table"), "customer_history");
    EXPECT_EQ(app.text("source_id"), "ev-1");
    EXPECT_EQ(app.real("subtotal"), 2501.0);
    EXPECT_EQ(app.real("tax_total"), 500.2);
    EXPECT_EQ(app.real("grand_total"), 3001.2);
    EXPECT_EQ(app.text("currency"), "TRY");
    EXPECT_EQ(app.get("snapshot_json"), Value(snapshot));
    EXPECT_EQ(app.text("profile_id"), profile_);
    // A generated id is 36 characters long, the length of a UUID written with hyphens.
    EXPECT_EQ(app.text("id").size(), 36u);
    EXPECT_EQ(engine.create_tax_application_payload("sales", "s", snapshot, std::string("given-id")).text("id"),
              "given-id");

    // Missing totals and currency fall back; each call gets a new id.
    const Map bare{{"note", "x"}};
    const db::Record a = engine.create_tax_application_payload("sales", "s", bare);
    // This call passes an empty id where the one before passes none; the two records must still
    // end up with different ids.
    const db::Record b = engine.create_tax_application_payload("sales", "s", bare, std::string());
    EXPECT_EQ(a.text("currency"), "TRY");
    for (const char* key : {"subtotal", "tax_total", "grand_total"}) EXPECT_EQ(a.real(key), 0.0) << key;
    EXPECT_NE(a.text("id"), b.text("id"));
    // Totals may arrive as text: surrounding blanks are ignored, so " 12.5 " is read as 12.5.
    EXPECT_EQ(engine.create_tax_application_payload("s", "i", Map{{"subtotal", " 12.5 "}}).real("subtotal"), 12.5);

    // The snapshot must be a map, and a total that is present but unreadable is an error. Only a
    // missing total falls back to 0, so "1.250,50" is refused instead of being stored as 0 or cut
    // to 1.25.
    EXPECT_THROW(engine.create_tax_application_payload("sales", "s", Value(List{})), InvalidValueError);
    EXPECT_THROW(engine.create_tax_application_payload("sales", "s", Map{{"grand_total", "1.250,50"}}),
                 InvalidValueError);

    // Stored through the manager, it reads back equal.
    TaxApplicationManager manager(*data_);
    manager.add_item(app);
    EXPECT_EQ(manager.find_by_id(app.text("id"))->get("snapshot_json"), Value(snapshot));
}

}  // namespace
}  // namespace varnek::tax
