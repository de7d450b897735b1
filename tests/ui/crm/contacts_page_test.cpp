// The contacts management page built as the window builds it, over the
// real person controller: its widgets and first state, and adding,
// updating, searching and deleting persons through its controls.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <memory>

#include "core/config/language.h"
#include "modules/crm/crm_db_fixture.h"
#include "support/fake_host.h"
#include "support/fake_prompter.h"
#include "support/page_checks.h"
#include "support/screenshots.h"
#include "ui/crm/contacts_tab.h"
#include "ui/crm/crm_manager.h"

namespace varnek::crm::test {
namespace {

using varnek::test::FakeHost;

// Drives the contacts page through its own widgets. SetUp opens the data layer, puts a host over
// it, hands the manager the host's screen and attaches it before the page is built and added to
// the customer tabs. Tests then type, click and select, and read the outcome from the table, the
// form or persons_. TearDown goes the other way, manager first, then host, then data, because each
// was built over the next.
class ContactsPageTest : public CrmDbTest {
protected:
    void SetUp() override {
        CrmDbTest::SetUp();
        app = std::make_unique<FakeHost>(*data_);
        app->page_index = 4;
        crm = std::make_unique<CRMManager>(app->screen);
        app->attach(*crm);
        page = create_contacts_manage_subtab(*app);
        app->page_set.customer->addTab(page, "contacts");
    }
    void TearDown() override {
        crm.reset();
        app.reset();
        CrmDbTest::TearDown();
    }
    // Finds a button by its visible text, which equals the language key as long as no test has
    // loaded a language. A miss is recorded as a failure that names the key, and the test runs on.
    QPushButton* button(const char* key) {
        QPushButton* b = varnek::test::button_with_text(*page, key);
        EXPECT_NE(b, nullptr) << key;
        return b;
    }
    QLineEdit* line(const char* name) { return app->line(name); }
    QPlainTextEdit* text_box(const char* name) { return app->w<QPlainTextEdit>(name); }
    QTableWidget* table() { return app->table("person_table"); }
    // Reads column 0 of the rows the filter has left visible, in table order, so a comparison
    // checks both the filtering and the sorting.
    std::vector<std::string> shown_names() {
        std::vector<std::string> out;
        for (int r = 0; r < table()->rowCount(); ++r)
            if (!table()->isRowHidden(r)) out.push_back(table()->item(r, 0)->text().toStdString());
        return out;
    }
    // The match is exact, letter case included, and hidden rows count too. It returns the first
    // match, or -1 if no row has the name.
    int row_of(const std::string& name) {
        for (int r = 0; r < table()->rowCount(); ++r)
            if (table()->item(r, 0)->text().toStdString() == name) return r;
        return -1;
    }

    // Answers are queued here before the click that asks the question; true stands for Yes.
    varnek::test::FakePrompter prompter;
    std::unique_ptr<FakeHost> app;
    std::unique_ptr<CRMManager> crm;
    // Not owned by the fixture: addTab makes the tab widget its parent, which then deletes it.
    QWidget* page = nullptr;
};

TEST_F(ContactsPageTest, StartsEmptyWithOnlyAddAndClearEnabled) {
    EXPECT_EQ(line("contact_full_name_entry")->maxLength(), 150);
    EXPECT_EQ(line("contact_full_name_entry")->placeholderText(), "Max. 150 characters");
    EXPECT_EQ(line("contact_phone_entry")->maxLength(), 50);
    EXPECT_EQ(text_box("contact_address_text_edit")->minimumHeight(), 60);
    // The address box has a lower bound of 60 and the notes box an upper bound of 60, so the two
    // heights are not interchangeable.
    EXPECT_EQ(text_box("contact_notes_text_edit")->maximumHeight(), 60);
    EXPECT_EQ(line("contact_search_entry")->placeholderText(), "search");
    EXPECT_TRUE(button("add")->isEnabled());
    EXPECT_TRUE(button("clear_form")->isEnabled());
    // Nothing is selected yet, so there is no person for these two buttons to act on.
    EXPECT_FALSE(app->widget("update_person_btn")->isEnabled());
    EXPECT_FALSE(app->widget("delete_person_btn")->isEnabled());
    EXPECT_EQ(button("add")->objectName(), "primaryButton");
    // The Qt object name differs from the name the host finds the button by, so
    // findChild("delete_person_btn") would not reach it.
    EXPECT_EQ(qobject_cast<QPushButton*>(app->widget("delete_person_btn"))->objectName(), "dangerButton");
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_EQ(table()->columnCount(), 3);
    // Cells cannot be edited in place; changes have to go through the form and its buttons.
    EXPECT_EQ(table()->editTriggers(), QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(table()->horizontalHeader()->sectionResizeMode(c), QHeaderView::Stretch);
    EXPECT_EQ(table()->horizontalHeaderItem(0)->text(), "first_name_last_name");
}

TEST_F(ContactsPageTest, TheNameAndPhoneStopAtTheirLengthsTheTextBoxesDoNot) {
    // Ten key presses more than the limit: the field takes the first 150 and ignores the rest.
    QTest::keyClicks(line("contact_full_name_entry"), QString(160, 'a'));
    EXPECT_EQ(line("contact_full_name_entry")->text().size(), 150);
    // The field is full at this point, so without clearing it the insert below would have no room
    // and the length would be 150 whatever it did.
    line("contact_full_name_entry")->clear();
    // One character over the limit. Each "ş" takes two bytes in UTF-8, so the expected 150 shows
    // that characters are counted, not bytes.
    line("contact_full_name_entry")->insert(QString(151, QChar(0x015F)));  // pasted "ş"
    EXPECT_EQ(line("contact_full_name_entry")->text().size(), 150);
    QTest::keyClicks(line("contact_phone_entry"), QString(60, '5'));
    EXPECT_EQ(line("contact_phone_entry")->text().size(), 50);
    // QPlainTextEdit has no maximum length of its own, so all 500 characters stay.
    text_box("contact_notes_text_edit")->setPlainText(QString(500, 'n'));
    EXPECT_EQ(text_box("contact_notes_text_edit")->toPlainText().size(), 500);
}

TEST_F(ContactsPageTest, AddsSelectsUpdatesSearchesAndDeletesThroughItsControls) {
    // This person is written past the page, so the list has to be refreshed by hand before it
    // shows the row.
    insert_person("Zeynep Kaya", "0555 111");
    crm->update_person_list_display();

    line("contact_full_name_entry")->setText("Ayşe Demir");
    line("contact_phone_entry")->setText("0532 999");
    text_box("contact_address_text_edit")->setPlainText("Cumhuriyet Cad. 1\nKat 2");
    button("add")->click();
    // Read back through the controller, so the check covers what was stored and not just what the
    // page shows.
    auto ayse = persons_->find_by_attribute("full_name", "Ayşe Demir");
    ASSERT_TRUE(ayse.has_value());
    EXPECT_EQ(ayse->text("phone_number"), "0532 999");
    EXPECT_TRUE(line("contact_full_name_entry")->text().isEmpty());
    // Adding refreshes the list by itself: Zeynep from the direct insert plus Ayşe from the form.
    // An assert, because the cell reads below need the rows.
    ASSERT_EQ(table()->rowCount(), 2);
    // The cell shows the first line of the address only; "Kat 2" is left out here but comes back
    // in the form.
    EXPECT_EQ(table()->item(row_of("Ayşe Demir"), 2)->text(), "Cumhuriyet Cad. 1");

    // A click on the phone cell selects the person as a click on the name.
    table()->setCurrentCell(row_of("Ayşe Demir"), 1);
    EXPECT_EQ(line("contact_full_name_entry")->text(), "Ayşe Demir");
    EXPECT_EQ(text_box("contact_address_text_edit")->toPlainText(), "Cumhuriyet Cad. 1\nKat 2");
    EXPECT_TRUE(app->widget("update_person_btn")->isEnabled());
    EXPECT_TRUE(app->widget("delete_person_btn")->isEnabled());
    // Only the phone is changed; the name and address stay as the selection filled them in.
    line("contact_phone_entry")->setText("0533 000");
    qobject_cast<QPushButton*>(app->widget("update_person_btn"))->click();
    EXPECT_EQ(persons_->find_by_id(ayse->text("id"))->text("phone_number"), "0533 000");
    // A successful update leaves no person selected, so the button is off again.
    EXPECT_FALSE(app->widget("update_person_btn")->isEnabled());

    // The search looks at names only, ignoring case.
    const struct {
        // UTF-8 text, hence the fromUtf8 conversion before it goes into the search box.
        const char* typed;
        // Expected names in table order; an empty list means that every row is hidden.
        std::vector<std::string> shown;
    } searches[] = {{"AYŞ", {"Ayşe Demir"}}, {"kaya", {"Zeynep Kaya"}}, {"0555", {}}, {"Cumhuriyet", {}},
                    {"", {"Ayşe Demir", "Zeynep Kaya"}}};
    // Setting the text is enough to filter, with no button or Enter. "0555" is part of Zeynep's
    // phone and "Cumhuriyet" of Ayşe's address, yet both find nothing, and the final empty text
    // brings both rows back.
    for (const auto& s : searches) {
        line("contact_search_entry")->setText(QString::fromUtf8(s.typed));
        EXPECT_EQ(shown_names(), s.shown) << s.typed;
    }
    EXPECT_EQ(table()->rowCount(), 2);  // rows are hidden, never removed

    table()->setCurrentCell(row_of("Zeynep Kaya"), 0);
    // The delete asks first, so the Yes has to be in the queue before the click.
    prompter.answers.push_back(true);
    qobject_cast<QPushButton*>(app->widget("delete_person_btn"))->click();
    EXPECT_FALSE(persons_->find_by_attribute("full_name", "Zeynep Kaya").has_value());
    EXPECT_EQ(shown_names(), std::vector<std::string>{"Ayşe Demir"});
}

TEST_F(ContactsPageTest, ClearEmptiesTheFormAndTheSelection) {
    insert_person("Ali Veli", "1");
    crm->update_person_list_display();
    table()->setCurrentCell(0, 0);
    // Makes sure the selection did fill the form; otherwise the empty fields checked below would
    // prove nothing.
    ASSERT_EQ(line("contact_full_name_entry")->text(), "Ali Veli");
    button("clear_form")->click();
    EXPECT_TRUE(line("contact_full_name_entry")->text().isEmpty());
    EXPECT_TRUE(line("contact_phone_entry")->text().isEmpty());
    EXPECT_TRUE(table()->selectedItems().isEmpty());
    EXPECT_FALSE(app->widget("update_person_btn")->isEnabled());
}

// Update and delete count as stops in this order although the page starts with both disabled.
TEST_F(ContactsPageTest, TabWalksTheFormThenTheSearchThenTheList) {
    const auto w = [&](const char* name) { return app->widget(name); };
    // The order expected on screen. Add and clear are looked up by their text, the others by the
    // name the host knows them by.
    const std::vector<QWidget*> chain{w("contact_full_name_entry"), w("contact_phone_entry"),
                                      w("contact_address_text_edit"), w("contact_notes_text_edit"),
                                      button("add"), w("update_person_btn"), w("delete_person_btn"),
                                      button("clear_form"), w("contact_search_entry"), w("person_table")};
    // Compares neighbours, so ten widgets give nine checks; where Tab goes after the list is left
    // open.
    for (std::size_t i = 0; i + 1 < chain.size(); ++i)
        EXPECT_EQ(varnek::test::next_tab_stop(chain[i], chain), chain[i + 1]) << "after " << i;
}

TEST_F(ContactsPageTest, TheOwnTabSetHoldsThePageUnderItsTitle) {
    // Builds a second page over the same host. The caller owns the tab set, and as a local it is
    // gone before TearDown releases the host.
    std::unique_ptr<QTabWidget> tabs(create_contacts_tab(*app));
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), "customer_management");
    // The host's name now leads to the table of the page built last, not to the one from SetUp.
    EXPECT_EQ(tabs->widget(0)->findChild<QTableWidget*>(), app->table("person_table"));
}

// A picture of the page as staff see it, on request (VARNEK_SCREENSHOT_DIR,
// under a real X server).
TEST_F(ContactsPageTest, Screenshot) {
    // Without a folder the test is skipped, not failed, so ordinary runs need no display.
    const auto dir = varnek::test::screenshot_folder();
    if (!dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
    // The shipped Turkish texts, as a shop's desktop shows them.
    app->lang_ = config::load_language("TR");
    // The page from SetUp already carries the bare keys as texts, so it is replaced by one built
    // after the language was set. removeTab only takes the page out of the tabs without deleting
    // it, hence the explicit delete.
    app->page_set.customer->removeTab(0);
    delete page;
    page = create_contacts_manage_subtab(*app);
    app->page_set.customer->addTab(page, "Müşteri Yönetimi");
    for (const auto& [name, phone] : std::vector<std::pair<const char*, const char*>>{
             {"Ayşe Demir", "0532 111 22 33"}, {"Mehmet Öztürk", "0505 444 55 66"}, {"Şükrü Çelik", ""},
             {"İpek Güneş", "0212 333 44 55"}})
        insert_person(name, phone);
    crm->update_person_list_display();
    // Selecting a row fills the form, so the picture shows the form in use beside the list.
    table()->setCurrentCell(1, 0);
    app->page_set.customer->resize(1000, 700);
    ASSERT_TRUE(varnek::test::save_screenshot(*app->page_set.customer, *dir, "contacts_page.png"));
}

}  // namespace
}  // namespace varnek::crm::test
