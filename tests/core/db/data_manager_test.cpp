// The data context: opening a profile, and the agenda notes with their
// change events.

#include <gtest/gtest.h>

#include "core/db/aggregate_data_manager.h"
#include "core/db/data_manager.h"
#include "core/db_factory.h"
#include "core/errors.h"
#include "db_fixture.h"
#include "support/log_capture.h"
#include "support/test_database.h"
#include "support/test_server.h"

namespace varnek::db {
namespace {

class DataContext : public test::DbTest {
protected:
    // Writes the row directly, so no change event is queued. The raw text is what load_data will
    // decode: a JSON string needs its own quotes, as in "\"eski\"".
    void store_note(const std::string& key, const std::string& raw) {
        adapter().execute("INSERT INTO agenda_notes (profile_id, note_key, note_value) VALUES (%s, %s, %s)",
                          {profile_id_, key, raw});
    }
};

TEST_F(DataContext, OpensByExactNameOrIdAndRefusesOthers) {
    EXPECT_EQ(dm_->profile_name(), std::optional<std::string>(profile_name_));
    EXPECT_EQ(dm_->profile_id(), profile_id_);
    EXPECT_FALSE(dm_->is_aggregate());

    // A name with points is a name, not a file path.
    const std::string dotted = add_profile("Şube 1.2");
    EXPECT_EQ(DataManager(std::string("Şube 1.2"), db_).profile_id(), dotted);
    // The same constructor argument may also hold a profile id.
    EXPECT_EQ(DataManager(profile_id_, db_).profile_id(), profile_id_);

    const std::string gone = add_profile("Kapanan şube");
    adapter().execute("UPDATE profiles SET is_deleted = 1 WHERE id = %s", {gone});
    const std::string null_flag = add_profile("Bayraksız");
    // A NULL flag counts as not deleted, so this profile still opens; a plain comparison with 0
    // would miss it.
    adapter().execute("UPDATE profiles SET is_deleted = NULL WHERE id = %s", {null_flag});
    EXPECT_EQ(DataManager(std::string("Bayraksız"), db_).profile_id(), null_flag);
    // The first name is soft-deleted and the third was never added. "Şube 1" is the part of "Şube
    // 1.2" before the point, and must not open that profile.
    for (const char* name : {"Kapanan şube", "Şube 1", "Yok böyle"}) {
        try {
            DataManager dm{std::string(name), db_};
            ADD_FAILURE() << name;
        } catch (const InvalidValueError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Profile not found: ") + name);
        }
    }
}

TEST_F(DataContext, NoNameMeansNoProfileAndTheProcessAdapter) {
    // Without an explicit adapter the context uses the one of the process, so a test adapter is
    // put there first. It is global state and has to be reset below, or later tests would find it.
    _inject_database_adapter_for_tests(test::make_test_adapter(test::unique_schema("process")));
    test::LogCapture log;
    // A missing name and an empty one are treated alike: the context opens without a profile
    // instead of throwing.
    for (const std::optional<std::string>& name : {std::optional<std::string>(), std::optional<std::string>("")}) {
        DataManager dm(name);
        EXPECT_FALSE(dm.profile_name());
        EXPECT_EQ(dm.profile_id(), "");
        EXPECT_EQ(&dm.db(), &get_database_adapter());
    }
    EXPECT_TRUE(log.has("core.config", LogLevel::Info, "DataManager baslatildi. Aktif profil secilmedi."));
    _reset_database_adapter_for_tests();

    test::LogCapture opened;
    // The fixture's own context was opened before this capture began, so a second one is made to
    // get the message.
    DataManager dm(profile_name_, db_);
    EXPECT_TRUE(opened.has("core.config", LogLevel::Info,
                           "DataManager baslatildi. Profil: " + profile_name_ + " (ID: " + profile_id_ + ")"));
}

TEST_F(DataContext, LoadDataDecodesNotesAndKeepsOtherKeysDefault) {
    // For agenda notes the given default is ignored and an empty map is returned, so callers can
    // rely on a map.
    EXPECT_EQ(dm_->load_data("agenda_notes", "default"), Value(Map{}));
    EXPECT_EQ(dm_->load_data("tabs_config", "default"), Value("default"));
    store_note("2024-03-05", "{\"html\": \"<b>Çay</b>\", \"is_reminder\": true}");
    // This text is not valid JSON. It is handed back unchanged instead of failing the whole load.
    store_note("2024-03-06", "düz metin");
    Value notes = dm_->load_data("agenda_notes");
    EXPECT_EQ(notes["2024-03-05"], Value(Map{{"html", "<b>Çay</b>"}, {"is_reminder", true}}));
    EXPECT_EQ(notes["2024-03-06"], Value("düz metin"));
    // Saving another key must leave the notes alone, even though the map given here contains none
    // of them.
    dm_->save_data("tabs_config", Map{{"x", 1}});
    EXPECT_EQ(dm_->load_data("agenda_notes").as_map().size(), 2u);
}

TEST_F(DataContext, SaveDataWritesEventsAndRemovesDroppedNotes) {
    store_note("old", "\"eski\"");
    store_note("dropped", "\"silinecek\"");
    // The given map is the complete new set: "new" is inserted, "old" is updated, and "dropped" is
    // deleted because it is absent.
    dm_->save_data("agenda_notes", Map{{"new", Map{{"html", "yeni ğ"}}}, {"old", "eski"}});

    Value notes = dm_->load_data("agenda_notes");
    EXPECT_EQ(notes.as_map().keys().size(), 2u);
    EXPECT_EQ(notes["new"], Value(Map{{"html", "yeni ğ"}}));
    EXPECT_FALSE(notes.as_map().contains("dropped"));
    auto raw = adapter().fetch_one("SELECT note_value FROM agenda_notes WHERE profile_id = %s AND note_key = 'new'",
                                   {profile_id_});
    EXPECT_EQ(raw->get("note_value"), Value("{\"html\": \"yeni ğ\"}"));

    Rows ev = events();
    // Three notes are touched, so three events are expected: first the given notes in map order,
    // then the deletion.
    ASSERT_EQ(ev.size(), 3u);
    struct Expected {
        const char* action;
        const char* key;
    } expected[] = {{"ADD", "new"}, {"UPDATE", "old"}, {"DELETE", "dropped"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ev[i].get("action_type"), Value(expected[i].action));
        EXPECT_EQ(ev[i].get("table_name"), Value("agenda_notes"));
        // The event names a note by the id derived from profile and "agenda:" plus key, not by a
        // column of the row.
        EXPECT_EQ(ev[i].get("record_id"),
                  Value(setting_record_id(profile_id_, std::string("agenda:") + expected[i].key)));
        EXPECT_EQ(ev[i].get("payload")["meta"], Value(Map{{"source", "DataManager.save_data"}}));
    }
    // Added and updated notes get separate transaction ids although one call saved them.
    EXPECT_NE(ev[0].get("transaction_uuid"), ev[1].get("transaction_uuid"));
    // An unchanged value is still an UPDATE, with equal images.
    EXPECT_EQ(ev[1].get("payload")["before"], ev[1].get("payload")["after"]);
    EXPECT_TRUE(ev[0].get("payload")["before"].is_null());
    EXPECT_TRUE(ev[2].get("payload")["after"].is_null());

    // Nothing stored and nothing given: nothing written.
    DataManager empty_dm(std::string(profile_name_), db_);
    // The direct delete bypasses capture, so the count taken next still holds just the three
    // earlier events.
    adapter().execute("DELETE FROM agenda_notes WHERE profile_id = %s", {profile_id_});
    const auto before = events().size();
    empty_dm.save_data("agenda_notes", Map{});
    EXPECT_EQ(events().size(), before);
}

TEST_F(DataContext, AFailedSaveLeavesEveryNoteAsItWas) {
    store_note("a", "1");
    // The third value cannot be encoded, so the whole call rolls back.
    EXPECT_THROW(dm_->save_data("agenda_notes", Map{{"a", 2}, {"b", 3}, {"c", Bytes{"\x01"}}}), InvalidValueError);
    EXPECT_EQ(dm_->load_data("agenda_notes"), Value(Map{{"a", 1}}));
    // The change to "a" and the new "b" had valid values, yet no event of theirs may outlive the
    // failed call.
    EXPECT_TRUE(events().empty());
}

TEST_F(DataContext, AllBranchesContextRefusesAgendaWrites) {
    const std::string second = add_profile("İkinci");
    AggregateDataManager agg({profile_id_, second}, {{profile_id_, "A"}, {second, "B"}}, db_);
    store_note("n", "\"not\"");
    EXPECT_EQ(agg.load_data("agenda_notes"), Value(Map{{"n", "not"}}));
    // The refusal does not depend on the content. In a single-profile context an empty map would
    // delete the stored notes, so the check after this confirms that the note is still there.
    EXPECT_THROW(agg.save_data("agenda_notes", Map{}), PermissionError);
    EXPECT_EQ(agg.load_data("agenda_notes").as_map().size(), 1u);
}

}  // namespace
}  // namespace varnek::db
