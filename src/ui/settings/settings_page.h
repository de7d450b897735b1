#pragma once
// The settings category (admins only): staff, definitions and the data transfer page.
// It holds its widgets as typed members; its field table answers the names
// the screens look them up with. Members stay empty until the screen that
// builds them is there.

#include <QComboBox>
#include <QTableWidget>
#include <QTabWidget>
#include <QWidget>
#include <QPointer>

#include "ui/host/page_fields.h"

namespace varnek::ui {

class SettingsPage : public QTabWidget {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);

    static const PageFields<SettingsPage>& fields();

    QPointer<QWidget> emp_list;
    QPointer<QComboBox> transfer_target_profile_combo;
    QPointer<QComboBox> transfer_customer_select_combo;
    // The Taxes tab: the definitions and the ledger. The tax profile list
    // is never built; the tax profile operations read it all the same.
    QPointer<QTableWidget> tax_definitions_table;
    QPointer<QTableWidget> tax_ledger_table;
    QPointer<QTableWidget> tax_profiles_table;
};

}  // namespace varnek::ui
