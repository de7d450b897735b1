// The typed pages behind the host: names answer the page members, a name
// or a refresh step nobody provides is logged once, and a store by name
// keeps the member's type.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <memory>

#include "core/errors.h"
#include "support/log_capture.h"
#include "ui/host/page_set.h"

namespace varnek::ui {
namespace {

// Builds a real set of pages and drives it in two ways: widgets by name through find and put, and
// refresh steps through provide and run. A known name whose widget or page is absent answers null
// in silence, while an unknown name or an unprovided step leaves one warning, which the tests
// count in the captured log. The pages have no owner but the fixture, so TearDown deletes them,
// and with them the widgets created as their children.
class PageSetTest : public ::testing::Test {
protected:
    void SetUp() override { pages.build(true); }
    void TearDown() override {
        // A test may already have deleted a page, as one does with settings. Its member must then
        // read as null, because deleting null does nothing while a stale pointer would be freed
        // twice.
        for (QWidget* page : std::initializer_list<QWidget*>{pages.dashboard, pages.sale, pages.finance, pages.stock,
                                                             pages.customer, pages.services, pages.tools,
                                                             pages.settings})
            delete page;
    }
    int warnings_containing(const std::string& text) const {
        int n = 0;
        // The comparison adds 0 or 1, so a record with the text at a level other than Warning is
        // not counted.
        for (const LogRecord& r : logs.records())
            n += r.level == LogLevel::Warning && r.message.find(text) != std::string::npos;
        return n;
    }

    PageSet pages;
    test::LogCapture logs;
};

TEST_F(PageSetTest, NamesAnswerTheTypedMembersOfTheirPage) {
    auto* combo = new QComboBox(pages.customer);
    pages.customer->acc_search_combo = combo;
    auto* table = new QTableWidget(pages.finance);
    pages.finance->cash_transaction_table = table;
    auto* display = new QLineEdit(pages.tools);
    pages.tools->calc_display = display;

    // Two names may lead to one page: contacts_tab_widget and customers_tab_widget both answer the
    // customer page. For person_table declares() is true although find() gives null, so the two
    // calls answer different questions.
    const std::pair<const char*, QWidget*> cases[] = {
        {"acc_search_combo", combo},
        {"cash_transaction_table", table},
        {"calc_display", display},
        {"person_table", nullptr},  // declared, not built
        {"contacts_tab_widget", pages.customer},
        {"customers_tab_widget", pages.customer},
        {"finance_tab_widget", pages.finance},
        {"cash_tab_widget", pages.finance},
        {"stocks_tab_widget", pages.stock},
        {"shopping_tab_widget", pages.sale},
        {"trading_tab_widget", pages.sale},
        {"services_tab_widget", pages.services},
        {"repair_tab_widget", pages.services},
        {"tools_tab_widget", pages.tools},
        {"settings_category_widget", pages.settings},
        {"dashboard_tab_widget", pages.dashboard},
    };
    for (const auto& [name, want] : cases) {
        EXPECT_TRUE(PageSet::declares(name)) << name;
        EXPECT_EQ(pages.find(name), want) << name;
    }
    EXPECT_EQ(logs.records().size(), 0u);  // every name is known

    // Qt takes a destroyed child out of its parent, so deleting the customer page in TearDown does
    // not free the combo again.
    delete combo;  // a destroyed widget reads as not built
    EXPECT_EQ(pages.find("acc_search_combo"), nullptr);
}

TEST_F(PageSetTest, ANamedWidgetOfAPageNotBuiltIsNone) {
    delete pages.settings;  // a user who is no admin has no settings page
    // The name is still a known one, so its missing page gives null without the warning a misspelt
    // name would leave.
    EXPECT_EQ(pages.find("emp_list"), nullptr);
    EXPECT_EQ(pages.find("settings_category_widget"), nullptr);
    auto label = std::make_unique<QLabel>();  // refused, so still ours
    EXPECT_FALSE(pages.put("emp_list", label.get()));
    EXPECT_EQ(logs.records().size(), 0u);
}

TEST_F(PageSetTest, AMisspeltNameIsLoggedOnceAndAnswersNone) {
    // Three finds and three puts make six misses but one warning, so both calls share the record
    // of names already reported.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pages.find("acc_serach_combo"), nullptr);
        EXPECT_FALSE(pages.put("acc_serach_combo", nullptr));
    }
    EXPECT_FALSE(PageSet::declares("acc_serach_combo"));
    EXPECT_EQ(warnings_containing("acc_serach_combo"), 1);
    EXPECT_TRUE(logs.any_contains("No page provides the widget acc_serach_combo"));
    // A second unknown name gets its own warning: what is remembered is the name, not merely that
    // something was reported.
    pages.find("another_missing_widget");
    EXPECT_EQ(warnings_containing("another_missing_widget"), 1);
}

TEST_F(PageSetTest, StoringByNameKeepsTheMembersType) {
    auto combo = std::make_unique<QComboBox>();
    EXPECT_TRUE(pages.put("acc_search_combo", combo.get()));
    EXPECT_EQ(pages.customer->acc_search_combo, combo.get());

    QLabel label;
    // A refused store must leave the member as it was, so the combo box is still there afterwards.
    EXPECT_FALSE(pages.put("acc_search_combo", &label));  // a label is no combo box
    EXPECT_EQ(pages.customer->acc_search_combo, combo.get());
    EXPECT_FALSE(pages.put("stocks_tab_widget", &label));  // a page's own name
    EXPECT_EQ(pages.find("stocks_tab_widget"), pages.stock);

    // Null fits a member of any widget type, so this clears it and succeeds, unlike the null
    // stored under a misspelt name above.
    EXPECT_TRUE(pages.put("acc_search_combo", nullptr));
    EXPECT_EQ(pages.customer->acc_search_combo, nullptr);
    EXPECT_EQ(held(pages.customer, &CustomerPage::acc_search_combo), nullptr);
}

TEST_F(PageSetTest, StepsRunWhenProvidedAndAreLoggedOnceWhenNot) {
    std::vector<std::string> ran;
    // The handler gets the argument list given to run, so "Scrap" arrives as args.at(0).
    pages.provide(Step::update_generic_stock_list, [&](const List& args) { ran.push_back(args.at(0).to_text()); });
    EXPECT_TRUE(pages.provides(Step::update_generic_stock_list));
    pages.run(Step::update_generic_stock_list, {"Scrap"});
    EXPECT_EQ(ran, std::vector<std::string>{"Scrap"});

    EXPECT_FALSE(pages.provides(Step::update_repair_list_display));
    for (int i = 0; i < 3; ++i) pages.run(Step::update_repair_list_display);
    EXPECT_EQ(warnings_containing("update_repair_list_display"), 1);
    EXPECT_TRUE(logs.any_contains("No page provides the refresh step update_repair_list_display"));

    // The step was reported as missing just before. Providing it now must still take effect, and
    // the handler's exception must reach the caller of run.
    pages.provide(Step::update_repair_list_display, [](const List&) { throw DatabaseError("down"); });
    EXPECT_THROW(pages.run(Step::update_repair_list_display), DatabaseError);  // errors pass on
}

TEST(UiStepsTest, EveryStepNameReadsBack) {
    // The array is generated from the step list itself, so a step added there is checked here
    // without touching this test.
    const Step steps[] = {
#define VARNEK_UI_STEP_LIST(id, text) Step::id,
        VARNEK_UI_STEPS(VARNEK_UI_STEP_LIST)
#undef VARNEK_UI_STEP_LIST
    };
    for (const Step s : steps) {
        ASSERT_TRUE(step_named(step_name(s)).has_value()) << step_name(s);
        EXPECT_EQ(*step_named(step_name(s)), s) << step_name(s);
    }
    // A step's text can differ from its enumerator, here by a dot after crm_manager. Lookups by
    // name need the text.
    EXPECT_STREQ(step_name(Step::crm_update_person_comboboxes), "crm_manager.update_person_comboboxes");
    EXPECT_FALSE(step_named("update_repair_list_dispaly").has_value());
}

}  // namespace
}  // namespace varnek::ui
