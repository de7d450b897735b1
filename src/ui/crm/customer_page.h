#pragma once
// The customer category: the contacts form and list, the account statement and the receivables and
// payables.
// It holds its widgets as typed members; its field table answers the names
// the screens look them up with. Members stay empty until the screen that
// builds them is there.

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QWidget>
#include <QPointer>

#include "ui/host/page_fields.h"

namespace varnek::ui {

class CustomerPage : public QTabWidget {
    Q_OBJECT
public:
    explicit CustomerPage(QWidget* parent = nullptr);

    static const PageFields<CustomerPage>& fields();

    QPointer<QLineEdit> contact_full_name_entry;
    QPointer<QLineEdit> contact_phone_entry;
    QPointer<QLineEdit> contact_search_entry;
    QPointer<QPlainTextEdit> contact_address_text_edit;
    QPointer<QPlainTextEdit> contact_notes_text_edit;
    QPointer<QWidget> update_person_btn;
    QPointer<QWidget> delete_person_btn;
    QPointer<QWidget> accounts_tab_widget;
    QPointer<QWidget> process_receivable_btn;
    QPointer<QWidget> edit_receivable_btn;
    QPointer<QWidget> delete_receivable_btn;
    QPointer<QWidget> process_payable_btn;
    QPointer<QWidget> edit_payable_btn;
    QPointer<QWidget> delete_payable_btn;
    QPointer<QTableWidget> person_table;
    QPointer<QTableWidget> receivables_table;
    QPointer<QTableWidget> payables_table;
    QPointer<QComboBox> acc_search_combo;
    QPointer<QComboBox> acc_tab_person_combo;
    QPointer<QComboBox> quick_acc_person_combo;
    // The account statement tab; its table answers two names.
    QPointer<QCheckBox> affect_cash_checkbox;
    QPointer<QLabel> lbl_ad_soyad;
    QPointer<QLabel> lbl_telefon;
    QPointer<QLabel> lbl_adres;
    QPointer<QLabel> lbl_borclu_val;
    QPointer<QLabel> lbl_alacakli_val;
    QPointer<QTableWidget> excel_table;
    QPointer<QPushButton> acc_excel_edit_btn;
    QPointer<QPushButton> acc_excel_delete_btn;
    // The older history view of one person's account. No tab builds it:
    // only its test widget fills these (its table is the statement's).
    QPointer<QPushButton> acc_tab_filter_btn;
    QPointer<QDateEdit> acc_tab_start_date;
    QPointer<QDateEdit> acc_tab_end_date;
    QPointer<QPushButton> acc_tab_nakit_giris_btn;
    QPointer<QPushButton> acc_tab_nakit_cikis_btn;
    QPointer<QPushButton> acc_tab_urun_giris_btn;
    QPointer<QPushButton> acc_tab_urun_cikis_btn;
    QPointer<QPushButton> acc_tab_print_pdf_btn;
    QPointer<QPushButton> acc_tab_print_excel_btn;
    QPointer<QPushButton> acc_tab_edit_btn;
    QPointer<QPushButton> acc_tab_delete_btn;
    QPointer<QLabel> acc_tab_name_label;
    QPointer<QLabel> acc_tab_phone_label;
    QPointer<QLabel> acc_tab_address_label;
    QPointer<QLabel> acc_tab_borclu_label;
    QPointer<QLabel> acc_tab_alacakli_label;
};

}  // namespace varnek::ui
