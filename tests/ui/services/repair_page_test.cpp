// The repair tracking page built as the window builds it, over the fake
// host whose repair handlers are recording fakes under their step names:
// its widgets and first state, the validator of the fee, the status list
// and which handler each control reaches.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <memory>

#include "core/db/records.h"
#include "support/fake_host.h"
#include "support/page_checks.h"
#include "support/profile_db.h"
#include "ui/host/ui_steps.h"
#include "ui/services/repair_tab.h"

namespace varnek::ui {
namespace {

using varnek::test::FakeHost;

// Checks the repair page from the outside: the page is built on a fake host, its widgets are
// fetched by name, and their state is read or they are clicked. The eight steps the page can call
// are fakes that only push their name into `steps`, so a test sees which handler ran and in what
// order, not what the real one would do. Persons and fakes are set up first and the page is built
// after them, because building already fills the name lists and calls one step. Lookups by name
// come after `build`.
std::vector<std::string> items_of(QComboBox* c) {
    std::vector<std::string> out;
    for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
    return out;
}

class RepairPageTest : public varnek::test::ProfileDbTest {
protected:
    void SetUp() override {
        ProfileDbTest::SetUp();
        app = std::make_unique<FakeHost>(*data_);
        // The names go in out of alphabetical order, so the expected "Ali Veli" before "Zeynep
        // Kaya" shows that the page's lists are sorted and don't just follow insertion.
        for (const char* name : {"Zeynep Kaya", "Ali Veli"})
            app->managers.persons.add_item(db::records::Person().make({{"full_name", name}}));
        // `step` is captured by value because the handlers run long after this loop has ended. The
        // arguments of a call are dropped, so a test can check which step ran but not what it was
        // given.
        for (Step step : {Step::add_repair_record, Step::clear_repair_form, Step::update_repair_list_display,
                          Step::repair_record_selected, Step::update_repair_button_states, Step::update_repair_status,
                          Step::deliver_and_collect_repair, Step::delete_repair_record})
            app->page_set.provide(step, [this, step](const List&) { steps.push_back(step_name(step)); });
    }
    void TearDown() override {
        // The host was built on `*data_`, so it has to go before the base fixture tears down what
        // lies under it.
        app.reset();
        ProfileDbTest::TearDown();
    }
    // The display currency is set before the page is created, since the page picks the first fee
    // currency while it is built. The page then belongs to the services tabs, so callers don't
    // delete the returned pointer.
    QWidget* build(const std::string& display_currency = "TRY") {
        app->display_currency_ = display_currency;
        QWidget* page = create_repair_page(*app);
        app->page_set.services->addTab(page, "repairs");
        return page;
    }
    // The cast gives null when the widget is not a push button. Callers use the result unchecked,
    // so `name` has to be that of a button on a page already built.
    QPushButton* named(const char* name) { return qobject_cast<QPushButton*>(app->widget(name)); }

    std::unique_ptr<FakeHost> app;
    // Step names in call order. `build` leaves one entry here, so a test that counts clicks clears
    // it first.
    std::vector<std::string> steps;
};

TEST_F(RepairPageTest, StartsWithAnEmptyListAndItsActionsDisabledByTheWindow) {
    build();
    // Building asks the window for the button states once and refills
    // nothing.
    EXPECT_EQ(steps, std::vector<std::string>{"_update_repair_button_states"});
    QComboBox* customer = app->combo("repair_customer_combo");
    EXPECT_TRUE(customer->isEditable());
    EXPECT_EQ(customer->lineEdit()->placeholderText(), "customer_name_placeholder");
    // The leading empty entry means that no customer is chosen at the start; the filter below
    // begins with its "show all" text instead.
    EXPECT_EQ(items_of(customer), (std::vector<std::string>{"", "Ali Veli", "Zeynep Kaya"}));
    QComboBox* filter = app->combo("repair_filter_combo");
    EXPECT_EQ(items_of(filter), (std::vector<std::string>{"Tümünü Göster", "Ali Veli", "Zeynep Kaya"}));
    EXPECT_EQ(filter->currentIndex(), 0);
    // Both completers match anywhere in a name, ignoring case.
    for (QComboBox* c : {customer, filter}) {
        // A fatal check, because the next lines dereference the completer.
        ASSERT_NE(c->completer(), nullptr);
        EXPECT_EQ(c->completer()->filterMode(), Qt::MatchContains);
        EXPECT_EQ(c->completer()->caseSensitivity(), Qt::CaseInsensitive);
    }
    // "KAY" stands in the middle of "Zeynep Kaya" and in another case, so it matches only if both
    // completer settings really work together.
    customer->completer()->setCompletionPrefix("KAY");
    EXPECT_EQ(customer->completer()->currentCompletion(), "Zeynep Kaya");
    filter->completer()->setCompletionPrefix("tümü");
    EXPECT_EQ(filter->completer()->currentCompletion(), "Tümünü Göster");

    EXPECT_EQ(app->w<QTextEdit>("repair_complaint_entry")->maximumHeight(), 60);
    QTableWidget* table = app->table("repair_table");
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(table->columnCount(), 6);
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_TRUE(table->alternatingRowColors());
    // With sorting on, QTableWidget can move a row as soon as a cell of the sorted column is set,
    // which would break code that fills the table by row number.
    EXPECT_FALSE(table->isSortingEnabled());
    std::vector<std::string> headers;
    for (int c = 0; c < 6; ++c) {
        headers.push_back(table->horizontalHeaderItem(c)->text().toStdString());
        EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(c), QHeaderView::Stretch);
    }
    // The host has no translations for these texts here, so each header shows its key.
    EXPECT_EQ(headers, (std::vector<std::string>{"customer_name", "product_desc", "complaint", "date",
                                                 "estimated_fee", "status"}));
    // The host finds a button under its registered name, while `objectName` is a separate name
    // that a style sheet can select. Changing one does not change the other.
    EXPECT_EQ(named("repair_deliver_collect_btn")->objectName(), "primaryButton");
    EXPECT_EQ(named("repair_delete_btn")->objectName(), "dangerButton");
}

TEST_F(RepairPageTest, TheFeeTakesUpToTwoDecimalsAndItsCurrencyStartsOnASupportedDisplayCurrency) {
    // EUR is offered by the list and is kept; CHF is not, so the choice falls back to TRY. Each
    // pass builds another page on the same host, and the lookup has to reach the newest one.
    for (const auto& [display, expected] : std::vector<std::pair<std::string, std::string>>{
             {"EUR", "EUR"}, {"CHF", "TRY"}}) {
        build(display);
        EXPECT_EQ(app->combo("repair_fee_currency_combo")->currentText().toStdString(), expected) << display;
        EXPECT_FALSE(app->combo("repair_fee_currency_combo")->isEditable());
    }
    QLineEdit* fee = app->line("repair_estimated_fee_entry");
    // Comma and point both work as the decimal mark, and an unfinished "350," is accepted too.
    for (const char* t : {"", "0", "350", "350,", "350.5", "350,75"}) EXPECT_TRUE(varnek::test::accepts(fee, t)) << t;
    // "1.234" is refused for its third decimal, so a point is not taken as a thousands mark. ",5"
    // fails because a digit must come before the mark.
    for (const char* t : {"-1", "abc", ",5", "1.234", "1,2,3", "1.2.3"})
        EXPECT_FALSE(varnek::test::typable(fee, t)) << t;
}

TEST_F(RepairPageTest, TheStatusListCarriesItsKeysWhateverTheirTexts) {
    // The texts are replaced before `build`, which puts them into the list. "ready" and
    // "delivered" share one text on purpose, leaving only the item data to tell them apart.
    app->lang_ = config::SafeLangDict(
        Map{{"received", "Teslim Alındı"}, {"in_repair", "Tamirde"}, {"ready", "Hazır"}, {"delivered", "Hazır"}});
    build();
    QComboBox* status = app->combo("repair_status_combo");
    EXPECT_FALSE(status->isEditable());
    EXPECT_EQ(items_of(status), (std::vector<std::string>{"Teslim Alındı", "Tamirde", "Hazır", "Hazır"}));
    std::vector<std::string> keys;
    for (int i = 0; i < status->count(); ++i) keys.push_back(status->itemData(i).toString().toStdString());
    // Two statuses translated alike are still told apart.
    EXPECT_EQ(keys, (std::vector<std::string>{"received", "in_repair", "ready", "delivered"}));
    EXPECT_EQ(status->currentIndex(), 0);
}

TEST_F(RepairPageTest, EachControlReachesItsHandler) {
    QWidget* page = build();
    QTableWidget* table = app->table("repair_table");
    // The refill step is a fake, so the rows are put in by hand. Each cell needs an item, because
    // `visualItemRect` and `selectedItems` work on items.
    table->setRowCount(2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 6; ++c) table->setItem(r, c, new QTableWidgetItem("x"));
    // Drops the entry left by building, so that the comparison holds the clicks alone.
    steps.clear();
    varnek::test::button_with_text(*page, "add")->click();
    varnek::test::button_with_text(*page, "clear_form")->click();
    named("repair_change_status_btn")->click();
    named("repair_deliver_collect_btn")->click();
    named("repair_delete_btn")->click();
    EXPECT_EQ(steps, (std::vector<std::string>{"_add_repair_record", "_clear_repair_form", "_update_repair_status",
                                               "_deliver_and_collect_repair", "_delete_repair_record"}));

    steps.clear();
    // Index 2 is "Zeynep Kaya". The list starts at 0, so this is a real change; setting the
    // current index again would send no signal.
    app->combo("repair_filter_combo")->setCurrentIndex(2);
    EXPECT_EQ(steps, std::vector<std::string>{"update_repair_list_display"});

    // A click on any cell selects the whole row, and a click with Ctrl on
    // another row moves the selection instead of adding to it.
    app->resize(1000, 700);
    // Mouse clicks need real cell positions: the window is shown, the page made the current tab
    // and the events processed before any rectangle is asked for.
    app->show();
    app->page_set.services->setCurrentWidget(page);
    QApplication::processEvents();
    steps.clear();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(1, 3)).center());
    // One click in column 3 selects all six cells of row 1.
    EXPECT_EQ(table->selectedItems().size(), 6);
    // One click reaches both handlers, and sorting keeps the test from depending on which runs
    // first.
    std::sort(steps.begin(), steps.end());
    EXPECT_EQ(steps, (std::vector<std::string>{"_repair_record_selected", "_update_repair_button_states"}));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      table->visualItemRect(table->item(0, 1)).center());
    // Fatal, because `front()` on an empty list is undefined.
    ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table->selectionModel()->selectedRows().front().row(), 0);
    // The application keeps the modifiers of the last input event: let go
    // of Ctrl for the tests that follow.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(0, 1)).center());
}

TEST_F(RepairPageTest, TabWalksTheFormTheListAndItsActions) {
    QWidget* page = build();
    const auto w = [&](const char* name) { return app->widget(name); };
    // The expected order of focus: the form with its two buttons, then the filter and the list,
    // then the actions on the selected record.
    const std::vector<QWidget*> chain{w("repair_customer_combo"), w("repair_product_description_entry"),
                                      w("repair_complaint_entry"), w("repair_estimated_fee_entry"),
                                      w("repair_fee_currency_combo"), varnek::test::button_with_text(*page, "add"),
                                      varnek::test::button_with_text(*page, "clear_form"), w("repair_filter_combo"),
                                      w("repair_table"), w("repair_status_combo"), w("repair_change_status_btn"),
                                      w("repair_deliver_collect_btn"), w("repair_delete_btn")};
    // Compares neighbours, so 13 widgets give 12 checks. `i + 1 < size` keeps `chain[i + 1]`
    // inside the vector.
    for (std::size_t i = 0; i + 1 < chain.size(); ++i)
        EXPECT_EQ(varnek::test::next_tab_stop(chain[i], chain), chain[i + 1]) << "after " << i;
}

}  // namespace
}  // namespace varnek::ui
