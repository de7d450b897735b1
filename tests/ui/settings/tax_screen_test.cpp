// The Taxes tab against the real server, on a fixture page holding the
// tab's tables: the definitions and ledger lists, adding, editing and
// deleting definitions, and the tax profile operations with their boxes.

#include "ui/settings/tax_screen.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTableWidget>

#include "core/db/aggregate_data_manager.h"
#include "core/db/records.h"
#include "core/json.h"
#include "support/profile_db.h"
#include "modules/tax/tax_managers.h"
#include "support/fake_host.h"
#include "support/fake_prompter.h"
#include "support/test_env.h"

namespace varnek::ui {
namespace {

using varnek::test::new_id;

// Runs the tax handlers against the test database while the dialogs are replaced by callbacks that
// return prepared answers. build() wires a fake host, three named tables, the managers and the
// screen together; a test then fills the next_ members, selects a row, calls a handler directly
// and checks the tables, the database and what the prompter was asked to show. The add_ helpers
// write through the managers and so bypass the screen, which means the tables show such rows only
// after a refresh. An unset next_ member plays the part of a cancelled dialog.
class TaxScreenTest : public varnek::test::ProfileDbTest {
protected:
    TaxScreenTest() : ProfileDbTest(/*change_capture=*/true) {}
    // The base has to run first, since build() dereferences data_.
    void SetUp() override {
        ProfileDbTest::SetUp();
        build(*data_);
    }

    // The host and the Taxes tab's tables, by the names the handlers use.
    void build(db::DataManager& data) {
        // The old screen goes first because it was built on the host and the managers that the
        // next lines replace. This matters when a test calls build() a second time.
        screen.reset();
        host = std::make_unique<varnek::test::FakeHost>(data);
        tab.tax_definitions_table = table("tax_definitions_table", 3);
        tab.tax_ledger_table = table("tax_ledger_table", 7);
        tab.tax_profiles_table = table("tax_profiles_table", 1);
        definitions = std::make_unique<tax::TaxDefinitionManager>(data);
        profiles = std::make_unique<tax::TaxProfileManager>(data);
        items = std::make_unique<tax::TaxProfileItemManager>(data);
        screen = std::make_unique<TaxScreen>(host->screen, TaxScreenManagers{*definitions, *profiles, *items});
        // Records what the dialog was opened with, nothing for a new definition or the stored
        // record for an edit, and returns the prepared answer at once.
        screen->tax_definition_dialog = [this](const std::optional<db::Record>& tax) {
            edited.push_back(tax);
            return next_definition;
        };
        screen->tax_profile_dialog = [this](const std::optional<db::Record>&) { return next_profile; };
        // Keeps the arguments of the latest opening, so a test can check which profile, how many
        // taxes and which existing items the dialog was offered.
        screen->tax_profile_items_dialog = [this](const db::Record& p, const std::vector<db::Record>& taxes,
                                                  const Map& existing) {
            items_dialog_profile = p.text("id");
            items_dialog_taxes = taxes.size();
            items_dialog_existing = existing;
            return next_items;
        };
    }

    // Adds the table to the host under the name the handlers look up. Single selection of whole
    // rows means a later selectRow replaces the earlier choice.
    QTableWidget* table(const std::string& name, int columns) {
        auto* t = host->add<QTableWidget>(name, 0, columns);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        return t;
    }
    void set_role(const std::string& role) { host->user_.set("role", role); }

    // Stores a definition directly through the manager and returns its id. The country is "DE",
    // unlike the "TR" of most prepared dialog answers, so a test can tell the two sources apart.
    std::string add_tax(const std::string& name, double rate, const std::string& type, bool active = true) {
        const db::Record t = db::records::TaxDefinition().make(
            Map{{"name", name}, {"rate", rate}, {"type", type}, {"active", active}, {"country", "DE"}});
        definitions->add_item(t);
        return t.text("id");
    }
    std::string add_profile(const std::string& name) {
        const db::Record p = db::records::TaxProfile().make(Map{{"name", name}});
        profiles->add_item(p);
        return p.text("id");
    }
    // Reads one row as text. A cell without an item gives "", so the result does not distinguish a
    // missing cell from an empty one.
    static std::vector<std::string> row(QTableWidget* t, int r) {
        std::vector<std::string> out;
        for (int c = 0; c < t->columnCount(); ++c) out.push_back(t->item(r, c) ? t->item(r, c)->text().toStdString() : "");
        return out;
    }
    // Selects the row of the definitions table whose first cell reads `name`.
    void select(QTableWidget* t, const std::string& name) {
        // Without a match the selection stays as it was; with equal names the last matching row
        // ends up selected. Each row needs an item in its first cell.
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, 0)->text().toStdString() == name) t->selectRow(r);
    }
    // Fills the profile table by hand with one selected row whose first cell carries the id in its
    // user data. The id is padded with blanks, so the tests that go on to edit or delete a real
    // profile also show that the padding is dropped.
    void select_profile(const std::string& id) {
        tab.tax_profiles_table->setRowCount(1);
        auto* cell = new QTableWidgetItem("profil");
        cell->setData(Qt::UserRole, QString::fromStdString("  " + id + " "));
        tab.tax_profiles_table->setItem(0, 0, cell);
        tab.tax_profiles_table->selectRow(0);
    }
    // Reads the rows past the screen, inactive ones included. The order by name is what lets tests
    // address them by index.
    Rows taxes_rows() { return db().fetch_all("SELECT name, rate, type, country, active FROM taxes WHERE profile_id=%s ORDER BY name", {profile_}); }

    varnek::test::FakePrompter prompter;
    struct {
        QTableWidget *tax_definitions_table, *tax_ledger_table, *tax_profiles_table;
    } tab{};
    std::unique_ptr<varnek::test::FakeHost> host;
    std::unique_ptr<tax::TaxDefinitionManager> definitions;
    std::unique_ptr<tax::TaxProfileManager> profiles;
    std::unique_ptr<tax::TaxProfileItemManager> items;
    // Declared after the host and the managers, so it is destroyed before them.
    std::unique_ptr<TaxScreen> screen;
    // One entry for each opening of the definition dialog; an entry without a value means it
    // opened for a new definition.
    std::vector<std::optional<db::Record>> edited;
    // The answers are not used up: the same value serves each opening until a test changes or
    // resets it.
    std::optional<Map> next_definition, next_profile;
    // Unset means the item dialog was cancelled, which is different from an empty list that was
    // accepted.
    std::optional<List> next_items;
    std::string items_dialog_profile;
    std::size_t items_dialog_taxes = 0;
    Map items_dialog_existing;
};

TEST_F(TaxScreenTest, DefinitionsAreListedWithTheirTypeAndRate) {
    screen->_refresh_taxes_ui();
    EXPECT_EQ(tab.tax_definitions_table->rowCount(), 0);
    EXPECT_EQ(tab.tax_ledger_table->rowCount(), 0);

    const std::string kdv = add_tax("KDV", 20, "percent");
    add_tax("Damga", 2.5, "fixed", false);
    // The capital P is the point of this row: the type is compared exactly, so "Percent" is shown
    // as "Sabit".
    add_tax("Harç", 7, "Percent");
    screen->_refresh_taxes_ui();
    ASSERT_EQ(tab.tax_definitions_table->rowCount(), 3) << "inactive definitions are listed too";
    // Keyed by name, so the checks do not depend on the order in which the table lists the
    // definitions.
    std::map<std::string, std::vector<std::string>> rows;
    for (int r = 0; r < 3; ++r) rows[tab.tax_definitions_table->item(r, 0)->text().toStdString()] = row(tab.tax_definitions_table, r);
    EXPECT_EQ(rows["KDV"], (std::vector<std::string>{"KDV", "Yüzde", "20.0"}));
    EXPECT_EQ(rows["Damga"], (std::vector<std::string>{"Damga", "Sabit", "2.5"}));
    EXPECT_EQ(rows["Harç"], (std::vector<std::string>{"Harç", "Sabit", "7.0"})) << "only \"percent\" is Yüzde";
    select(tab.tax_definitions_table, "KDV");
    // The id travels with the row although no column shows it.
    EXPECT_EQ(TaxScreen::_get_selected_row_id(tab.tax_definitions_table), kdv);
}

TEST_F(TaxScreenTest, TheLedgerShowsTheFiftyNewestApplications) {
    // Makes 52 applications, one for each minute from 14:00 to 14:51. The newest, i = 51, has an
    // empty customer name and no tax, so the first row of the table also shows how blanks and
    // zeros look.
    for (int i = 0; i < 52; ++i) {
        const Map snapshot{{"customer_name", i == 51 ? "" : "Ayşe"}, {"applied_taxes_summary", "KDV, Damga"}};
        db().execute(
            "INSERT INTO tax_applications (id, source_table, source_id, profile_id, subtotal, tax_total, grand_total, "
            "currency, snapshot_json, created_at) VALUES (%s, 'sales', %s, %s, 1250, %s, 1250.5, 'TRY', %s, %s)",
            {new_id(), new_id(), profile_, Value(i == 51 ? 0 : 250), json::dump(snapshot),
             "2024-03-05 14:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ":00"});
    }
    screen->_refresh_taxes_ui();
    ASSERT_EQ(tab.tax_ledger_table->rowCount(), 50);
    // The empty name becomes "-", a whole amount has no decimals ("1,250"), a fractional one gets
    // two ("1,250.50") and zero is a plain "0".
    EXPECT_EQ(row(tab.tax_ledger_table, 0),
              (std::vector<std::string>{"05.03.2024 14:51", "sales", "-", "KDV, Damga", "1,250", "0", "1,250.50"}));
    // The newest row is minute 51 at index 0, so index 49 is minute 51 - 49 = 2. Minutes 0 and 1
    // are the two left out.
    EXPECT_EQ(row(tab.tax_ledger_table, 49)[0], "05.03.2024 14:02");
    EXPECT_EQ(row(tab.tax_ledger_table, 1)[2], "Ayşe");
}

// Calls the row conversion directly, without the database, so that rows with missing columns or
// unreadable values can be tried.
TEST_F(TaxScreenTest, LedgerCellsOfOddRows) {
    struct Case {
        const char* name;
        Row row;
        std::vector<std::string> cells;
    };
    // The seven cells are date, source table, customer, tax summary, subtotal, tax and grand
    // total. Amounts that a row lacks come out as "0".
    const std::vector<Case> cases = {
        {"ISO text date, snapshot not JSON",
         Row{{"source_table", "customer_history"}, {"created_at", "2024-03-05T14:07:00"}, {"snapshot_json", "{x"},
             {"subtotal", 1250.5}},
         {"05.03.2024 14:07", "customer_history", "-", "-", "1,250.50", "0", "0"}},
        {"text that is not a date stays, a JSON list shows dashes",
         Row{{"source_table", "sales"}, {"created_at", "dün"}, {"snapshot_json", "[1]"}},
         {"dün", "sales", "-", "-", "0", "0", "0"}},
        {"no date, a decoded map",
         Row{{"source_table", "sales"}, {"snapshot_json", Map{{"customer_name", "Ali"}}}, {"grand_total", DecimalText{"12.5000"}}},
         {"", "sales", "Ali", "-", "0", "0", "12.50"}},
    };
    // The case name is added to the message, since the line number is the same for each case.
    for (const Case& c : cases) EXPECT_EQ(TaxScreen::ledger_cells(c.row), c.cells) << c.name;
}

// One continuous story: each stage works on the rows the earlier ones left, so stages cannot be
// reordered or removed on their own.
TEST_F(TaxScreenTest, AddingEditingAndDeletingDefinitions) {
    next_definition = Map{{"name", "KDV"}, {"type", "percent"}, {"rate", 20.0}, {"country", "TR"}, {"active", true}};
    screen->_add_tax_definition();
    ASSERT_EQ(tab.tax_definitions_table->rowCount(), 1);
    EXPECT_FALSE(edited.at(0).has_value()) << "an empty form for a new one";

    // Edit keeps what the editor keeps of the stored row (its country and flag).
    const std::string damga = add_tax("Damga", 5, "fixed", false);
    // The definition was added behind the screen's back, so without this refresh there would be no
    // "Damga" row to select.
    screen->_refresh_taxes_ui();
    select(tab.tax_definitions_table, "Damga");
    next_definition = Map{{"name", "Damga V."}, {"type", "fixed"}, {"rate", 7.5}, {"country", "DE"}, {"active", false}};
    screen->_edit_tax_definition();
    // Index 1 is the second opening of the dialog, this time with the stored record.
    EXPECT_EQ(edited.at(1)->text("id"), damga);
    const Rows stored = taxes_rows();
    ASSERT_EQ(stored.size(), 2u);
    // Sorted by name, "Damga V." comes before "KDV", so index 0 is the edited row and index 1 the
    // one added through the dialog.
    EXPECT_EQ(stored[0].get("name").to_text(), "Damga V.");
    EXPECT_EQ(stored[0].get("rate").as_double(), 7.5);
    EXPECT_EQ(stored[0].get("country").to_text(), "DE");
    EXPECT_EQ(stored[1].get("country").to_text(), "TR");

    // Cancelled dialogs and an empty selection change nothing, silently.
    next_definition.reset();
    screen->_add_tax_definition();
    tab.tax_definitions_table->clearSelection();
    // With nothing selected, edit and delete return without a warning or a question. The tax
    // profile handlers differ: they warn.
    screen->_edit_tax_definition();
    screen->_delete_tax_definition();
    EXPECT_EQ(taxes_rows().size(), 2u);
    EXPECT_TRUE(prompter.shown.empty());

    // Delete asks first; No keeps it.
    select(tab.tax_definitions_table, "Damga V.");
    // The answer has to be set before the call, because the handler asks and acts within it.
    prompter.answers = {false};
    screen->_delete_tax_definition();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "Sil");
    EXPECT_EQ(prompter.shown[0].text, "Vergi tanımı silinsin mi?");
    EXPECT_EQ(taxes_rows().size(), 2u);
    // The row is not selected again: the declined delete left both the table and its selection as
    // they were.
    prompter.answers = {true};
    screen->_delete_tax_definition();
    ASSERT_EQ(taxes_rows().size(), 1u);
    EXPECT_EQ(tab.tax_definitions_table->rowCount(), 1);

    // A definition that a tax profile item names stays, without a message.
    const std::string group = add_profile("Perakende");
    // Only one definition is left at this point, so the query needs no name.
    const std::string kdv = db().fetch_one("SELECT id FROM taxes WHERE profile_id=%s", {profile_})->get("id").to_text();
    items->add_item(db::records::TaxProfileItem().make(Map{{"tax_profile_id", group}, {"tax_id", kdv}}));
    // Forgets the earlier questions, so that the count below covers the last delete alone.
    prompter.shown.clear();
    select(tab.tax_definitions_table, "KDV");
    prompter.answers = {true};
    screen->_delete_tax_definition();
    // The answer was yes, yet the definition stays and no error follows the question.
    EXPECT_EQ(prompter.shown.size(), 1u) << "only the question";
    EXPECT_EQ(tab.tax_definitions_table->rowCount(), 1);
}

TEST_F(TaxScreenTest, WritesTheViewRefusesAreShownAndTheScreenStaysUsable) {
    // Has to be stored before the screen is rebuilt, since afterwards the definitions manager
    // works on the view, which refuses additions.
    add_tax("KDV", 20, "percent");
    // A view over just the test's own profile: reading works as usual, while each write is refused
    // with a message of its own.
    db::AggregateDataManager all({profile_}, {{profile_, "Şube"}}, &db());
    build(all);
    screen->_refresh_taxes_ui();
    ASSERT_EQ(tab.tax_definitions_table->rowCount(), 1);
    next_definition = Map{{"name", "ÖTV"}, {"type", "percent"}, {"rate", 5.0}, {"country", "TR"}, {"active", true}};
    screen->_add_tax_definition();
    select(tab.tax_definitions_table, "KDV");
    // Reuses the "ÖTV" answer prepared for the add, so the edit gets as far as the write.
    screen->_edit_tax_definition();
    prompter.answers = {true};
    screen->_delete_tax_definition();
    std::vector<std::string> errors;
    // The delete also leaves its question in the list, so only the critical messages are compared.
    for (const auto& s : prompter.shown)
        if (s.kind == "critical") errors.push_back(s.title + ": " + s.text);
    EXPECT_EQ(errors, (std::vector<std::string>{"Hata: " + std::string(db::READ_ONLY_ADD_MESSAGE),
                                                "Hata: " + std::string(db::READ_ONLY_UPDATE_MESSAGE),
                                                "Hata: " + std::string(db::READ_ONLY_DELETE_MESSAGE)}));
    // Checked through the database itself, not through the view.
    EXPECT_EQ(taxes_rows().size(), 1u);
    EXPECT_EQ(tab.tax_definitions_table->rowCount(), 1) << "refreshed after each";
}

TEST_F(TaxScreenTest, EveryChangeNeedsTheAdminRole) {
    set_role("user");
    // The manager does not look at the role, so the row can still be prepared this way. The check
    // belongs to the screen's handlers.
    add_tax("KDV", 20, "percent");
    screen->_refresh_taxes_ui();
    select(tab.tax_definitions_table, "KDV");
    select_profile(add_profile("Perakende"));
    // Everything a handler could wait for is supplied: selections, dialog answers and a yes to
    // each question. That leaves the role as the reason why nothing happens.
    next_definition = Map{{"name", "x"}, {"type", "fixed"}, {"rate", 1.0}, {"country", "TR"}, {"active", true}};
    next_profile = Map{{"name", "x"}, {"description", ""}};
    next_items = List{};
    prompter.answers = {true, true};
    // Runs the seven handlers through member pointers, clearing the prompter each time so that
    // each one must produce its own single message.
    for (auto handler : {&TaxScreen::_add_tax_definition, &TaxScreen::_edit_tax_definition,
                         &TaxScreen::_delete_tax_definition, &TaxScreen::_add_tax_profile, &TaxScreen::_edit_tax_profile,
                         &TaxScreen::_delete_tax_profile, &TaxScreen::_edit_tax_profile_items}) {
        prompter.shown.clear();
        ((*screen).*handler)();
        // Exactly one message also means that the deletes were refused before asking their
        // question.
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].kind, "critical");
        EXPECT_EQ(prompter.shown[0].title, "Yetki Hatası");
        EXPECT_EQ(prompter.shown[0].text, "Bu işlem için yönetici yetkisi gerekir.");
    }
    EXPECT_TRUE(edited.empty()) << "no dialog was opened";
    EXPECT_EQ(taxes_rows().size(), 1u);
    // Still the one profile added above: none was created and none deleted.
    EXPECT_EQ(db().fetch_all("SELECT id FROM tax_profiles WHERE profile_id=%s", {profile_}).size(), 1u);
}

TEST_F(TaxScreenTest, AddingATaxProfileWithItsTaxes) {
    // The second tax is inactive, to show that the item dialog offers it as well.
    const std::string kdv = add_tax("KDV", 20, "percent"), otv = add_tax("ÖTV", 5, "percent", false);
    next_profile = Map{{"name", "Perakende"}, {"description", "Mağaza"}};
    // Each item leaves out a different key. The missing enabled_by_default is read back below as
    // true, the missing priority as 0.
    next_items = List{Map{{"tax_id", kdv}, {"priority", 1}}, Map{{"tax_id", otv}, {"enabled_by_default", false}}};
    screen->_add_tax_profile();
    const Row stored = *db().fetch_one("SELECT id, name, description FROM tax_profiles WHERE profile_id=%s", {profile_});
    EXPECT_EQ(stored.get("name").to_text(), "Perakende");
    // The profile is stored before its items are chosen, so the item dialog already receives its
    // id.
    EXPECT_EQ(items_dialog_profile, stored.get("id").to_text());
    EXPECT_EQ(items_dialog_taxes, 2u) << "every definition is offered, inactive ones too";
    EXPECT_EQ(items_dialog_existing, Map{});
    // The map is keyed by tax id and holds the priority and the flag of each item.
    const Map held = screen->_load_tax_profile_items_map(stored.get("id").to_text());
    EXPECT_EQ(held.size(), 2u);
    EXPECT_EQ(held.get(kdv), Value(Map{{"priority", 1}, {"enabled_by_default", true}}));
    EXPECT_EQ(held.get(otv), Value(Map{{"priority", 0}, {"enabled_by_default", false}}));
    EXPECT_TRUE(prompter.shown.empty());

    // A cancelled item choice keeps the profile without taxes.
    next_profile = Map{{"name", "Toptan"}, {"description", ""}};
    next_items.reset();
    screen->_add_tax_profile();
    EXPECT_EQ(db().fetch_all("SELECT id FROM tax_profiles WHERE profile_id=%s", {profile_}).size(), 2u);
}

TEST_F(TaxScreenTest, ARefusedItemRollsTheSaveBackWithItsMessage) {
    const std::string kdv = add_tax("KDV", 20, "percent");
    const std::string group = add_profile("Perakende");
    // The state the failed save must return to: one item with priority 2.
    screen->_save_tax_profile_items(group, List{Map{{"tax_id", kdv}, {"priority", 2}}});
    select_profile(group);

    // The first entry is valid and has no priority, so on its own it would be read back with 0.
    // Finding 2 afterwards shows that the whole save was undone, not just the refused entry.
    next_items = List{Map{{"tax_id", kdv}}, Map{{"priority", 1}}};  // the second has no tax
    screen->_edit_tax_profile_items();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "critical");
    EXPECT_EQ(prompter.shown[0].title, "Hata");
    // rfind with start position 0 tests for a prefix. The rest of the text is the cause of the
    // failure and is left open.
    EXPECT_EQ(prompter.shown[0].text.rfind("Profil vergileri kaydedilemedi:\n", 0), 0u) << prompter.shown[0].text;
    EXPECT_EQ(items_dialog_existing, (Map{{kdv, Map{{"priority", 2}, {"enabled_by_default", true}}}}));
    // The dialog was given the items before the save was tried, so its copy serves as the expected
    // value.
    EXPECT_EQ(screen->_load_tax_profile_items_map(group), items_dialog_existing) << "the previous items stay";

    // On a new profile the profile stays, without taxes.
    prompter.shown.clear();
    next_profile = Map{{"name", "Toptan"}, {"description", ""}};
    next_items = List{Map{{"tax_id", kdv}}, Map{{"tax_id", kdv}}};  // the same tax twice
    screen->_add_tax_profile();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text.rfind("Profil vergileri kaydedilemedi:\n", 0), 0u);
    // Asks by name, because "Perakende" is stored under the same profile_id.
    const Row toptan = *db().fetch_one("SELECT id FROM tax_profiles WHERE profile_id=%s AND name='Toptan'", {profile_});
    // The first of the two equal entries must not survive either, so the new profile ends up
    // without items.
    EXPECT_EQ(screen->_load_tax_profile_items_map(toptan.get("id").to_text()), Map{});
}

TEST_F(TaxScreenTest, EditingAndDeletingTaxProfilesNeedASelection) {
    // Pairs each handler with its own warning, since the three texts differ.
    struct Case {
        void (TaxScreen::*handler)();
        const char* warning;
    };
    const Case cases[] = {{&TaxScreen::_edit_tax_profile, "Lütfen düzenlemek için bir profil seçin."},
                          {&TaxScreen::_delete_tax_profile, "Lütfen silmek için bir profil seçin."},
                          {&TaxScreen::_edit_tax_profile_items, "Lütfen bir profil seçin."}};
    for (const Case& c : cases) {
        prompter.shown.clear();
        ((*screen).*c.handler)();
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].kind, "warning");
        EXPECT_EQ(prompter.shown[0].title, "Uyarı");
        EXPECT_EQ(prompter.shown[0].text, c.warning);
    }
    // A missing table is treated like an empty selection: the same warning, no failure.
    host->drop_widget("tax_profiles_table");  // as in the window, which builds no such table
    prompter.shown.clear();
    screen->_edit_tax_profile();
    EXPECT_EQ(prompter.shown.at(0).text, "Lütfen düzenlemek için bir profil seçin.");

    // A selected id that is no profile.
    tab.tax_profiles_table = table("tax_profiles_table", 1);
    // An unknown id gets past the selection check and fails only at the lookup, hence a different
    // message.
    select_profile(new_id());
    // Delete is left out because it behaves differently: for an unknown id it asks first and
    // reports the failure afterwards, as the end of this test shows.
    for (auto handler : {&TaxScreen::_edit_tax_profile, &TaxScreen::_edit_tax_profile_items}) {
        prompter.shown.clear();
        ((*screen).*handler)();
        EXPECT_EQ(prompter.shown.at(0).text, "Profil bulunamadı.");
    }

    // Edit stores the dialog's data; delete asks and removes the profile with its items.
    const std::string kdv = add_tax("KDV", 20, "percent");
    const std::string group = add_profile("Perakende");
    // Gives the profile an item, so that the delete below has something to remove along with it.
    screen->_save_tax_profile_items(group, List{Map{{"tax_id", kdv}}});
    select_profile(group);
    next_profile = Map{{"name", "Perakende Satış"}, {"description", "x"}};
    screen->_edit_tax_profile();
    EXPECT_EQ(profiles->find_by_id(group)->text("name"), "Perakende Satış");
    prompter.shown.clear();
    prompter.answers = {true};
    screen->_delete_tax_profile();
    EXPECT_EQ(prompter.shown.at(0).title, "Onay");
    EXPECT_EQ(prompter.shown.at(0).text, "Seçili vergi profili silinsin mi?");
    EXPECT_FALSE(profiles->find_by_id(group));
    // The items are gone together with the profile that held them.
    EXPECT_EQ(screen->_load_tax_profile_items_map(group), Map{});
    prompter.shown.clear();
    prompter.answers = {true};
    // The hand-filled row is still selected and now names a profile that no longer exists. Message
    // 0 is the question again, message 1 the failure.
    screen->_delete_tax_profile();
    EXPECT_EQ(prompter.shown.at(1).text, "Profil silinemedi.");
}

TEST_F(TaxScreenTest, TheCounterTaxProfileChoicesAreRefilledInNameOrder) {
    const std::string b = add_profile("beta"), a = add_profile("Alfa"), c = add_profile("Çarşı");
    QComboBox kept, fresh;
    // The entry's text is "x" while its data is the id of "beta", so the choice can be restored
    // only through the id.
    kept.addItem("x", QString::fromStdString(b));
    int changes = 0;
    // Connected after the first addItem, because adding to an empty combo box selects the entry
    // and would already be counted.
    QObject::connect(&kept, &QComboBox::currentIndexChanged, [&] { ++changes; });
    auto& pages = host->page_set.sale->stock_widgets;
    pages["Product"]["Sale"]["tax_profile_combo"] = &kept;
    pages["Scrap"]["Purchase"]["tax_profile_combo"] = &fresh;
    // A page without a tax profile combo has to be passed over by the refill.
    pages["Ziynet"]["Sale"]["person_combo"] = new QComboBox(host.get());
    screen->_refresh_tax_profile_pos_combos();
    // The placeholder plus the three profiles.
    ASSERT_EQ(kept.count(), 4);
    EXPECT_EQ(kept.itemText(0).toStdString(), "Vergi Profili Seçin");
    EXPECT_EQ(kept.itemData(0).toString().toStdString(), "");
    EXPECT_EQ(kept.itemText(1).toStdString(), "Alfa");
    EXPECT_EQ(kept.itemText(2).toStdString(), "beta");
    EXPECT_EQ(kept.itemData(1).toString().toStdString(), a);
    EXPECT_EQ(kept.currentData().toString().toStdString(), b) << "the chosen profile stays chosen";
    EXPECT_EQ(fresh.currentIndex(), 0);
    // The chosen entry moves from index 0 to index 2, yet listeners must not see a change, or a
    // mere refill would look like a user's choice.
    EXPECT_EQ(changes, 0) << "the refill triggers no handler";
    (void)c;
}

}  // namespace
}  // namespace varnek::ui
