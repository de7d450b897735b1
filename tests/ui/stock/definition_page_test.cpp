// The definitions page of each kind: its rows, its widget map, its
// validators, the Enter key and the page's own shortcuts.

#include <QApplication>
#include <QTest>
#include <QValidator>

#include "definitions_fixture.h"

namespace varnek::ui::test {
namespace {

class DefinitionPageTest : public DefinitionsTest {};

// validate() takes its text and position by non-const reference, hence the local copies. An
// Intermediate result counts as refused, and the field must have a validator, since the pointer is
// used unchecked.
bool accepts(QLineEdit* e, const QString& text) {
    QString t = text;
    int pos = 0;
    return e->validator()->validate(t, pos) == QValidator::Acceptable;
}

TEST_F(DefinitionPageTest, EachKindHasItsRowsAndItsThirteenNamedEntries) {
    open();
    struct Case {
        const char* kind;
        bool gram, workmanship;
    };
    for (const Case& c : {Case{"Product", false, true}, Case{"Scrap", false, false}, Case{"Ziynet", true, false}}) {
        SCOPED_TRACE(c.kind);
        DefinitionPage& p = page(c.kind);
        EXPECT_EQ(p.objectName().toStdString(), std::string("product_definitions_") + c.kind);
        // A field that a kind does not use is a null pointer, not a hidden widget, so code shared
        // by the kinds has to test it before use.
        EXPECT_EQ(p.ziynet_gram != nullptr, c.gram);
        EXPECT_EQ(p.workmanship != nullptr, c.workmanship);
        EXPECT_EQ(p.workmanship_curr != nullptr, c.workmanship);
        ASSERT_TRUE(p.category && p.karat);
        EXPECT_EQ(p.karat->placeholderText().toStdString(), "Örn: 22, 14, 925");
        for (QComboBox* cur : {p.purchase_curr.data(), p.sale_curr.data()}) EXPECT_EQ(cur->currentText(), "TRY");
        // The category combo offers the profile's categories, the defaults
        // among them.
        QStringList categories;
        for (int i = 0; i < p.category->count(); ++i) categories << p.category->itemText(i);
        EXPECT_TRUE(categories.contains("Altın"));

        // The map has the same thirteen "def_form." names for every kind. An unused field keeps
        // its name with a null widget, so at() finds it in the checks below instead of throwing.
        const auto& map = window->page_set.stock->stock_widgets.at(c.kind);
        int form_entries = 0;
        for (const auto& [name, widget] : map)
            if (name.rfind("def_form.", 0) == 0) ++form_entries;
        EXPECT_EQ(form_entries, 13);
        EXPECT_EQ(map.at("def_form").data(), &p);
        EXPECT_EQ(map.at("def_form.table").data(), p.table.data());
        EXPECT_EQ(map.at("def_form.ziynet_gram").isNull(), !c.gram);
        EXPECT_EQ(map.at("def_form.workmanship").isNull(), !c.workmanship);
        EXPECT_EQ(map.at("def_form.delete_btn")->objectName(), "dangerButton");
    }
    EXPECT_EQ(page("Ziynet").ziynet_gram->placeholderText().toStdString(),
              window->lang().text("eg_ziynet_gram", "e.g. 1.75 (Quarter)"));
}

TEST_F(DefinitionPageTest, PriceFieldsTakeTwoDecimalsAndTheGramFieldThree) {
    open();
    DefinitionPage& z = page("Ziynet");
    // Comma and dot both serve as the decimal mark, and an empty price is acceptable. In the
    // refused list, "12.505" fails for its third decimal.
    for (const char* ok : {"12,5", "12.50", "0", ""}) EXPECT_TRUE(accepts(z.purchase, ok)) << ok;
    for (const char* bad : {"12.505", "1.2.3", "-1", "abc"}) EXPECT_FALSE(accepts(z.sale, bad)) << bad;
    EXPECT_TRUE(accepts(z.ziynet_gram, "1,755"));
    // Three decimals pass for grams, as in "1,755", and a fourth is refused.
    EXPECT_FALSE(accepts(z.ziynet_gram, "1,7555"));
    // The workmanship field has no validator, so calling accepts() on it would use a null pointer.
    EXPECT_EQ(page("Product").workmanship->validator(), nullptr);
}

TEST_F(DefinitionPageTest, EnterInTheKaratFieldAdds) {
    open();
    DefinitionPage& p = page("Scrap");
    p.product_name->setText("Hurda 14");
    p.karat->setText("14");
    p.purchase->setText("1000");
    p.sale->setText("1100");
    // The key goes straight to the field, so the window need not be shown or focused. All that the
    // add reads must be filled in before this line.
    QTest::keyClick(p.karat, Qt::Key_Return);
    // This has to be an ASSERT, because the next line reads through the optional.
    ASSERT_TRUE(stored("Scrap", "Hurda 14"));
    EXPECT_EQ(stored("Scrap", "Hurda 14")->text("karat_purity"), "14");
}

TEST_F(DefinitionPageTest, ShortcutsActOnlyInsideTheirOwnPage) {
    open();
    // Qt matches shortcuts by focus and visibility, so unlike the Enter test this one needs a
    // shown window.
    window->show();
    add_definition("Scrap", "Hurda 22");
    add_definition("Product", "Bilezik");
    // Both tables were filled at build time; rows added since show on Ctrl+L.
    ASSERT_TRUE(column("Scrap", 0).empty());
    ASSERT_TRUE(column("Product", 0).empty());

    // The page is made current before its field takes the focus, because a widget on a hidden page
    // cannot hold it.
    window->page_set.stock->setCurrentWidget(&page("Scrap"));
    page("Scrap").product_name->setFocus();
    // Handles the pending show and focus events, so that focusWidget() below returns the field and
    // not null.
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(column("Scrap", 0), std::vector<std::string>{"Hurda 22"});
    // Product also has a new row that its table does not show yet. If it stays empty, the key
    // press did not reach that page's own refresh.
    EXPECT_TRUE(column("Product", 0).empty());

    // Ctrl+Shift+T clears only the focused page's form.
    page("Product").product_name->setText("kalır");
    page("Scrap").karat->setText("gider");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(page("Scrap").karat->text().isEmpty());
    EXPECT_EQ(page("Product").product_name->text(), "kalır");

    const auto keys = window->shortcut_manager()->bindings(&page("Product"));
    EXPECT_EQ(keys.size(), 5u);
    // The bindings are keyed by the native text of the key sequence, so the lookup converts
    // "Ctrl+G" the same way. at() throws if the key is not bound.
    EXPECT_EQ(keys.at(QKeySequence("Ctrl+G").toString(QKeySequence::NativeText))->text(), "Tanımı güncelle");
}

}  // namespace
}  // namespace varnek::ui::test
