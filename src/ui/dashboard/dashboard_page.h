#pragma once
// The dashboard: the first main page. Its cards, calendar and clock come with the dashboard screens.
// It holds its widgets as typed members; its field table answers the names
// the screens look them up with. Members stay empty until the screen that
// builds them is there.

#include <QWidget>
#include <QPointer>

#include "ui/host/page_fields.h"

namespace varnek::ui {

class DashboardPage : public QWidget {
    Q_OBJECT
public:
    explicit DashboardPage(QWidget* parent = nullptr);

    static const PageFields<DashboardPage>& fields();

};

}  // namespace varnek::ui
