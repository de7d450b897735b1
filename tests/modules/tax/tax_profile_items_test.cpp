// A tax profile's taxes against the real server: read as a map, replaced
// whole in one transaction with a DELETE event per removed row and an ADD
// event per new one, and rolled back whole when an item is refused.

#include "modules/tax/tax_profile_items.h"

#include <gtest/gtest.h>

#include "core/db/aggregate_data_manager.h"
#include "core/db/records.h"
#include "core/errors.h"
#include "core/json.h"
#include "support/profile_db.h"
#include "modules/tax/tax_managers.h"
#include "support/test_env.h"

namespace varnek::tax {
namespace {

using varnek::test::new_id;

class TaxProfileItemsTest : public varnek::test::ProfileDbTest {
protected:
    // Change capture is switched on because these tests count the events that a save leaves in
    // local_sync_queue.
    TaxProfileItemsTest() : ProfileDbTest(/*change_capture=*/true) {}
    void SetUp() override {
        // The base set-up goes first, since everything after it uses the data manager, the
        // connection and the profile id.
        ProfileDbTest::SetUp();
        items = std::make_unique<TaxProfileItemManager>(*data_);
        store = std::make_unique<TaxProfileItemsStore>(*data_, *items);
        // The taxes and the tax profile are written with plain SQL, so the fixture does not depend
        // on the code under test.
        kdv = add_tax("KDV");
        otv = add_tax("ÖTV");
        group = new_id();
        db().execute("INSERT INTO tax_profiles (id, profile_id, name) VALUES (%s, %s, 'Perakende')",
                     {group, profile_});
    }

    // The default argument is evaluated at each call, so every tax added without an id gets a
    // fresh one. A test can pass its own id to try an unusual spelling.
    std::string add_tax(const std::string& name, const std::string& id = new_id()) {
        db().execute("INSERT INTO taxes (id, profile_id, name, rate, type) VALUES (%s, %s, %s, 20, 'percent')",
                     {id, profile_, name});
        return id;
    }
    // Rows come ordered by priority, so two items need different priorities for their positions to
    // be predictable. The id is included, which lets a test tell a kept row from one deleted and
    // inserted again.
    Rows stored() {
        return db().fetch_all(
            "SELECT id, tax_id, priority, enabled_by_default FROM tax_profile_items WHERE tax_profile_id=%s "
            "ORDER BY priority",
            {group});
    }
    // action → count of this profile's tax_profile_items events.
    std::map<std::string, int> event_counts() {
        std::map<std::string, int> out;
        // The profile is matched inside the event's JSON payload. JSON_EXTRACT returns the string
        // with its quotes, which JSON_UNQUOTE removes before the comparison.
        for (const Row& r : db().fetch_all(
                 "SELECT action_type FROM local_sync_queue WHERE table_name='tax_profile_items' AND "
                 "JSON_UNQUOTE(JSON_EXTRACT(payload_json, '$.profile_id'))=%s",
                 {profile_}))
            ++out[r.get("action_type").to_text()];
        // An action that did not occur has no key, so comparing the whole map also proves that no
        // other kind of event was written.
        return out;
    }
    // Clears this table's events for all profiles, so that the next count covers only what the
    // following save writes.
    void clear_events() { db().execute("DELETE FROM local_sync_queue WHERE table_name='tax_profile_items'"); }

    // Declared before the store that is built on it: members are destroyed in reverse order, so
    // the store goes first.
    std::unique_ptr<TaxProfileItemManager> items;
    std::unique_ptr<TaxProfileItemsStore> store;
    std::string kdv, otv, group;
};

TEST_F(TaxProfileItemsTest, ItemsAreReplacedWholeWithTheirEvents) {
    // The second item gives only the tax id, to exercise the defaults for priority and flag.
    store->save_items(group, List{Map{{"tax_id", kdv}, {"priority", 2}, {"enabled_by_default", false}},
                                  Map{{"tax_id", otv}}});
    EXPECT_EQ(event_counts(), (std::map<std::string, int>{{"ADD", 2}})) << "no DELETE when nothing was removed";
    const Map map = store->load_items_map(group);
    EXPECT_EQ(map.get(kdv), Value(Map{{"priority", 2}, {"enabled_by_default", false}}));
    EXPECT_EQ(map.get(otv), Value(Map{{"priority", 0}, {"enabled_by_default", true}}))
        << "a missing priority is 0 and a missing flag true";
    const Rows first = stored();

    // The same selection again: the same taxes under new ids.
    clear_events();
    // The priority comes as the text "2" this time and must count as the same selection as the
    // number 2.
    store->save_items(group, List{Map{{"tax_id", kdv}, {"priority", "2"}, {"enabled_by_default", false}},
                                  Map{{"tax_id", otv}, {"priority", 0}}});
    const Rows second = stored();
    ASSERT_EQ(second.size(), 2u);
    // Ordered by priority, index 0 is ÖTV with 0 and index 1 is KDV with 2 in both reads. Equal
    // tax ids with different row ids show that the rows were replaced rather than updated.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(second[i].get("tax_id"), first[i].get("tax_id"));
        EXPECT_NE(second[i].get("id"), first[i].get("id"));
    }
    EXPECT_EQ(event_counts(), (std::map<std::string, int>{{"ADD", 2}, {"DELETE", 2}}));
    // A DELETE event is filed under the id of the removed row, which is why the ids read before
    // the second save are needed here.
    const Row removal = *db().fetch_one(
        "SELECT record_id, payload_json FROM local_sync_queue WHERE table_name='tax_profile_items' AND "
        "action_type='DELETE' AND record_id=%s",
        {first[0].get("id")});
    const Map payload = json::parse(removal.get("payload_json").to_text()).as_map();
    // The source text is part of the stored payload and is compared exactly, so changing it in the
    // store fails here.
    EXPECT_EQ(payload.get("meta"), Value(Map{{"source", "VaridorAzazuZav._save_tax_profile_items"}}));
    // A removal has no state after it, so after is null while before keeps the row as it was.
    EXPECT_TRUE(payload.get("after").is_null());
    EXPECT_EQ(payload.get("before").as_map().get("tax_id"), first[0].get("tax_id"));
    EXPECT_TRUE(payload.get("before").as_map().contains("enabled_by_default")) << "the whole row before";

    // An empty selection removes every item and inserts nothing.
    clear_events();
    store->save_items(group, List{});
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(event_counts(), (std::map<std::string, int>{{"DELETE", 2}}));
    EXPECT_EQ(store->load_items_map(group), Map{});
}

TEST_F(TaxProfileItemsTest, ARefusedItemRollsTheWholeSaveBack) {
    store->save_items(group, List{Map{{"tax_id", kdv}, {"priority", 1}}});
    // One KDV row with priority 1 is the state that every refused save below must leave behind.
    const Rows before = stored();
    clear_events();
    struct Case {
        const char* name;
        List selection;
    };
    // In the first two cases a valid ÖTV item precedes the faulty one, so a save that kept the
    // good part of a selection would show up as a changed table.
    const std::vector<Case> cases = {
        {"an item without a tax id", List{Map{{"tax_id", otv}}, Map{{"priority", 3}}}},
        {"the same tax twice", List{Map{{"tax_id", otv}}, Map{{"tax_id", otv}}}},
        {"a tax that does not exist", List{Map{{"tax_id", new_id()}}}},
        {"a priority that is not a whole number", List{Map{{"tax_id", otv}, {"priority", "2.5"}}}},
    };
    for (const Case& c : cases) {
        // Only the refusal is checked, not its type, so the cases may fail with different
        // exceptions.
        EXPECT_ANY_THROW(store->save_items(group, c.selection)) << c.name;
        // Equality covers the row ids, so deleting the old item and inserting an equal one would
        // not pass. Since nothing changes, each case starts from the same state.
        EXPECT_EQ(stored(), before) << c.name;
        // The queue must be empty too: an event that outlived the rollback would announce a change
        // that never took place.
        EXPECT_TRUE(event_counts().empty()) << c.name;
    }
}

TEST_F(TaxProfileItemsTest, TheItemMapTrimsSkipsAndReadsTheFlag) {
    // The tax id itself starts with a blank; the item map must list it under the trimmed key
    // "damga".
    const std::string padded = add_tax("Damga", " damga");
    // Written with plain SQL so that the reading side is tested alone. The flag is stored as 0 or
    // 1 and must come back as a boolean.
    db().execute(
        "INSERT INTO tax_profile_items (id, profile_id, tax_profile_id, tax_id, priority, enabled_by_default) "
        "VALUES (%s, %s, %s, %s, 0, 0), (%s, %s, %s, %s, 4, 1)",
        {new_id(), profile_, group, padded, new_id(), profile_, group, kdv});
    const Map map = store->load_items_map(group);
    EXPECT_EQ(map.get("damga"), Value(Map{{"priority", 0}, {"enabled_by_default", false}}));
    EXPECT_EQ(map.get(kdv), Value(Map{{"priority", 4}, {"enabled_by_default", true}}));
    EXPECT_EQ(store->load_items_map(new_id()), Map{});

    // Another store profile's items of the same tax profile id stay out.
    const std::string other = new_profile();
    // The second manager shares the connection and differs only in its profile, so the empty
    // result comes from filtering by profile.
    db::DataManager other_data(other, &db());
    TaxProfileItemManager other_items(other_data);
    EXPECT_EQ(TaxProfileItemsStore(other_data, other_items).load_items_map(group), Map{});
}

TEST_F(TaxProfileItemsTest, TheAllBranchesViewChangesNothing) {
    store->save_items(group, List{Map{{"tax_id", kdv}}});
    const Rows before = stored();
    db::AggregateDataManager all({profile_}, {{profile_, "Şube"}}, &db());
    TaxProfileItemManager all_items(all);
    TaxProfileItemsStore in_all(all, all_items);
    // An empty selection would normally remove every item of the tax profile, so the unchanged row
    // below shows that the refusal left the data alone.
    EXPECT_THROW(in_all.save_items(group, List{}), PermissionError);
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(in_all.load_items_map(group).size(), 1u) << "reading is allowed";
}

}  // namespace
}  // namespace varnek::tax
