#pragma once
// The shop zakat page's calculation: the nisab start date saved, the
// report of the zakat calculator laid out in four cards, the detail table
// and a closing box. Every text the page writes is a fixed Turkish text.

#include "ui/host/screen_host.h"

namespace varnek::zakat {
class ZakatCalculator;
}

namespace varnek::ui {

class PageSet;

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

private:
    // The start date as "dd.MM.yyyy", stored as the profile's setting.
    void save_date();

    ScreenHost& host_;
    zakat::ZakatCalculator& calculator_;
};

}  // namespace varnek::ui
