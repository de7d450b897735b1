// The agenda notes store over the real test server: reading, storing,
// replacing and removing notes, and what a newly built store sees.

#include <gtest/gtest.h>

#include <memory>

#include "core/db/data_manager.h"
#include "modules/utils/calendar_manager.h"
#include "support/profile_db.h"

namespace varnek::utils {
namespace {

class CalendarManagerTest : public test::ProfileDbTest {
protected:
    // A new store has nothing in memory from earlier calls, so what it returns must have come from
    // the database. Comparing it with the store that made a change tells stored notes from notes
    // held only in memory.
    std::unique_ptr<CalendarManager> fresh_store() { return std::make_unique<CalendarManager>(*data_); }
    // Reads the table directly, so the exact stored text can be checked without the store's own
    // parsing.
    Rows stored() {
        return db().fetch_all("SELECT note_key, note_value FROM agenda_notes WHERE profile_id = %s ORDER BY note_key",
                              {profile_});
    }
};

TEST_F(CalendarManagerTest, SaveReplaceAndLoadBack) {
    auto store = fresh_store();
    EXPECT_TRUE(store->get_note_data("05.03.2025").empty());

    store->save_note("05.03.2025", "<p>Altın siparişi</p>", true);
    store->save_note("06.03.2025", "<p>Kasa sayımı</p>", false);
    store->save_note("05.03.2025", "<p>Değişti</p>", false);  // replaces text and flag

    auto again = fresh_store();
    EXPECT_EQ(again->get_note_data("05.03.2025"), (Map{{"html", "<p>Değişti</p>"}, {"is_reminder", false}}));
    EXPECT_EQ(again->get_note_data("06.03.2025").get("html").as_string(), "<p>Kasa sayımı</p>");
    // Keys are plain text: another spelling of the day is another day.
    EXPECT_TRUE(again->get_note_data("5.3.2025").empty());
    const Rows rows = stored();
    // Three saves leave two rows, because the second save for 05.03.2025 replaces the first.
    ASSERT_EQ(rows.size(), 2u);
    // The stored form is JSON with html before is_reminder, a space after each colon and comma,
    // and Turkish letters written as they are.
    EXPECT_EQ(rows[0].get("note_value").as_string(), R"({"html": "<p>Değişti</p>", "is_reminder": false})");
}

TEST_F(CalendarManagerTest, BareTextNoteReadsAsNoteWithoutReminder) {
    // The value is bare markup and not JSON, so the store must take the whole text as the note,
    // unclosed tag included.
    db().execute("INSERT INTO agenda_notes (profile_id, note_key, note_value) VALUES (%s, %s, %s)",
                 {profile_, "01.01.2025", "<p>eski not"});
    auto store = fresh_store();
    EXPECT_EQ(store->get_note_data("01.01.2025"), (Map{{"html", "<p>eski not"}, {"is_reminder", false}}));
}

TEST_F(CalendarManagerTest, EmptyNotesAreRemoved) {
    // A document with tags, blanks and a line break but no text counts as empty, just like an
    // empty or blank string.
    const std::string empty_doc =
        "<html><head></head>\n<body>  <p> <br> </p>  </body></html>";
    for (const std::string& empty : {std::string(), std::string("   \n\t "), empty_doc}) {
        SCOPED_TRACE(empty);
        auto store = fresh_store();
        // A real note is saved first so that the empty one has something to remove. The reminder
        // flag stays true in both saves, which shows that a reminder does not keep an empty note
        // alive.
        store->save_note("07.03.2025", "<p>not</p>", true);
        store->save_note("07.03.2025", empty, true);
        // The removal is checked in three places: the store that made it, a newly built store and
        // the table itself.
        EXPECT_TRUE(store->get_note_data("07.03.2025").empty());
        EXPECT_TRUE(fresh_store()->get_note_data("07.03.2025").empty());
        EXPECT_TRUE(stored().empty());
    }
}

TEST_F(CalendarManagerTest, MarkupThatOnlyLooksEmptyIsKept) {
    // Only the plain spelling of the tags counts as empty: an attribute on body, or <br /> instead
    // of <br>, makes the same blank page a note to keep.
    EXPECT_FALSE(CalendarManager::is_empty_note("<body style=\"x\"><p><br></p></body>"));
    EXPECT_FALSE(CalendarManager::is_empty_note("<body><p><br /></p></body>"));
    EXPECT_TRUE(CalendarManager::is_empty_note("<html><body><p><br></p></body></html>"));
}

TEST_F(CalendarManagerTest, DeleteNote) {
    auto store = fresh_store();
    store->save_note("08.03.2025", "<p>sil</p>", false);
    store->save_note("09.03.2025", "<p>kalsın</p>", false);
    store->delete_note("08.03.2025");
    EXPECT_TRUE(fresh_store()->get_note_data("08.03.2025").empty());
    EXPECT_FALSE(fresh_store()->get_note_data("09.03.2025").empty());

    // A day without a note writes nothing: an unsaved change stays unsaved.
    store->data().set("10.03.2025", Map{{"html", "<p>yalnız bellekte</p>"}, {"is_reminder", false}});
    store->delete_note("01.01.1999");
    EXPECT_TRUE(fresh_store()->get_note_data("10.03.2025").empty());
    // The one row left is the note of 09.03.2025.
    EXPECT_EQ(stored().size(), 1u);
}

}  // namespace
}  // namespace varnek::utils
