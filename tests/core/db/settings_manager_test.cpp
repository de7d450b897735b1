// The per-profile settings store: defaults, decoding of stored values, one
// row and one change event per save, the letterhead and the read-only
// all-branches context.

#include <gtest/gtest.h>

#include "core/db/aggregate_data_manager.h"
#include "core/db/settings_manager.h"
#include "core/errors.h"
#include "db_fixture.h"

namespace varnek::db {
namespace {

// Runs SettingsManager against the app_settings table and the recorded change events. The manager
// fills its settings map when it is constructed, so tests put rows in place first and build a
// second manager to see what was really saved. A save turns the held value into JSON text plus a
// type name and records one event for that key. Over several profiles the manager reads the first
// one and refuses writes.
class Settings : public test::DbTest {
protected:
    // Writes straight to the table, so no change event arises and the text can be in a form the
    // manager would not write. The value is stored as given: a JSON string needs its own quotes,
    // as in "\"EN\"".
    void store(const std::string& key, const Value& raw, const std::string& type = "str") {
        adapter().execute(
            "INSERT INTO app_settings (profile_id, setting_key, setting_value, setting_type) VALUES (%s, %s, %s, %s)",
            {profile_id_, key, raw, type});
    }
    // Returns the stored text undecoded, or nothing when the profile has no row for the key.
    std::optional<Row> row(const std::string& key) {
        return adapter().fetch_one(
            "SELECT setting_value, setting_type FROM app_settings WHERE profile_id = %s AND setting_key = %s",
            {profile_id_, key});
    }
};

TEST_F(Settings, AProfileWithoutRowsHasTheFifteenDefaults) {
    SettingsManager s(*dm_);
    EXPECT_EQ(s.settings, SettingsManager::default_settings());
    // Pins the number of defaults. A new default changes this count and also the event and row
    // counts in the save-all test.
    EXPECT_EQ(s.settings.size(), 15u);
    EXPECT_EQ(s.get_setting("language"), Value("TR"));
    EXPECT_EQ(s.get_setting("employees"), Value(Map{}));
    EXPECT_EQ(s.get_setting("missing", "fallback"), Value("fallback"));
}

TEST_F(Settings, StoredValuesDecodeOrStayText) {
    store("language", "\"EN\"");
    store("theme_name", "Dark");  // written by another component, not JSON
    store("tab_position", "1", "int");
    store("shop_phone", Value());
    // The value is decoded from its text and not from the type column, so "1" marked bool is read
    // back as the integer 1.
    store("password_enabled", "1", "bool");
    store("custom", "null", "NoneType");
    SettingsManager s(*dm_);
    EXPECT_EQ(s.get_setting("language"), Value("EN"));
    EXPECT_EQ(s.get_setting("theme_name"), Value("Dark"));
    EXPECT_EQ(s.get_setting("tab_position"), Value(1));
    // A key stored with a null value counts as present, so the fallback "x" is not used.
    EXPECT_TRUE(s.get_setting("shop_phone", "x").is_null());
    EXPECT_EQ(s.get_setting("password_enabled"), Value(1));
    ASSERT_TRUE(s.settings.contains("custom"));
    EXPECT_TRUE(s.get_setting("custom", "default").is_null());
}

TEST_F(Settings, EachSaveWritesOneRowAndOneEvent) {
    SettingsManager s(*dm_);
    s.set_setting("theme_name", "Dark");
    auto r = row("theme_name");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->get("setting_value"), Value("\"Dark\""));
    EXPECT_EQ(r->get("setting_type"), Value("str"));
    // Saving an unchanged value is not skipped: it still produces an UPDATE event, whose before
    // and after are equal.
    s.set_setting("theme_name", "Dark");

    Rows ev = events();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].get("action_type"), Value("ADD"));
    EXPECT_EQ(ev[1].get("action_type"), Value("UPDATE"));
    EXPECT_EQ(ev[1].get("payload")["before"], ev[1].get("payload")["after"]);
    EXPECT_EQ(ev[0].get("record_id"), Value(setting_record_id(profile_id_, "theme_name")));
    EXPECT_EQ(ev[0].get("payload")["meta"],
              Value(Map{{"source", "SettingsManager.save_settings"}, {"setting_key", "theme_name"}}));
    // Two saves through the same manager do not share a transaction id.
    EXPECT_NE(ev[0].get("transaction_uuid"), ev[1].get("transaction_uuid"));

    struct Case {
        const char* key;
        Value value;
        const char* text;
        const char* type;
    } cases[] = {{"shop_name", "Altın Dünyası Şişli", "\"Altın Dünyası Şişli\"", "str"},
                 {"password_enabled", true, "true", "bool"},
                 {"label_copies", 3, "3", "int"},
                 {"label_margin", 1.5, "1.5", "float"},
                 {"printer", Value(), "null", "NoneType"},
                 {"employees", Map{{"e1", Map{{"ad", "Ayşe"}}}}, "{\"e1\": {\"ad\": \"Ayşe\"}}", "dict"},
                 {"recent", List{"a", 2}, "[\"a\", 2]", "list"}};
    // The type name follows the kind of the value: true is stored as bool, 3 as int, 1.5 as float
    // and null as NoneType. The text column shows the exact JSON layout, with a space after each
    // colon and comma and Turkish letters left unescaped.
    for (const auto& c : cases) {
        s.set_setting(c.key, c.value);
        auto stored = row(c.key);
        ASSERT_TRUE(stored) << c.key;
        EXPECT_EQ(stored->get("setting_value"), Value(c.text)) << c.key;
        EXPECT_EQ(stored->get("setting_type"), Value(c.type)) << c.key;
    }
    // A new manager has to read the rows, so this checks the whole round trip and not the values
    // still held by s.
    SettingsManager reloaded(*dm_);
    for (const auto& c : cases) EXPECT_EQ(reloaded.get_setting(c.key), c.value) << c.key;
}

// Bytes cannot be turned into a stored setting. After the throw, a key that had a value gets it
// back, and a key that was new is removed instead of staying behind with the bad value. No row and
// no event may remain either.
TEST_F(Settings, AFailedSetKeepsTheHeldValue) {
    SettingsManager s(*dm_);
    EXPECT_THROW(s.set_setting("language", Bytes{"\x01"}), InvalidValueError);
    EXPECT_EQ(s.get_setting("language"), Value("TR"));
    EXPECT_THROW(s.set_setting("brand_new", Bytes{"\x01"}), InvalidValueError);
    EXPECT_FALSE(s.settings.contains("brand_new"));
    EXPECT_FALSE(row("language"));
    EXPECT_TRUE(events().empty());
}

TEST_F(Settings, SaveAllWritesEveryKeyInItsOwnTransaction) {
    SettingsManager s(*dm_);
    s.save_settings();
    Rows ev = events();
    ASSERT_EQ(ev.size(), 15u);
    for (const auto& e : ev) EXPECT_EQ(e.get("action_type"), Value("ADD"));
    // Writes all keys again although none has changed, which takes the events from 15 to 30.
    s.save_settings("");
    ev = events();
    ASSERT_EQ(ev.size(), 30u);
    // Events 0 to 14 are the ADDs of the first save, so the second save's UPDATEs start at index
    // 15.
    for (std::size_t i = 15; i < 30; ++i) EXPECT_EQ(ev[i].get("action_type"), Value("UPDATE"));
    // Still 15 rows: the second save updated the existing ones and inserted none.
    EXPECT_EQ(adapter().fetch_one("SELECT COUNT(*) AS n FROM app_settings WHERE profile_id = %s", {profile_id_})
                  ->get("n"),
              Value(15));
}

// Each company field has several candidate keys, and blank ones are passed over. With company_name
// blank, the name comes from company_title; with tax_number 0, the number comes from vergi_no and
// is returned as the text "12345". A false company_email is passed over in the same way, and the
// address from eposta is trimmed.
TEST_F(Settings, CompanyInfoTakesTheFirstNonBlankKey) {
    SettingsManager s(*dm_);
    Map info = s.get_company_info();
    EXPECT_EQ(info.keys(), (std::vector<std::string>{"company_name", "company_address", "tax_office", "tax_number",
                                                     "company_phone", "company_email", "document_prefix"}));
    EXPECT_EQ(info.get("company_name"), Value("VARNEK KUYUMCU MUHASEBE PROGRAMI"));  // the shop name
    EXPECT_EQ(info.get("document_prefix"), Value("DOC"));

    // Changes only the held map. get_company_info works from that map, so no save is needed before
    // the next call.
    s.settings.set("company_name", "   ");
    s.settings.set("company_title", "Acme");
    s.settings.set("vergi_no", 12345);
    s.settings.set("tax_number", 0);
    s.settings.set("company_email", false);
    s.settings.set("eposta", " info@acme.test ");
    s.settings.set("document_prefix", "  INV ");
    info = s.get_company_info();
    EXPECT_EQ(info.get("company_name"), Value("Acme"));
    EXPECT_EQ(info.get("tax_number"), Value("12345"));
    EXPECT_EQ(info.get("company_email"), Value("info@acme.test"));
    EXPECT_EQ(info.get("document_prefix"), Value("INV"));

    // company_name is still blank from the step above, so now no candidate for the name is left.
    // The name then has no fallback text, while the document prefix returns to DOC.
    for (const char* k : {"company_title", "firma_unvani", "shop_name"}) s.settings.set(k, " ");
    s.settings.set("document_prefix", "");
    info = s.get_company_info();
    EXPECT_EQ(info.get("company_name"), Value(""));
    EXPECT_EQ(info.get("document_prefix"), Value("DOC"));
}

TEST_F(Settings, Employees) {
    SettingsManager s(*dm_);
    s.add_employee("e1", Map{{"name", "Ayşe"}});
    EXPECT_EQ(s.get_employees(), (Map{{"e1", Map{{"name", "Ayşe"}}}}));
    EXPECT_EQ(events().size(), 1u);
    // Deleting an unknown id saves nothing, so the event count stays at 1.
    s.delete_employee("nobody");
    EXPECT_EQ(events().size(), 1u);
    s.delete_employee("e1");
    EXPECT_TRUE(s.get_employees().empty());
    // Read through a new manager to show that the deletion reached the table and not just the map
    // held by s.
    EXPECT_EQ(SettingsManager(*dm_).get_employees(), Map{});
    EXPECT_EQ(events().size(), 2u);
}

TEST_F(Settings, AllBranchesReadsTheFirstProfileAndRefusesWrites) {
    store("language", "\"EN\"");
    const std::string second = add_profile("İkinci");
    // The order of this list matters: the first profile is the one whose settings are read.
    AggregateDataManager agg({profile_id_, second}, {}, db_);
    SettingsManager s(agg);
    EXPECT_EQ(s.profile_id(), profile_id_);
    EXPECT_EQ(s.get_setting("language"), Value("EN"));
    // Written out instead of using EXPECT_THROW because the message is checked as well as the
    // type.
    try {
        s.set_setting("language", "DE");
        ADD_FAILURE() << "no refusal";
    } catch (const PermissionError& e) {
        EXPECT_STREQ(e.what(), READ_ONLY_ADD_MESSAGE);
    }
    // The refused value must not stay in memory: both the held setting and the stored row still
    // say EN.
    EXPECT_EQ(s.get_setting("language"), Value("EN"));
    EXPECT_EQ(row("language")->get("setting_value"), Value("\"EN\""));
    EXPECT_TRUE(events().empty());
}

}  // namespace
}  // namespace varnek::db
