#pragma once
// The services category: repairs and the service-type pages.
// It holds its widgets as typed members; its field table answers the names
// the screens look them up with. Members stay empty until the screen that
// builds them is there.

#include <QComboBox>
#include <QLineEdit>
#include <QTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QWidget>
#include <QPointer>

#include "ui/host/page_fields.h"

namespace varnek::ui {

class ServicesPage : public QTabWidget {
    Q_OBJECT
public:
    explicit ServicesPage(QWidget* parent = nullptr);

    static const PageFields<ServicesPage>& fields();

    QPointer<QTableWidget> repair_table;
    QPointer<QComboBox> repair_filter_combo;
    QPointer<QComboBox> repair_customer_combo;
    QPointer<QWidget> repair_change_status_btn;
    QPointer<QWidget> repair_deliver_collect_btn;
    QPointer<QWidget> repair_delete_btn;
    // The repair form.
    QPointer<QLineEdit> repair_product_description_entry;
    QPointer<QTextEdit> repair_complaint_entry;
    QPointer<QLineEdit> repair_estimated_fee_entry;
    QPointer<QComboBox> repair_fee_currency_combo;
    // Each item carries its status key ("received", "in_repair", ...) as
    // item data.
    QPointer<QComboBox> repair_status_combo;
};

}  // namespace varnek::ui
