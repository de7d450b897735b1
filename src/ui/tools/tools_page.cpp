#include "ui/tools/tools_page.h"

namespace varnek::ui {

ToolsPage::ToolsPage(QWidget* parent) : QTabWidget(parent) {}

const PageFields<ToolsPage>& ToolsPage::fields() {
    static const PageFields<ToolsPage> table = PageFields<ToolsPage>()
        .self("tools_tab_widget")
        .member("search_input", &ToolsPage::search_input)
        .member("calc_display", &ToolsPage::calc_display)
        .member("amount_entry", &ToolsPage::amount_entry)
        .member("search_results_table", &ToolsPage::search_results_table)
        .member("calendar", &ToolsPage::calendar)
        .member("notes_text", &ToolsPage::notes_text)
        .member("agenda_reminder_checkbox", &ToolsPage::agenda_reminder_checkbox)
        .member("font_combo", &ToolsPage::font_combo)
        .member("font_size_combo", &ToolsPage::font_size_combo)
        .member("from_currency_combo", &ToolsPage::from_currency_combo)
        .member("to_currency_combo", &ToolsPage::to_currency_combo)
        .member("report_customer_combo", &ToolsPage::report_customer_combo)
        .member("bold_btn", &ToolsPage::bold_btn)
        .member("result_label", &ToolsPage::result_label);
    return table;
}

}  // namespace varnek::ui
