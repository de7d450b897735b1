// The tool pages of the tools category: the widgets each keeps under its
// names, that building runs no handler, that every control reaches the
// handler it names, the calculator keys and keyboard, and the zakat page's
// sub-pages, start date and one-year button.

#include <QCompleter>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStringListModel>
#include <QTabWidget>
#include <QTimer>

#include "core/db/records.h"
#include "modules/crm/person_manager.h"
#include "modules/stock/depot_manager.h"
#include "modules/utils/calendar_manager.h"
#include "main_window_fixture.h"
#include "ui/main_window/interface_builder.h"
#include "ui/tools/tools_page.h"

namespace varnek::ui::test {
namespace {

// Two tests share these names: one looks for each in the log after building, the other hands the
// list to record_steps and reads the calls back from steps. A name must therefore be spelled
// exactly as the page asks for it, with the owner in front where there is one.
const std::vector<std::string> HANDLERS = {
    "report_manager._report_type_changed", "report_manager._filter_report", "report_manager._report_today",
    "report_manager._report_this_month",   "report_manager._report_this_year", "report_manager._export_report",
    "_open_barcode_query_dialog",          "_save_calendar_note",           "_delete_calendar_note",
    "_apply_font_family",                  "_apply_font_size",              "_apply_font_color",
    "_apply_bold_style",                   "_update_calendar_markers",      "_calculate_zakat",
    "_calculate_guest_zakat"};

// The window is opened in SetUp for the test profile's default user. A test that needs another
// user or other settings calls make_window again and must then fetch tools anew, because the
// pointer was taken from the earlier window.
class ToolPagesTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        make_window();
        tools = window->page_set.tools;
    }
    QTabWidget* tools_set() { return tools; }
    // Looks a sub-page up by the permission name it carries as its object name, not by its tab
    // text, so the language does not matter. A null result means the user has no such page, which
    // the zakat permission test relies on.
    QWidget* sub_page(const char* perm) {
        for (int i = 0; i < tools->count(); ++i)
            if (tools->widget(i)->objectName() == perm) return tools->widget(i);
        return nullptr;
    }
    // Searches the whole tree below the page and compares the full text with its case, so
    // "Calculate" and "CALCULATE" are two different buttons of the zakat page. A missing text
    // records a failure and gives null, while most callers click the result at once.
    QPushButton* button(QWidget* page, const QString& text) {
        for (QPushButton* b : page->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
    // Brings the calculator forward on both levels, the main tabs and then the tool tabs. The
    // tools category is addressed by its position, 6, so a change in the order of the main tabs
    // has to be followed here.
    void show_calculator() {
        window->tabs->setCurrentIndex(6);
        tools->setCurrentWidget(sub_page("perm_calculator"));
    }
    // The event goes straight to the window and is handled before the call returns, so neither
    // focus nor an event loop is needed. Only the press is sent, without a release; keys that type
    // nothing, such as Return, leave the text empty.
    void press(int key, const QString& text = QString()) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(window.get(), &event);
    }
    ToolsPage* tools = nullptr;
};

TEST_F(ToolPagesTest, PagesHoldTheirWidgetsUnderTheirNamesAndBuildingRunsNoHandler) {
    for (const char* name : {"report_type_combo", "report_customer_combo", "report_depot_combo",
                             "report_date_filter_widget", "report_start_date_entry", "report_end_date_entry",
                             "report_results_group", "report_summary_widget", "card1", "card2", "card3",
                             "report_transactions_table", "calendar", "agenda_reminder_checkbox", "font_combo",
                             "font_size_combo", "bold_btn", "notes_text", "search_input", "search_results_table",
                             "calc_display", "zakat_start_date", "lbl_zakat_assets", "lbl_zakat_debts",
                             "lbl_zakat_net", "lbl_zakat_result", "zakat_table", "guest_debt_spin",
                             "guest_debt_currency", "guest_result_label"})
        EXPECT_NE(window->widget(name), nullptr) << name;
    // A handler run while building would have been logged as missing.
    for (const std::string& h : HANDLERS) EXPECT_FALSE(logs.any_contains("refresh step " + h)) << h;
    // Except the one the customer zakat page asks for: its first asset row.
    EXPECT_FALSE(logs.any_contains("refresh step _add_guest_asset_row"));
    // The row itself shows that the handler ran once during the build; the log line above only
    // shows that it was not missing.
    EXPECT_EQ(tools->guest_asset_rows.size(), 1u);

    EXPECT_EQ(tools->report_type_combo->count(), 13);
    EXPECT_EQ(tools->report_type_combo->currentText(), "--- FINANCIAL REPORTS ---");
    EXPECT_EQ(tools->report_type_combo->itemText(11).toStdString(), "--- DİĞER ---");
    EXPECT_EQ(tools->report_type_combo->itemText(12), "Tax Report");
    // isHidden tells whether the widget itself was hidden. isVisible would be false for everything
    // in a window that is not on the screen and would prove nothing.
    EXPECT_TRUE(tools->report_customer_combo->isHidden());
    EXPECT_TRUE(tools->report_depot_combo->isHidden());
    // The filter opens on the current month so far: from its first day up to and including today.
    const QDate today = QDate::currentDate();
    EXPECT_EQ(tools->report_start_date_entry->date(), QDate(today.year(), today.month(), 1));
    EXPECT_EQ(tools->report_end_date_entry->date(), today);
    EXPECT_EQ(tools->report_end_date_entry->displayFormat(), "dd.MM.yyyy");
    // Each card finds its two labels by object name, and these names repeat from card to card, so
    // the search has to start at the card and not at the page.
    for (QFrame* card : {tools->card1.data(), tools->card2.data(), tools->card3.data()}) {
        EXPECT_EQ(card->findChild<QLabel*>("cardTitle")->text(), "-");
        EXPECT_EQ(card->findChild<QLabel*>("cardValue")->text(), "0.00");
    }
    EXPECT_EQ(tools->report_transactions_table->columnCount(), 0);

    EXPECT_EQ(tools->font_size_combo->currentText(), "12");
    EXPECT_EQ(tools->notes_text->fontPointSize(), 12);
    EXPECT_EQ(tools->calendar->locale().language(), QLocale::Turkish);  // the test profile's language is TR
    EXPECT_EQ(tools->search_results_table->columnCount(), 4);
    // Keys the language file lacks show as the keys themselves.
    EXPECT_EQ(tools->search_input->placeholderText(), "quick_search");
    EXPECT_NE(button(sub_page("perm_search"), "Barkod Sorgula"), nullptr);
}

TEST_F(ToolPagesTest, EveryControlReachesTheHandlerItNames) {
    // Recording has to start before the first control is touched, since steps is compared as a
    // whole at the end.
    record_steps(HANDLERS);
    QWidget* report = sub_page("perm_reports");
    // Index 5 differs from the 0 the chooser opens on; choosing the current entry again would emit
    // no change and leave no step.
    tools->report_type_combo->setCurrentIndex(5);
    // The first name into the empty list becomes current, the second is
    // chosen: two changes.
    tools->report_customer_combo->addItems({"Ali", "Veli"});
    tools->report_customer_combo->setCurrentIndex(1);
    // This list already has a current entry, so adding a depot behind it changes nothing and only
    // the choice of index 1 filters. With the two changes of the customer list that makes three
    // filter steps before "Today".
    tools->report_depot_combo->addItem("Vitrin");
    tools->report_depot_combo->setCurrentIndex(1);
    tools->report_start_date_entry->setDate(QDate(2025, 3, 1));  // takes effect at the next filter
    // The clicks follow the order of the expected steps. The two export buttons share one handler
    // and differ only in its argument, pdf or excel.
    for (const char* text : {"Today", "This Month", "This Year", "filter", "PDF", "Excel"}) button(report, text)->click();

    QWidget* agenda = sub_page("perm_agenda");
    button(agenda, "save")->click();
    button(agenda, "delete")->click();
    // Font, size and calendar page are each set to something other than what they show, because
    // the widgets signal changes only. The size, for instance, goes from 12 to 14.
    tools->font_combo->setCurrentFont(QFont("DejaVu Serif"));
    tools->font_size_combo->setCurrentText("14");
    button(agenda, "color")->click();
    tools->bold_btn->click();
    // The handler receives the year and the month of the page turned to, recorded as (2025,3).
    tools->calendar->setCurrentPage(2025, 3);

    button(sub_page("perm_search"), "Barkod Sorgula")->click();
    QWidget* zakat = sub_page("perm_zakat");
    // These two buttons differ only in case: the first runs the shop's calculation, the second the
    // customer's.
    button(zakat, "Calculate")->click();
    button(zakat, "CALCULATE")->click();

    // Comparing the full list in order also catches a control that fires twice or reaches a second
    // handler, which a search for single names would let pass.
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "report_manager._report_type_changed", "report_manager._filter_report",
                         "report_manager._filter_report", "report_manager._filter_report",
                         "report_manager._report_today",
                         "report_manager._report_this_month", "report_manager._report_this_year",
                         "report_manager._filter_report", "report_manager._export_report(pdf)",
                         "report_manager._export_report(excel)", "_save_calendar_note", "_delete_calendar_note",
                         "_apply_font_family", "_apply_font_size", "_apply_font_color", "_apply_bold_style",
                         "_update_calendar_markers(2025,3)", "_open_barcode_query_dialog", "_calculate_zakat",
                         "_calculate_guest_zakat"}));
}

TEST_F(ToolPagesTest, ReportSelectorsListThePersonsAndTheDepotsTheUserMayUse) {
    // The records are written through the first window's services; the window made below then
    // fills its selectors from them while it is built.
    auto& s = window->services();
    for (const char* name : {"Ayşe Yılmaz", "Mehmet Yıldız", "Zeynep Kaya"})
        s.person_manager.add_item(db::records::Person().make({{"full_name", name}}));
    for (const char* depot : {"Vitrin", "Kasa Arkası"}) s.depot_manager.add_item(db::records::Depot().make({{"name", depot}}));
    const std::string vitrin = s.depot_manager.get_id_by_name("Vitrin").value_or("");
    // The employee is allowed one depot by its id, not by its name. The list then holds the entry
    // for all depots and "Vitrin", while "Kasa Arkası" stays out.
    make_window(Map{{"role", "employee"}, {"permissions", List{"perm_reports"}}, {"allowed_depots", List{vitrin}}});
    tools = window->page_set.tools;
    QStringList depots;
    for (int i = 0; i < tools->report_depot_combo->count(); ++i) depots << tools->report_depot_combo->itemText(i);
    EXPECT_EQ(depots, (QStringList{QString::fromUtf8("Tümünü Göster"), "Vitrin"}));

    QCompleter* completer = tools->report_customer_combo->completer();
    ASSERT_NE(completer, nullptr);
    // The completer ignores case and matches anywhere in the name. "KAYA" finds Zeynep Kaya, and
    // "ay" finds two persons: Ayşe at the start of the name and Kaya in the middle of it.
    const std::pair<const char*, int> typed[] = {{"yıl", 2}, {"KAYA", 1}, {"ay", 2}, {"x", 0}};
    for (const auto& [part, matches] : typed) {
        completer->setCompletionPrefix(QString::fromUtf8(part));
        EXPECT_EQ(completer->completionCount(), matches) << part;
    }
}

TEST_F(ToolPagesTest, SearchStartsFromReturnAndTheButtonAlike) {
    window->services().person_manager.add_item(db::records::Person().make({{"full_name", "Ayşe Yılmaz"}}));
    QWidget* search = sub_page("perm_search");
    tools->search_input->setText("a");
    button(search, "search")->click();
    EXPECT_EQ(tools->search_results_table->rowCount(), 0);  // one character lists nothing
    tools->search_input->setText(QString::fromUtf8("ayşe"));
    button(search, "search")->click();
    const int by_button = tools->search_results_table->rowCount();
    EXPECT_GT(by_button, 0);
    // Emptying the table first makes the last check meaningful: the same number of rows can only
    // come from a new search, not from the one the button started.
    tools->search_results_table->setRowCount(0);
    // Calls the signal by its name, so Return is imitated without a key event and without giving
    // the field the focus.
    QMetaObject::invokeMethod(tools->search_input, "returnPressed");
    EXPECT_EQ(tools->search_results_table->rowCount(), by_button);
}

TEST_F(ToolPagesTest, AgendaLoadsTheSelectedDaysNote) {
    // The note is stored under the day written as dd.MM.yyyy and as markup; the check below reads
    // the editor's plain text, where the tags are gone.
    window->services().calendar_manager->save_note("10.03.2025", "<p>Altın siparişi</p>", true);
    tools->calendar->setSelectedDate(QDate(2025, 3, 10));
    EXPECT_TRUE(tools->notes_text->toPlainText().contains(QString::fromUtf8("Altın siparişi")));
    EXPECT_TRUE(tools->agenda_reminder_checkbox->isChecked());
    // A day without a note has to clear both the text and the reminder box, or the note of the
    // 10th would appear to belong to the 11th.
    tools->calendar->setSelectedDate(QDate(2025, 3, 11));
    EXPECT_TRUE(tools->notes_text->toPlainText().isEmpty());
    EXPECT_FALSE(tools->agenda_reminder_checkbox->isChecked());
}

TEST_F(ToolPagesTest, CalculatorKeysAndKeyboardDriveTheDisplay) {
    QWidget* calc = sub_page("perm_calculator");
    auto* grid = calc->findChild<QGridLayout*>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->count(), 20);
    // Gives row, column, row span and column span in that order. So "0" starts row 4 and is two
    // columns wide, and "=" fills all four columns of row 5.
    const auto span_of = [&](const QString& text) {
        QPushButton* b = button(calc, text);
        int r, c, rs, cs;
        grid->getItemPosition(grid->indexOf(b), &r, &c, &rs, &cs);
        return std::vector<int>{r, c, rs, cs};
    };
    EXPECT_EQ(span_of("C"), (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(span_of("0"), (std::vector<int>{4, 0, 1, 2}));
    EXPECT_EQ(span_of("="), (std::vector<int>{5, 0, 1, 4}));
    EXPECT_EQ(button(calc, "C")->objectName(), "dangerButton");
    EXPECT_EQ(button(calc, "=")->objectName(), "primaryButton");
    EXPECT_TRUE(tools->calc_display->isReadOnly());
    EXPECT_EQ(tools->calc_display->objectName(), "calc_display");

    // 12+3 is shown as "15.0": a result keeps one decimal place even when it is whole.
    for (const char* key : {"1", "2", "+", "3", "="}) button(calc, key)->click();
    EXPECT_EQ(tools->calc_display->text(), "15.0");
    button(calc, "C")->click();
    EXPECT_TRUE(tools->calc_display->text().isEmpty());

    // From here on the keys go to the window, which has to have the calculator in front to pass
    // them on to the display.
    show_calculator();
    press(Qt::Key_7, "7");
    // The comma key enters a decimal point, so 7, comma, 5 reads 7.5 and the product with 2 comes
    // to 15.0.
    press(Qt::Key_Comma, ",");
    press(Qt::Key_5, "5");
    press(Qt::Key_Asterisk, "*");
    press(Qt::Key_2, "2");
    EXPECT_EQ(tools->calc_display->text(), "7.5*2");
    press(Qt::Key_Return);
    EXPECT_EQ(tools->calc_display->text(), "15.0");
    press(Qt::Key_Delete);
    // The display holds at most 20 characters: 25 presses leave 20, and Backspace then removes one
    // of them, leaving 19.
    for (int i = 0; i < 25; ++i) button(calc, "9")->click();
    EXPECT_EQ(tools->calc_display->text().size(), 20);
    press(Qt::Key_Backspace);
    EXPECT_EQ(tools->calc_display->text().size(), 19);
}

TEST_F(ToolPagesTest, ZakatSubPagesFollowTheirPermissions) {
    struct Case {
        const char* what;
        std::optional<Map> user;
        bool page;
        QStringList subs;
    } cases[] = {
        {"admin", std::nullopt, true, {"Store Calculation", "Quick Calculate for Customer"}},
        {"shop zakat only", Map{{"role", "employee"}, {"permissions", List{"perm_zakat"}}}, true, {"Store Calculation"}},
        {"customer zakat only", Map{{"role", "employee"}, {"permissions", List{"perm_zakat_guest"}}}, false, {}},
    };
    // The customer sub-page lives inside the zakat page, so its permission alone opens nothing;
    // the page itself depends on perm_zakat.
    for (const Case& c : cases) {
        make_window(c.user);
        tools = window->page_set.tools;
        QWidget* page = sub_page("perm_zakat");
        EXPECT_EQ(page != nullptr, c.page) << c.what;
        QStringList subs;
        // The cast also accepts the null page of the last case and gives null, which leaves the
        // list of sub-pages empty as expected there.
        if (auto* set = qobject_cast<QTabWidget*>(page))
            for (int i = 0; i < set->count(); ++i) subs << set->tabText(i);
        EXPECT_EQ(subs, c.subs) << c.what;
        EXPECT_EQ(window->widget("guest_debt_spin") != nullptr, c.subs.size() == 2) << c.what;
    }
}

TEST_F(ToolPagesTest, ZakatStartDateOpensOnTheStoredDayElseToday) {
    // Only a real day in the form dd.MM.yyyy is taken over. "31.02.2024" has the right form but
    // names no day, so it ends at today just as the empty text and the null value do.
    const std::pair<Value, QDate> cases[] = {{"15.04.2024", QDate(2024, 4, 15)},
                                             {"", QDate::currentDate()},
                                             {Value(), QDate::currentDate()},
                                             // Unreadable: today, not the editor's first day.
                                             {"2024-04-15", QDate::currentDate()},
                                             {"31.02.2024", QDate::currentDate()}};
    for (const auto& [stored, expected] : cases) {
        settings->settings.set("zakat_nisap_date", stored);
        // The stored day is read while the page is built, so each case needs a window of its own.
        make_window();
        EXPECT_EQ(window->page_set.tools->zakat_start_date->date(), expected) << stored.to_text();
        EXPECT_EQ(window->page_set.tools->zakat_start_date->displayFormat(), "dd.MM.yyyy");
    }
}

TEST_F(ToolPagesTest, OneYearButtonSetsTodayLess355DaysAndStoresNothing) {
    settings->settings.set("zakat_nisap_date", "15.04.2024");
    make_window();
    tools = window->page_set.tools;
    QWidget* zakat = sub_page("perm_zakat");
    // Going back 365 days from 1 March 2025 gives 1 March 2024, and ten days fewer give 11 March.
    // From 1 January 2025 the way back crosses 29 February, so 355 days end on 12 January 2024.
    const std::pair<QDate, QDate> cases[] = {{QDate(2025, 3, 1), QDate(2024, 3, 11)},
                                             {QDate(2025, 1, 1), QDate(2024, 1, 12)}};
    for (const auto& [today, expected] : cases) {
        // The builder asks this function for the day at each click, so it can be exchanged after
        // the page is built. The capture makes a copy under the same name, since a structured
        // binding cannot be captured directly in C++17.
        window->ui_builder->today = [today = today] { return today; };
        button(zakat, "1 Year in Nisab")->click();
        EXPECT_EQ(tools->zakat_start_date->date(), expected);
    }
    // Neither click may overwrite the stored date, and the result card still at 0.00 shows that no
    // calculation was started either.
    EXPECT_EQ(settings->get_setting("zakat_nisap_date", "").to_text(), "15.04.2024");
    EXPECT_EQ(tools->lbl_zakat_result->findChild<QLabel*>("cardValue")->text(), "0.00");
}

TEST_F(ToolPagesTest, ZakatFieldsFollowTheDisplayCurrencyAndShowNamesAsText) {
    // The table header follows the display currency in both cases, but the debt field does not
    // take gold: with XAU it falls back to TRY.
    const struct {
        const char* currency;
        const char* debt_currency;
        const char* value_header;
    } cases[] = {{"EUR", "EUR", "Value (EUR)"}, {"XAU", "TRY", "Value (XAU)"}};
    for (const auto& c : cases) {
        settings->settings.set("display_currency", c.currency);
        make_window();
        tools = window->page_set.tools;
        EXPECT_EQ(tools->guest_debt_currency->currentText(), c.debt_currency);
        EXPECT_EQ(tools->zakat_table->horizontalHeaderItem(5)->text(), c.value_header);
        EXPECT_EQ(tools->zakat_table->columnCount(), 6);
    }
    QDoubleSpinBox* debt = tools->guest_debt_spin;
    EXPECT_EQ(debt->maximum(), 999999999.0);
    EXPECT_EQ(debt->minimum(), 0.0);
    EXPECT_EQ(debt->buttonSymbols(), QAbstractSpinBox::NoButtons);
    // A value above the maximum is not refused but cut down to it, so 1e10 becomes 999999999.
    debt->setValue(1e10);
    EXPECT_EQ(debt->value(), 999999999.0);
    EXPECT_TRUE(tools->guest_asset_rows_layout);
    EXPECT_EQ(tools->guest_result_label->text(), "Please enter values and press 'Calculate'.");

    // A stored text composed into markup is escaped.
    settings->settings.set("display_currency", "<i>X</i>");
    make_window();
    bool escaped = false;
    // The label is not found by name, so every label of the page is looked at and one match is
    // enough.
    for (QLabel* l : window->page_set.tools->findChildren<QLabel*>())
        escaped |= l->text().contains("Para Birimi: <b>&lt;i&gt;X&lt;/i&gt;</b>");
    EXPECT_TRUE(escaped);
    // The summary cards take the theme's primary colour.
    const std::string primary = window->all_themes.find("Green Harmony")->colour("primary");
    EXPECT_TRUE(window->page_set.tools->lbl_zakat_assets->findChild<QLabel*>("cardValue")->styleSheet().contains(
        QString::fromStdString("color: " + primary + ";")));
}

}  // namespace
}  // namespace varnek::ui::test
