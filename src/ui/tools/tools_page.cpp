/*
 * Gives the widgets of the tools category their attribute names, so that code holding only a name
 * can reach the matching member of a ToolsPage. The page builders fill those members on the page
 * object, while the table here records just which name belongs to which member.
 */
#include "ui/tools/tools_page.h"

namespace varnek::ui {

// Starts without tabs; the pages are made by the InterfaceBuilder functions and added from
// outside.
ToolsPage::ToolsPage(QWidget* parent) : QTabWidget(parent) {}

// Built on the first call and shared by all ToolsPage objects, which works because it holds
// pointers to members and not widgets. self() enters the page itself, under the name that the
// search's menu entries use for it. A name is plain text that the compiler cannot check against
// its member, so renaming a member means changing both.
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
        .member("result_label", &ToolsPage::result_label)
        .member("report_type_combo", &ToolsPage::report_type_combo)
        .member("report_depot_combo", &ToolsPage::report_depot_combo)
        .member("report_date_filter_widget", &ToolsPage::report_date_filter_widget)
        .member("report_start_date_entry", &ToolsPage::report_start_date_entry)
        .member("report_end_date_entry", &ToolsPage::report_end_date_entry)
        .member("report_results_group", &ToolsPage::report_results_group)
        .member("report_summary_widget", &ToolsPage::report_summary_widget)
        .member("card1", &ToolsPage::card1)
        .member("card2", &ToolsPage::card2)
        .member("card3", &ToolsPage::card3)
        .member("report_transactions_table", &ToolsPage::report_transactions_table)
        .member("zakat_start_date", &ToolsPage::zakat_start_date)
        .member("lbl_zakat_assets", &ToolsPage::lbl_zakat_assets)
        .member("lbl_zakat_debts", &ToolsPage::lbl_zakat_debts)
        .member("lbl_zakat_net", &ToolsPage::lbl_zakat_net)
        .member("lbl_zakat_result", &ToolsPage::lbl_zakat_result)
        .member("zakat_table", &ToolsPage::zakat_table)
        .member("guest_debt_spin", &ToolsPage::guest_debt_spin)
        .member("guest_debt_currency", &ToolsPage::guest_debt_currency)
        .member("guest_result_label", &ToolsPage::guest_result_label);
    return table;
}

}  // namespace varnek::ui
