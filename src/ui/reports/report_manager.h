#pragma once
// The controller of the report page of the tools category: the date
// presets, the filters each report type shows, the run of the chosen
// report into the page's table and summary cards, and the export of what
// the page shows. The reports themselves are computed by the report views
// of the reports module from the records read here.

#include <QFrame>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "core/datetime.h"
#include "modules/reports/report_views.h"
#include "ui/host/screen_host.h"

namespace varnek::sales {
class SaleManager;
}
namespace varnek::tax {
class TaxApplicationManager;
}

namespace varnek::ui {

class PageSet;
class ToolsPage;

// The managers the reports read besides the host's.
struct ReportSources {
    sales::SaleManager& sale_manager;
    tax::TaxApplicationManager& tax_application_manager;
};

// A summary card: a framed panel with the title label "cardTitle" ("-")
// over the value label "cardValue" ("0.00") in `value_colour`.
QFrame* make_summary_card(const std::string& value_colour);

class ReportManager {
public:
    ReportManager(ScreenHost& host, ReportSources sources);

    // The page's handlers under their step names.
    void register_steps(PageSet& pages);

    // ---- date presets (each ends with a refresh) -----------------------------
    void _report_today();
    void _report_yesterday();
    void _report_this_week();
    void _report_this_month();
    void _report_this_year();
    // Both counted back in days from today.
    void _set_report_date_range(int start_delta_days, int end_delta_days);

    // ---- page handlers -----------------------------------------------------------
    void _report_type_changed();
    void _filter_report();

    // ---- what the reports and the export share -------------------------------
    // The first and the last chosen day at 00:00:00, or none and none when
    // the date edits cannot be read.
    std::pair<std::optional<DateTime>, std::optional<DateTime>> _get_report_date_range();
    void _hide_cards();
    // Fills the card and shows it; an empty colour keeps the value's colour.
    void _update_card(QFrame* card, const std::string& title, const std::string& value,
                      const std::string& color = "");

    // ---- the reports ---------------------------------------------------------------
    void _generate_profit_loss_report();
    void _generate_cash_flow_report();
    void _generate_tax_report();
    void _generate_stock_report(const std::string& stock_type);
    void _generate_depot_summary_report();
    void _generate_customer_statement_report();
    void _generate_service_report();

    // ---- export ----------------------------------------------------------------------
    void _export_report(const std::string& export_type);

    ScreenHost& host;
    Shell& main_app;
    cash::CurrencyManager& currency_manager;
    // Today's date (tests set the day).
    std::function<Date()> today = [] { return Date::today(); };
    // The title of an account line in the statement; none: its event type.
    reports::EventTypeTitle display_event_type;
    // The stock report hands the event loop a turn every so many rows.
    static constexpr int ROWS_PER_TURN = 20;

private:
    ToolsPage* page() const;
    reports::MoneyFormat money() const;
    // Clears the table and writes the view's headers and rows; the stock
    // report lets the event loop run every ROWS_PER_TURN rows.
    void write_table(const reports::ReportView& view, bool yield_turns = false);
    void write_cards(const reports::ReportView& view);
    void show(const reports::ReportView& view, bool yield_turns = false);
    // The show-all entry and the accessible depots, the former choice kept.
    void rebuild_depot_list();
    // The transactions of the accounts the user may use, cash then card.
    std::vector<db::Record> accessible_transactions(const Date& start, const Date& end);

    ReportSources sources_;
    // A stock report is filling its table (with turns of the event loop);
    // a refresh asked for meanwhile runs once after it.
    bool filling_ = false;
    bool refresh_again_ = false;
};

}  // namespace varnek::ui
