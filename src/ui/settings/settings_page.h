#pragma once
// The settings category (admins only): a page holding the ten sub-tabs and,
// under them, the Save button that stays in view whichever sub-tab is
// current. It holds the widgets other code reads as typed members; its
// field table answers the names the screens look them up with. A member
// stays empty (the window "has" no such widget) until the screen that
// builds it is there.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QWidget>

#include "ui/host/page_fields.h"

namespace varnek::ui {

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);

    static const PageFields<SettingsPage>& fields();

    // The frame: the sub-tabs and the Save button under them.
    QPointer<QTabWidget> settings_tabs_widget;
    QPointer<QPushButton> save_settings_btn;
    // Content pages other code switches to.
    QPointer<QWidget> security_settings_tab;
    QPointer<QWidget> user_settings_tab;
    QPointer<QWidget> staff_settings_tab;

    // General: logo, document prefix, appearance and language.
    QPointer<QLabel> logo_preview_label;
    QPointer<QLineEdit> document_prefix_edit;
    QPointer<QComboBox> theme_combo;
    QPointer<QPushButton> edit_theme_btn;
    QPointer<QPushButton> delete_theme_btn;
    QPointer<QComboBox> language_combo;
    QPointer<QComboBox> display_currency_combo;
    QPointer<QComboBox> tab_position_combo;

    // Shop information: what receipts, tags and invoices carry.
    QPointer<QLineEdit> shop_name_edit;
    QPointer<QLineEdit> shop_phone_edit;
    QPointer<QLineEdit> company_name_edit;
    QPointer<QTextEdit> company_address_edit;
    QPointer<QLineEdit> tax_office_edit;
    QPointer<QLineEdit> tax_number_edit;
    QPointer<QLineEdit> company_phone_edit;
    QPointer<QLineEdit> company_email_edit;

    // Security: the open profile's name (rewritten by a rename) and the
    // profile password (the last field of the focus chain).
    QPointer<QLineEdit> profile_name_display;
    QPointer<QLineEdit> password_edit;

    // Personnel: the staff list (also named "staff_list", the name the
    // staff-creation guard reads) and its buttons.
    QPointer<QGroupBox> staff_group;
    QPointer<QListWidget> emp_list;
    QPointer<QPushButton> add_staff_btn;
    QPointer<QPushButton> edit_staff_btn;
    QPointer<QPushButton> del_staff_btn;

    // User: the cloud account this installation is signed in to.
    QPointer<QLineEdit> current_username_display;
    QPointer<QLineEdit> current_email_display;
    QPointer<QLineEdit> current_phone_display;
    QPointer<QPushButton> logout_user_btn;

    // Device management.
    QPointer<QCheckBox> use_barcode_checkbox;
    QPointer<QComboBox> printer_type_combo;
    QPointer<QLineEdit> printer_name_entry;
    QPointer<QPushButton> printer_scan_btn;
    QPointer<QPushButton> pair_new_device_btn;
    QPointer<QListWidget> device_list_widget;
    QPointer<QPushButton> device_refresh_btn;
    QPointer<QPushButton> device_delete_btn;

    // Data transfer: the target and the kind of transfer, the packages, the
    // money moved to the target's account.
    QPointer<QComboBox> transfer_target_profile_combo;
    QPointer<QComboBox> transfer_action_combo;
    QPointer<QCheckBox> transfer_chk_customers;
    QPointer<QCheckBox> transfer_chk_def_product;
    QPointer<QCheckBox> transfer_chk_def_scrap;
    QPointer<QCheckBox> transfer_chk_def_ziynet;
    QPointer<QCheckBox> transfer_chk_single_customer;
    QPointer<QComboBox> transfer_customer_select_combo;
    QPointer<QCheckBox> transfer_chk_stock;
    QPointer<QComboBox> transfer_stock_depot_combo;
    QPointer<QCheckBox> transfer_chk_services;
    QPointer<QGroupBox> transfer_grp_finance;
    QPointer<QComboBox> transfer_finance_source_combo;
    QPointer<QLineEdit> transfer_finance_amount;
    QPointer<QComboBox> transfer_finance_currency;
    QPointer<QComboBox> transfer_finance_target_combo;

    // The Taxes tab: the definitions and the ledger. The tax profile list
    // is never built; the tax profile operations read it all the same.
    QPointer<QTableWidget> tax_definitions_table;
    QPointer<QTableWidget> tax_ledger_table;
    QPointer<QTableWidget> tax_profiles_table;
};

}  // namespace varnek::ui
