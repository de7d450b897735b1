#pragma once
// The zakat pages' actions. The shop page: the nisab start date saved, the
// report of the zakat calculator laid out in four cards, the detail table
// and a closing box. The customer page: asset rows (money in a currency,
// gold or silver of a purity) added, retyped and removed, and the
// customer's zakat over them after a rate refresh, shown as rich text
// built from numbers and fixed texts only; nothing of it is stored.

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "ui/host/screen_host.h"

namespace varnek::zakat {
class ZakatCalculator;
}

namespace varnek::ui {

class PageSet;
struct GuestAssetRow;

// A purity choice of a gold or silver row: the text shown and the purity
// handed to the calculator.
struct PurityChoice {
    std::string label;
    std::string value;
};

class ZakatActions {
public:
    ZakatActions(ScreenHost& host, zakat::ZakatCalculator& calculator);

    void register_steps(PageSet& pages);

    // Saves the date, then fills the cards and the table from the report.
    // A failing report is shown in a "Hata" box and leaves the previous
    // result on the page (the date is saved by then).
    void _calculate_zakat();
    // Saves the date, calculates and says so in the status bar.
    void _save_zakat_date_and_calc();

    // --- the customer page ---
    // Appends a money row in the display currency; nothing without the
    // page's row layout.
    void _add_guest_asset_row();
    // Refills the row's detail list for its type (currencies, or gold or
    // silver purities) and sets its amount's suffix and decimals.
    void _update_guest_asset_row_ui(GuestAssetRow& row);
    // Removes the row; the last row stays, with its amount set to 0.
    void _remove_guest_asset_row(QWidget* row_widget);
    static std::vector<PurityChoice> _guest_gold_detail_options();
    static std::vector<PurityChoice> _guest_silver_detail_options();
    // Refreshes the rates, values the declared rows and the debt, and shows
    // the result; an error of the calculation is shown in a "Hata" box and
    // leaves the previous result.
    void _calculate_guest_zakat();

    // The theme's text colour the row widgets are drawn in (the window
    // gives its active theme's `text_dark`).
    std::function<std::string()> row_text_colour = [] { return std::string("#111111"); };

private:
    // The start date as "dd.MM.yyyy", stored as the profile's setting.
    void save_date();
    // The page's row of that container, or nullptr.
    GuestAssetRow* guest_row(QWidget* row_widget);

    ScreenHost& host_;
    zakat::ZakatCalculator& calculator_;
};

}  // namespace varnek::ui
