#pragma once
// The shopping category: the counter-sale and purchase pages of each stock kind.
// It holds its widgets as typed members; its field table answers the names
// the screens look them up with. Members stay empty until the screen that
// builds them is there.

#include <QTabWidget>
#include <QPointer>
#include <map>
#include <string>

#include "ui/host/screen_host.h"
#include "ui/host/page_fields.h"
#include "ui/sales/counter_page.h"

namespace varnek::ui {

class SalePage : public QTabWidget {
    Q_OBJECT
public:
    explicit SalePage(QWidget* parent = nullptr);

    static const PageFields<SalePage>& fields();

    // The counter-sale pages per stock kind and direction, as they are
    // built (a page built again replaces the earlier one).
    std::map<std::string, std::map<std::string, QPointer<CounterPage>>> counter_pages;
    // The same pages' widgets by their map names (kind → direction →
    // name), for the screens that walk every page's widgets.
    StockWidgets stock_widgets;

    void register_counter_page(CounterPage* page);
    // The page of that kind and direction, or nullptr when it was not built
    // (or is gone).
    CounterPage* counter_page(const std::string& stock_type, const std::string& transaction_type) const;
};

}  // namespace varnek::ui
