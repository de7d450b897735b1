// The depot and product pickers: filled from the accessible depots, the
// active definitions and the categories, keeping the user's choice.

#include <QLineEdit>

#include "counter_fixture.h"
#include "modules/stock/category_manager.h"

namespace varnek::ui::test {
namespace {

// Runs the window's refresh steps and compares what each picker lists, what it keeps chosen and
// which signals it gives. The helpers put extra combos in the stock page's map and read item data
// back.
class CounterPickersTest : public CounterTest {
protected:
    // A combo of a stock page's map.
    QComboBox* stock_combo(const std::string& kind, const std::string& name) {
        // The stock page is the parent and deletes the combo with itself. Filing it in the map
        // under its kind and name is what lets the refresh steps find it. The window must be open
        // first, and a widget already filed under that name loses its place.
        auto* c = new QComboBox(window->page_set.stock);
        window->page_set.stock->stock_widgets[kind][name] = c;
        return c;
    }
    static std::vector<std::string> data_of(const QComboBox* c) {
        std::vector<std::string> out;
        for (int i = 0; i < c->count(); ++i) out.push_back(c->itemData(i).isValid() ? c->itemData(i).toString().toStdString() : "<none>");
        return out;
    }
};

TEST_F(CounterPickersTest, DepotPickersListTheAccessibleDepotsAndKeepTheChoice) {
    open();
    add_depot("Vitrin");
    const std::string kasa = add_depot("Kasa");
    QComboBox* filter = stock_combo("Scrap", "depot_filter_combo");
    QComboBox* source = stock_combo("Ziynet", "transfer.source_combo");
    record_steps({"_update_transfer_product_combo", "_update_depot_transfer_products_list"});
    int depot_changes = 0, filter_changes = 0;
    QObject::connect(page("Product", "Sale").pos_depot_combo, &QComboBox::currentTextChanged, [&] { ++depot_changes; });
    QObject::connect(filter, &QComboBox::currentIndexChanged, [&] { ++filter_changes; });
    window->run_step(Step::update_depot_displays);

    const std::vector<std::string> names = window->_get_accessible_depots();
    // The profile's own "Merkez" beside the two added, sorted.
    ASSERT_EQ(names, (std::vector<std::string>{"Kasa", "Merkez", "Vitrin"}));
    for (const char* kind : KINDS)
        for (const char* dir : DIRECTIONS) EXPECT_EQ(items_of(page(kind, dir).pos_depot_combo), names) << kind << dir;
    EXPECT_GT(depot_changes, 0);  // refilled with its signals on
    EXPECT_EQ(filter_changes, 0);
    EXPECT_EQ(items_of(filter), (std::vector<std::string>{window->lang()["show_all"].to_text(), "Kasa", "Merkez", "Vitrin"}));
    EXPECT_EQ(data_of(filter), (std::vector<std::string>{"<none>", "Kasa", "Merkez", "Vitrin"}));
    EXPECT_EQ(items_of(source), names);
    // The source combo was filed under Ziynet alone, and the follow-up call names that kind. The
    // depot transfer list is refreshed after it, once.
    EXPECT_EQ(steps, (std::vector<std::string>{"_update_transfer_product_combo(Ziynet)",
                                               "_update_depot_transfer_products_list"}));

    // The choice stays while the depot is there; a deleted one gives way
    // to the first.
    page("Scrap", "Sale").pos_depot_combo->setCurrentText("Vitrin");
    page("Scrap", "Purchase").pos_depot_combo->setCurrentText("Kasa");
    filter->setCurrentText("Kasa");
    window->run_step(Step::update_depot_displays);
    EXPECT_EQ(page("Scrap", "Sale").pos_depot_combo->currentText(), "Vitrin");
    EXPECT_EQ(filter->currentText(), "Kasa");
    EXPECT_EQ(filter->currentData().toString(), "Kasa");
    // Kasa was chosen in two places. The purchase picker moves to Merkez, the first name left, and
    // the filter moves to its first entry, which has no data and stands for all depots.
    window->depot_manager_->delete_item(kasa);
    window->run_step(Step::update_depot_displays);
    EXPECT_EQ(page("Scrap", "Purchase").pos_depot_combo->currentText(), "Merkez");
    EXPECT_EQ(filter->currentIndex(), 0);
    EXPECT_FALSE(filter->currentData().isValid());
}

TEST_F(CounterPickersTest, StaffWithoutDepotsGetEmptyPickers) {
    // Each round adds a depot of its own, Vitrin 0 and then Vitrin 1. The first is not among the
    // allowed depots of the second round, so it must be missing from that list.
    for (const bool with_depot : {false, true}) {
        SCOPED_TRACE(with_depot);
        const std::string vitrin = varnek::test::new_id();
        // Written straight to the table, because the id has to be known before open() is given the
        // employee's allowed depots.
        db().execute("INSERT INTO depots (id, profile_id, name) VALUES (%s, %s, %s)", {vitrin, profile_id, "Vitrin " + std::to_string(with_depot)});
        List allowed;
        if (with_depot) allowed.push_back(vitrin);
        open(Map{{"role", "employee"}, {"name", "Ali"}, {"permissions", List{}}, {"allowed_depots", allowed}});
        QComboBox* filter = stock_combo("Product", "depot_filter_combo");
        window->run_step(Step::update_depot_displays);
        const std::vector<std::string> expected =
            with_depot ? std::vector<std::string>{"Vitrin 1"} : std::vector<std::string>{};
        EXPECT_EQ(items_of(page("Ziynet", "Sale").pos_depot_combo), expected);
        // The filter has its entry for all depots even when no depot is allowed, hence 1 and not
        // 0.
        EXPECT_EQ(filter->count(), with_depot ? 2 : 1);
        // The window goes before the next round opens one with other rights, and the filter combo
        // goes with it.
        window.reset();
    }
}

TEST_F(CounterPickersTest, ProductPickersListTheActiveDefinitions) {
    open();
    const std::string bilezik = add_definition("Product", "Bilezik", {{"default_sale_price", 10.0}});
    add_definition("Product", "Alyans");
    add_definition("Scrap", "Hurda 22");
    window->category_manager->add_item(db::records::Category().make({{"name", "Yüzük"}}));
    QComboBox* type_filter = stock_combo("Product", "type_filter_combo");
    QComboBox* category = stock_combo("Product", "def_form.category");
    // Filed under a name where the step fills a combo: a widget of another type must be left
    // alone.
    auto* not_a_combo = new QLineEdit("as typed", window->page_set.stock);
    window->page_set.stock->stock_widgets["Scrap"]["def_form.category"] = not_a_combo;
    int product_changes = 0;
    CounterPage& sale = page("Product", "Sale");
    QObject::connect(sale.product_combo, &QComboBox::currentTextChanged, [&] { ++product_changes; });

    // Another main page is showing: nothing is touched unless forced.
    window->tabs->setCurrentIndex(2);
    window->run_step(Step::update_product_comboboxes);
    EXPECT_EQ(sale.product_combo->count(), 0);
    window->run_step(Step::update_product_comboboxes, {true});
    // The empty entry comes first, and Alyans precedes Bilezik although it was added later.
    EXPECT_EQ(items_of(sale.product_combo), (std::vector<std::string>{"", "Alyans", "Bilezik"}));
    EXPECT_EQ(items_of(page("Scrap", "Purchase").product_combo), (std::vector<std::string>{"", "Hurda 22"}));
    EXPECT_EQ(items_of(type_filter), (std::vector<std::string>{"Tümü", "Alyans", "Bilezik"}));
    EXPECT_EQ(data_of(type_filter), (std::vector<std::string>{"<none>", "Alyans", "Bilezik"}));
    EXPECT_EQ(items_of(category), window->category_manager->get_category_names());
    // The comparison above would also hold if both lists lacked the new category, so it is looked
    // up by name.
    EXPECT_NE(category->findText("Yüzük"), -1);
    EXPECT_EQ(not_a_combo->text(), "as typed");
    EXPECT_EQ(product_changes, 0);  // refilled with its signals blocked

    // On the counter page the choice is kept; a deactivated product gives
    // the empty entry and the filter falls back to "Tümü".
    window->tabs->setCurrentIndex(1);
    sale.product_combo->setCurrentText("Bilezik");
    type_filter->setCurrentIndex(type_filter->findData("Bilezik"));
    page("Product", "Purchase").product_combo->setCurrentText("Alyans");
    window->run_step(Step::update_product_comboboxes);
    EXPECT_EQ(sale.product_combo->currentText(), "Bilezik");
    EXPECT_EQ(type_filter->currentText(), "Bilezik");
    // Bilezik is still chosen in two places when it is made inactive. The sale picker drops to the
    // empty entry, while the purchase page, on Alyans, keeps its choice.
    definitions("Product").update_item(bilezik, Map{{"is_active", false}});
    window->run_step(Step::update_product_comboboxes);
    EXPECT_EQ(items_of(sale.product_combo), (std::vector<std::string>{"", "Alyans"}));
    EXPECT_EQ(sale.product_combo->currentText(), "");
    EXPECT_EQ(type_filter->currentText(), "Tümü");
    EXPECT_EQ(page("Product", "Purchase").product_combo->currentText(), "Alyans");
}

TEST_F(CounterPickersTest, AGoneWidgetIsPassedOverSilently) {
    open();
    add_depot("Vitrin");
    QComboBox* gone = stock_combo("Product", "depot_filter_combo");
    // Deleting the widget does not take its name out of the map, so the step meets an entry whose
    // widget is gone.
    delete gone;
    delete page("Ziynet", "Purchase").pos_depot_combo.data();
    // Records from here on are judged, so what open() logged does not count.
    const std::size_t before = logs.records().size();
    window->_safe_ui_call(Step::update_depot_displays);
    window->run_step(Step::update_product_comboboxes, {true});
    // The remaining pickers are still filled, so one gone widget does not end the refresh.
    EXPECT_EQ(items_of(page("Ziynet", "Sale").pos_depot_combo), (std::vector<std::string>{"Merkez", "Vitrin"}));
    for (std::size_t i = before; i < logs.records().size(); ++i)
        EXPECT_LT(logs.records()[i].level, LogLevel::Error) << logs.records()[i].message;
}

}  // namespace
}  // namespace varnek::ui::test
