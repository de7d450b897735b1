#pragma once
// The dashboard: the first main page. The widget builder lays it out
// (create_dashboard_tab) and draws each snapshot into it
// (render_dashboard_snapshot); the window's clock writes the date label.
// It holds its widgets as typed members; its field table answers the names
// the screens look them up with.

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QWidget>
#include <map>
#include <string>

#include "ui/host/page_fields.h"

namespace varnek::ui {

class DashboardPage : public QWidget {
    Q_OBJECT
public:
    explicit DashboardPage(QWidget* parent = nullptr);

    static const PageFields<DashboardPage>& fields();

    // Empty after the build; the window's clock writes it every second.
    QPointer<QLabel> dashboard_date_label;
    // The shop logo; the logo update replaces its picture.
    QPointer<QLabel> dashboard_logo_label;
    // The plain widget carrying the account-card grid, and the grid.
    QPointer<QWidget> cards_area;
    QPointer<QGridLayout> cards_layout;
    QPointer<QTableWidget> dash_trans_table;
    QPointer<QTableWidget> dash_rates_table;
    // Card id ("cash_<id>", "card_<id>") → the card of the last render.
    std::map<std::string, QPointer<QFrame>> dashboard_widgets;
};

}  // namespace varnek::ui
