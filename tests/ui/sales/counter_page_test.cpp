// The six counter-sale pages on the real main window: layout, map, texts,
// validators, focus chain, wiring, the empty-list guards and the person
// lists.

#include <QFormLayout>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionButton>
#include <QMouseEvent>
#include <QValidator>

#include "counter_fixture.h"
#include "ui/crm/crm_manager.h"

namespace varnek::ui::test {
namespace {

// Checks the pages as the opened window builds them, then drives them by signals, mouse presses
// and refresh steps. The loops over KINDS and DIRECTIONS visit all six pages.
class CounterPageTest : public CounterTest {};

// Validates a copy, because validate() takes the text and cursor by reference and may change them.
// Intermediate counts as refused, so an entry that could still become valid gives false. The field
// must have a validator.
bool accepts(QLineEdit* e, const QString& text) {
    QString t = text;
    int pos = 0;
    return e->validator()->validate(t, pos) == QValidator::Acceptable;
}

// The labels of a form's rows, top to bottom ("" for a row without one).
std::vector<std::string> captions(QGroupBox* box) {
    auto* form = qobject_cast<QFormLayout*>(box->layout());
    std::vector<std::string> out;
    for (int r = 0; r < form->rowCount(); ++r) {
        QLayoutItem* label = form->itemAt(r, QFormLayout::LabelRole);
        QLayoutItem* span = form->itemAt(r, QFormLayout::SpanningRole);
        // A widget across both columns has no label beside it, so it is looked at first: a button
        // gives its text in brackets, anything else "?". The brackets keep a button row apart from
        // a label with the same words.
        if (span) {
            auto* b = qobject_cast<QPushButton*>(span->widget());
            out.push_back(b ? "[" + b->text().toStdString() + "]" : "?");
        } else if (label && qobject_cast<QLabel*>(label->widget())) {
            out.push_back(qobject_cast<QLabel*>(label->widget())->text().toStdString());
        } else {
            out.push_back("");
        }
    }
    return out;
}

TEST_F(CounterPageTest, EveryPageHasItsMapColumnsAndTexts) {
    open();
    const config::SafeLangDict& lang = window->lang();
    for (const char* kind : KINDS)
        for (const char* dir : DIRECTIONS) {
            SCOPED_TRACE(std::string(kind) + " " + dir);
            CounterPage& p = page(kind, dir);
            const bool product = std::string(kind) == "Product";
            const bool sale = std::string(dir) == "Sale";
            EXPECT_EQ(p.map_keys().size(), product ? 16u : 15u);
            EXPECT_EQ(p.property("pos_stock_type").toString().toStdString(), kind);
            EXPECT_EQ(p.property("pos_transaction_type").toString().toStdString(), dir);
            // Every key a widget names is reachable by name, and the window's
            // map of the page holds the same widgets.
            const auto& names = window->stock_widgets()->at(kind).at(dir);
            for (const std::string& key : p.map_keys()) {
                // These keys hold plain values, not widgets, so widget() gives null for them.
                // rfind from position 0 is a starts-with test.
                const bool value_entry = key == "selected_taxes" || key.rfind("current_workmanship", 0) == 0;
                EXPECT_EQ(p.widget(key) == nullptr, value_entry) << key;
                // at() requires the name in the window's map even for a value key, where both
                // sides are null.
                EXPECT_EQ(names.at(key).data(), p.widget(key)) << key;
            }
            EXPECT_EQ(p.widget("gram_info_label") != nullptr, product);

            EXPECT_EQ(p.cart_table->columnCount(), product ? 6 : 5);
            const char* first = product ? "product" : std::string(kind) == "Ziynet" ? "ziynet" : "scrap";
            EXPECT_EQ(p.cart_table->horizontalHeaderItem(0)->text().toStdString(), lang[first].to_text());
            EXPECT_EQ(p.cart_table->rowCount(), 0);
            EXPECT_EQ(p.cart_table->editTriggers(), QAbstractItemView::NoEditTriggers);

            const std::string qty = std::string(kind) == "Scrap" ? lang["quantity"].to_text() + ":" : "Adet:";
            std::vector<std::string> rows{"<b>" + lang["pos_transaction_depot"].to_text() + ":</b>",
                                          lang["product_name_type"].to_text() + ":", qty};
            // Two rows are for products alone, which makes eight rows there and six elsewhere. An
            // empty string stands for a row without a text label.
            if (product) rows.push_back(lang.text("gram_info", "Gram Info:"));
            rows.push_back("");
            rows.push_back(lang.text("values_lbl", "Values:"));
            if (product) rows.push_back("");
            rows.push_back("[" + lang[sale ? "add_to_cart" : "add_to_purchase_list"].to_text() + "]");
            EXPECT_EQ(captions(p.form_group), rows);
            // isHidden() tells whether the box itself was hidden; isVisible() would also depend on
            // whether the window and the page are showing.
            EXPECT_EQ(p.workmanship_checkbox->isHidden(), !product);
            EXPECT_FALSE(p.workmanship_checkbox->isChecked());

            EXPECT_EQ(p.quantity_entry->text(), "1");
            EXPECT_EQ(items_of(p.price_currency_combo), (std::vector<std::string>{"TRY", "USD", "EUR", "GBP"}));
            EXPECT_EQ(p.price_currency_combo->currentText(), "TRY");
            EXPECT_EQ(p.total_amount_label->text(), "0.00 TRY");
            EXPECT_EQ(p.tax_info_label->text(), "Selected: None");
            EXPECT_FALSE(p.apply_taxes_checkbox->isChecked());
            EXPECT_TRUE(p.selected_taxes.empty());
            EXPECT_EQ(p.current_workmanship_fee, 0.0);
            EXPECT_EQ(p.current_workmanship_currency, "TRY");
            EXPECT_TRUE(p.product_combo->isEditable());
            EXPECT_FALSE(p.pos_depot_combo->isEditable());
            EXPECT_EQ(p.remove_button->objectName(), "dangerButton");
            EXPECT_EQ(p.complete_button->objectName(), "primaryButton");
            EXPECT_EQ(p.complete_button->text().toStdString(), lang[sale ? "complete_sale" : "complete_purchase"].to_text());
            EXPECT_EQ(items_of(p.person_combo), std::vector<std::string>{""});
            EXPECT_EQ(p.add_person_button->size(), QSize(30, 30));
        }
}

// Under the shop's theme, on a 1366 x 768 screen: the add-person square
// has room for its "+" (the theme's button padding is wider than the
// square) and every cart column shows its whole title.
TEST_F(CounterPageTest, ThemedPagesShowTheirTextsWholeOnASmallScreen) {
    open();
    window->apply_theme();
    window->setGeometry(0, 0, 1366, 768);
    window->show();
    window->tabs->setCurrentWidget(window->page_set.sale);
    for (const char* kind : KINDS)
        for (const char* dir : DIRECTIONS) {
            SCOPED_TRACE(std::string(kind) + " " + dir);
            CounterPage& p = page(kind, dir);
            // The page has to be current to be shown and laid out. A few rounds of events then let
            // pending resizes and style changes settle before anything is measured.
            window->page_set.sale->setCurrentWidget(&p);
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
            // Sizes of a hidden or squeezed table would prove nothing about the titles, so the
            // test stops here if the page did not get its room.
            ASSERT_TRUE(p.cart_table->isVisible());
            ASSERT_GT(p.cart_table->width(), 500);

            QPushButton& add = *p.add_person_button;
            QStyleOptionButton option;
            option.initFrom(&add);
            option.text = add.text();
            // The style works out what is left for the text inside the button after borders and
            // padding; the button's own size would not reveal a "+" that is cut off.
            const QRect room = add.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &add);
            EXPECT_GE(room.width(), add.fontMetrics().horizontalAdvance("+"));
            EXPECT_GE(room.height(), add.fontMetrics().height());

            const QHeaderView& header = *p.cart_table->horizontalHeader();
            // A section's size hint is the width its title asks for, so a narrower section would
            // cut the title.
            for (int c = 0; c < header.count(); ++c)
                EXPECT_GE(header.sectionSize(c), header.sectionSizeHint(c))
                    << p.cart_table->horizontalHeaderItem(c)->text().toStdString();
        }
    // The style sheet belongs to the application and outlives this window, so it is cleared for
    // the tests that follow.
    qApp->setStyleSheet(QString());
}

TEST_F(CounterPageTest, DisplayCurrencyIsWhereThePagesStart) {
    // Set before open(), so that the setting is there when the pages are built.
    settings->set_setting("display_currency", "EUR");
    open();
    CounterPage& p = page("Scrap", "Purchase");
    EXPECT_EQ(p.price_currency_combo->currentText(), "EUR");
    EXPECT_EQ(p.price_currency_combo->count(), 4);
    EXPECT_EQ(p.total_amount_label->text(), "0.00 EUR");
    EXPECT_EQ(p.current_workmanship_currency, "EUR");
}

TEST_F(CounterPageTest, NumberFieldsAcceptWhatTheirKindHolds) {
    open();
    struct Case {
        const char* kind;
        const char* field;
        std::vector<const char*> good, bad;
    };
    // Scrap quantities go to three decimals with a comma or a point, as in 12,345; the other two
    // kinds take whole numbers. Prices and totals stop at two decimals and need a digit before the
    // separator, and a price takes no thousands mark. Where it is tried, an empty field is
    // accepted.
    const Case cases[] = {
        {"Scrap", "quantity", {"12,345", "0.5", "3", ""}, {"1.2345", "-1", "abc", "1.2.3"}},
        {"Ziynet", "quantity", {"2", ""}, {"2.5", "2,5", "-2"}},
        {"Product", "quantity", {"2"}, {"2.5", "2,5"}},
        {"Product", "price", {"125,75", "125.75", "125", ""}, {"125.756", ",75", "1,000.50", "-5"}},
        {"Ziynet", "total", {"125,75", "125.75", "125", ""}, {"125.756", ",75"}},
    };
    for (const Case& c : cases) {
        CounterPage& p = page(c.kind, "Sale");
        QLineEdit* e = std::string(c.field) == "quantity" ? p.quantity_entry.data()
                       : std::string(c.field) == "price"  ? p.price_entry.data()
                                                          : p.total_price_entry.data();
        for (const char* t : c.good) EXPECT_TRUE(accepts(e, t)) << c.kind << " " << c.field << " " << t;
        for (const char* t : c.bad) EXPECT_FALSE(accepts(e, t)) << c.kind << " " << c.field << " " << t;
    }
}

// The widget whose chain member a focus stop belongs to (an editable
// combo's line edit stands for the combo).
QWidget* member_of(QWidget* w, const std::vector<QWidget*>& chain) {
    // A combo matches directly or through a line edit that is its child. A stop outside the chain
    // gives null, and the check on w keeps a null stop from being followed.
    for (QWidget* m : chain)
        if (w == m || (w && w->parentWidget() == m && qobject_cast<QLineEdit*>(w))) return m;
    return nullptr;
}

TEST_F(CounterPageTest, FocusMovesThroughTheFormInOrder) {
    open();
    // Scrap hides its workmanship box, yet the box is still expected in the order:
    // nextInFocusChain() also passes through hidden widgets.
    for (const char* kind : {"Product", "Scrap"}) {
        CounterPage& p = page(kind, "Sale");
        const std::vector<QWidget*> chain{p.pos_depot_combo,   p.product_combo,        p.quantity_entry,
                                          p.price_entry,       p.total_price_entry,    p.price_currency_combo,
                                          p.workmanship_checkbox, p.add_button};
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
            QWidget* w = chain[i]->focusProxy() ? chain[i]->focusProxy() : chain[i];
            QWidget* next = nullptr;
            // The focus chain is a ring, so the limit of 200 steps ends a walk that meets no other
            // member; next then stays null and the check fails.
            for (int guard = 0; guard < 200 && !next; ++guard) {
                w = w->nextInFocusChain();
                QWidget* m = member_of(w, chain);
                // The member's own inner line edit comes back as the same member and is stepped
                // over, as are widgets outside the chain.
                if (m && m != chain[i]) next = m;
            }
            EXPECT_EQ(next, chain[i + 1]) << kind << " after " << i;
        }
    }
}

TEST_F(CounterPageTest, SignalsReachTheirHandlers) {
    open();
    add_definition("Ziynet", "Çeyrek", {{"default_sale_price", 1000.0}, {"sale_currency", "USD"}});
    CounterPage& p = page("Ziynet", "Sale");
    // Choosing the product (the combo's text) fills the form.
    p.product_combo->setEditText("Çeyrek");
    EXPECT_EQ(p.price_entry->text(), "1000.00");
    EXPECT_EQ(p.price_currency_combo->currentText(), "USD");
    // A typed quantity recomputes the total; the program's write to the
    // total does not recompute the unit price.
    p.quantity_entry->setText("3");
    // setText() does not emit textEdited, which Qt keeps for typing, so the signal is sent by
    // hand: 3 times 1000 gives 3000.
    emit p.quantity_entry->textEdited("3");
    EXPECT_EQ(p.total_price_entry->text(), "3000");
    EXPECT_EQ(p.price_entry->text(), "1000.00");
    p.total_price_entry->setText("1500");
    // A typed total works back to the unit price: 1500 / 3 = 500, now without the two decimals
    // that the definition's price was filled in with.
    emit p.total_price_entry->textEdited("1500");
    EXPECT_EQ(p.price_entry->text(), "500");
    // The "+" button shows the customer category.
    window->tabs->setCurrentIndex(1);
    p.add_person_button->click();
    EXPECT_EQ(window->tabs->currentWidget(), window->page_set.customer.data());
}

// sendEvent() delivers the press before it returns, so a prompt it causes is already recorded when
// the caller looks.
void press(QWidget* w) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST_F(CounterPageTest, EmptyListsShowTheirPromptInsteadOfOpening) {
    open();
    CounterPage& p = page("Scrap", "Sale");
    // An entry that is empty or only spaces does not count as an item, so this list of two still
    // has to prompt.
    p.product_combo->addItem("");
    p.product_combo->addItem("   ");
    // The depots page filled every depot picker with the default depot.
    p.pos_depot_combo->clear();
    struct Case {
        const char* name;
        QWidget* target;
        std::string page_label;
        QWidget* opened;
    };
    // Both parts of the editable product combo are pressed, since a click may land on the line
    // edit or on the combo around it. The person combo needs no preparation: its one entry is the
    // empty one.
    const Case cases[] = {
        {"product combo", p.product_combo, "Scrap Definitions", window->page_set.stock},
        {"product line edit", p.product_combo->lineEdit(), "Scrap Definitions", window->page_set.stock},
        {"depot combo", p.pos_depot_combo, "Manage Depots", window->page_set.stock},
        {"person line edit", p.person_combo->lineEdit(), "Customer Management", window->page_set.customer},
    };
    for (const Case& c : cases) {
        // An answered prompt leaves another page showing, so each case goes back first.
        window->tabs->setCurrentIndex(1);
        prompter.shown.clear();
        // The answer 0 stands for the first button, "Open Page", and is what makes the window
        // change page below.
        prompter.choices = {0};
        press(c.target);
        ASSERT_EQ(prompter.shown.size(), 1u) << c.name;
        EXPECT_EQ(prompter.shown[0].title, "Info");
        EXPECT_EQ(prompter.shown[0].text,
                  "This list is empty.\nIf you want to predefine items, please open \"" + c.page_label + "\".")
            << c.name;
        EXPECT_EQ(prompter.choice_buttons.back(), (std::vector<std::string>{"Open Page", "OK"}));
        EXPECT_EQ(window->tabs->currentWidget(), c.opened) << c.name;
        if (c.opened == window->page_set.stock) {
            const std::string sub = window->page_set.stock->currentWidget()->objectName().toStdString();
            // The case name picks the expected sub-page: "depot combo" starts with "depot", and
            // the two product cases do not.
            EXPECT_EQ(sub, std::string(c.name).rfind("depot", 0) == 0 ? "depots_tab" : "product_definitions_Scrap");
        }
        EXPECT_FALSE(p.product_combo->view()->isVisible());
    }
    // A list with a real item opens as usual.
    prompter.shown.clear();
    // One real entry is enough, even beside the two blank ones and with spaces around its name.
    p.product_combo->addItem(" Hurda 22 ");
    press(p.product_combo);
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_TRUE(has_real_items(p.product_combo));
    EXPECT_TRUE(p.product_combo->property("_empty_combo_guard").value<QObject*>());
}

TEST_F(CounterPageTest, EmptySetupPromptShowsOncePerPage) {
    open();
    CounterPage& p = page("Product", "Sale");
    p.product_combo->addItem("");
    // The first call finds no real product, prompts and marks the page; the second sees the mark
    // and stays quiet.
    counter()._maybe_prompt_empty_pos_setup(&p);
    counter()._maybe_prompt_empty_pos_setup(&p);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_NE(prompter.shown[0].text.find("Product Definitions"), std::string::npos);
    EXPECT_TRUE(p.property("_empty_pos_setup_prompt_shown").toBool());

    CounterPage& z = page("Ziynet", "Sale");
    z.product_combo->addItem("Çeyrek");
    z.pos_depot_combo->clear();  // the depots page filled it with the default depot
    // A new page has its own mark, so it prompts again, now for the depots, because the product
    // list has a real entry. This call goes through the UI builder and gives the same kind of
    // prompt.
    window->ui_builder->_maybe_prompt_empty_pos_setup(&z);
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_NE(prompter.shown[1].text.find("Manage Depots"), std::string::npos);

    CounterPage& s = page("Scrap", "Sale");
    s.product_combo->addItem("Hurda");
    // A blank depot beside the default one does not make the list empty, so this page has nothing
    // to prompt for, and a null page is ignored. The count stays at 2.
    s.pos_depot_combo->addItem("");
    counter()._maybe_prompt_empty_pos_setup(&s);
    counter()._maybe_prompt_empty_pos_setup(nullptr);
    EXPECT_EQ(prompter.shown.size(), 2u);
}

TEST_F(CounterPageTest, EveryPersonListShowsANewPerson) {
    add_person("Zeynep Kaya");
    open();
    EXPECT_EQ(items_of(page("Product", "Sale").person_combo), (std::vector<std::string>{"", "Zeynep Kaya"}));
    // Added after the pages were built, so the lists have to be refilled by the step below. The
    // empty entry stays first, and Ali Veli comes ahead of the person added earlier.
    add_person("Ali Veli");
    window->tabs->setCurrentIndex(1);
    window->run_step(Step::crm_update_person_comboboxes);
    for (const char* kind : KINDS)
        for (const char* dir : DIRECTIONS)
            EXPECT_EQ(items_of(page(kind, dir).person_combo),
                      (std::vector<std::string>{"", "Ali Veli", "Zeynep Kaya"}))
                << kind << dir;
}

}  // namespace
}  // namespace varnek::ui::test
