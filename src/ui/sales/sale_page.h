#pragma once
// The shopping category: the counter-sale and purchase pages of each stock kind.
// It holds its widgets as typed members; its field table answers the names
// the screens look them up with. Members stay empty until the screen that
// builds them is there.

#include <QTabWidget>
#include <QPointer>

#include "ui/host/screen_host.h"
#include "ui/host/page_fields.h"

namespace varnek::ui {

class SalePage : public QTabWidget {
    Q_OBJECT
public:
    explicit SalePage(QWidget* parent = nullptr);

    static const PageFields<SalePage>& fields();

    // The counter-sale pages' widgets per stock kind and direction, filled
    // as those pages are built.
    StockWidgets stock_widgets;
};

}  // namespace varnek::ui
