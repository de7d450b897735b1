// The categories page: adding (trimmed, no duplicates), the list's order,
// deleting with the permission check, and the definitions pages' category
// combos following.

#include <QTest>

#include "definitions_fixture.h"

namespace varnek::ui::test {
namespace {

// Drives the categories page through its entry and list, then compares three places that must
// agree: the list widget, the category combos of the definition pages and the rows of the current
// profile.
class CategoriesTest : public DefinitionsTest {
protected:
    QLineEdit* entry() { return window->page_set.stock->cat_name_entry; }
    QListWidget* list() { return window->page_set.stock->category_list_widget; }
    std::vector<std::string> listed() {
        std::vector<std::string> out;
        for (int i = 0; i < list()->count(); ++i) out.push_back(list()->item(i)->text().toStdString());
        return out;
    }
    std::vector<std::string> offered(const std::string& kind) {
        std::vector<std::string> out;
        QComboBox* c = page(kind).category;
        for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
        return out;
    }
    // COUNT(*) yields a row even when nothing matches, so the result can be dereferenced without a
    // check.
    int stored_count(const std::string& name) {
        return db().fetch_one("SELECT COUNT(*) AS n FROM categories WHERE profile_id = %s AND name = %s",
                              {profile_id, name})
            ->get("n")
            .as_int();
    }
};

TEST_F(CategoriesTest, AddingStoresTheTrimmedNameOnceAndEveryComboFollows) {
    open();
    // First fill sorted by code points.
    EXPECT_EQ(listed(), (std::vector<std::string>{"Altın", "Gümüş"}));
    entry()->setText("  Pırlanta ");
    // This first add goes through the Enter key, which covers the entry's connection; the later
    // ones call the handler directly.
    QTest::keyClick(entry(), Qt::Key_Return);
    EXPECT_EQ(stored_count("Pırlanta"), 1);
    EXPECT_TRUE(entry()->text().isEmpty());
    EXPECT_EQ(status(), "Kategori eklendi: Pırlanta");
    EXPECT_TRUE(contains(listed(), "Pırlanta"));
    for (const char* kind : DEFINITION_KINDS) EXPECT_TRUE(contains(offered(kind), "Pırlanta")) << kind;

    entry()->setText("Pırlanta");
    window->definitions_screen->_add_category();
    ASSERT_EQ(boxes_of("warning").size(), 1u);
    EXPECT_EQ(boxes_of("warning")[0].title, "Uyarı");
    EXPECT_EQ(boxes_of("warning")[0].text, "Bu kategori zaten var.");
    // A refused name stays in the entry for correction, whereas an accepted one is cleared.
    EXPECT_EQ(entry()->text(), "Pırlanta");
    EXPECT_EQ(stored_count("Pırlanta"), 1);

    // Blanks only: nothing, silently.
    prompter.shown.clear();
    // The box of the duplicate was cleared just above, so an empty list here speaks for the blank
    // entry alone.
    entry()->setText("   ");
    window->definitions_screen->_add_category();
    EXPECT_TRUE(prompter.shown.empty());
    // A name of 101 characters is refused with a warning and no row is written.
    entry()->setText(QString(101, 'x'));
    window->definitions_screen->_add_category();
    EXPECT_EQ(boxes_of("warning").size(), 1u);
    EXPECT_EQ(stored_count(std::string(101, 'x')), 0);
}

TEST_F(CategoriesTest, DeletingRemovesTheRowAndTheDefinitionsFallBackToGold) {
    open();
    entry()->setText("Saat");
    window->definitions_screen->_add_category();
    add_definition("Product", "Kol Saati", {{"category", "Saat"}});
    // The combo stands on the category about to be deleted, so the deletion has to move it to
    // another choice.
    page("Product").category->setCurrentText("Saat");

    const auto names = listed();
    // The row is looked up by name because its place depends on the list's order; `names` has the
    // same indexes as the widget.
    list()->setCurrentRow(static_cast<int>(std::find(names.begin(), names.end(), "Saat") - names.begin()));
    ASSERT_EQ(list()->currentItem()->text(), "Saat");
    window->definitions_screen->_delete_category();
    EXPECT_EQ(stored_count("Saat"), 0);
    EXPECT_FALSE(contains(listed(), "Saat"));
    EXPECT_FALSE(contains(offered("Product"), "Saat"));
    EXPECT_NE(page("Product").category->currentText(), "Saat");
    // The stored definition is rewritten too, and does not go on naming a category that no longer
    // exists.
    EXPECT_EQ(stored("Product", "Kol Saati")->text("category"), "Altın");

    // Nothing current: nothing happens.
    list()->setCurrentItem(nullptr);
    window->definitions_screen->_delete_category();
    // Nothing was cleared during this test, so this also shows that the earlier deletion asked no
    // question.
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(CategoriesTest, DeletingNeedsTheRight) {
    // This employee may work with product definitions but has no permission for deleting.
    Map user{{"username", "ayse"}, {"role", "employee"}, {"name", "Ayşe"}, {"permissions", List{"perm_def_product"}}};
    open(user);
    // Row 0 is "Altın" after the first fill, which is why that row is checked for survival below.
    list()->setCurrentRow(0);
    window->definitions_screen->_delete_category();
    ASSERT_EQ(boxes_of("critical").size(), 1u);
    EXPECT_EQ(boxes_of("critical")[0].title, "Yetki Hatası");
    EXPECT_EQ(stored_count("Altın"), 1);
    EXPECT_EQ(list()->count(), 2);
}

TEST_F(CategoriesTest, ARefreshKeepsTheDatabaseOrder) {
    open();
    // The query has no ORDER BY: the expected order is whatever the database returns. The first
    // fill sorts the names, but a refresh must take them as they come.
    const auto rows = db().fetch_all("SELECT name FROM categories WHERE profile_id = %s", {profile_id});
    std::vector<std::string> expected;
    for (const auto& r : rows) expected.push_back(r.get("name").to_text());
    window->definitions_screen->_refresh_category_list();
    EXPECT_EQ(listed(), expected);
}

}  // namespace
}  // namespace varnek::ui::test
