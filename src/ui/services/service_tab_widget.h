#pragma once
// The page of one service type: a form that records or edits a job of the
// type (customer, description, start date, fee and currency, one input per
// extra field), the type's job list newest first with a person filter, the
// list export, and the row actions (status change, delivery, deletion).
//
// Every read goes to the service manager afresh; the writes report their
// outcome, and a refused or failed write shows "Hata" and leaves the form
// as the user typed it.

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/db/record.h"
#include "ui/services/delivery_payment.h"

namespace varnek::services {
class ServiceManager;
}

namespace varnek::ui {

class ScreenHost;

// The file name a list export proposes: the type's name with path
// separators, characters that file systems reserve and control characters
// replaced by "_", then the suffix.
std::string proposed_list_file_name(const std::string& type_name, const std::string& suffix);

class ServiceTabWidget : public QWidget {
    Q_OBJECT
public:
    ServiceTabWidget(ScreenHost& host, db::Record service_def, services::ServiceManager& manager,
                     QWidget* parent = nullptr);

    // --- form, list and selection --------------------------------------------
    void _init_ui();
    // Refills both person lists; a half-typed customer name stays, the
    // filter returns to its show-all entry without reloading the list.
    void _refresh_customers();
    // Refills the job list of the type (the person filter applied).
    void _load_data();
    void _on_row_selected();
    // Back to a new, empty record.
    void _clear_form();
    void _update_button_states();
    // The job of the first selected row, read afresh; none without one.
    std::optional<db::Record> _get_selected_job();

    // --- actions ----------------------------------------------------------------
    void _save_record();
    void _change_status();
    void _delete_record();
    // Hands the selected job over: a job without a fee after a question,
    // otherwise against the fee taken through the payment dialog.
    void _deliver_and_pay();
    void _export_pdf();
    void _export_excel();

    // The type's extra fields as shown: "Tarih" left out (the form's own date
    // stands for it), each name once.
    const std::vector<std::string>& shown_fields() const { return fields_; }

    // Runs the payment dialog of a delivery; tests replace it.
    PaymentOpener payment_opener = payment::run_payment_dialog;

    ScreenHost& host;
    db::Record service_def;
    services::ServiceManager& manager;
    std::optional<std::string> current_job_id;
    // One input per shown extra field, in the type's order.
    std::vector<std::pair<std::string, QPointer<QWidget>>> dynamic_inputs;

    QPointer<QGroupBox> form_group;
    QPointer<QComboBox> customer_combo;
    QPointer<QLineEdit> desc_edit;
    QPointer<QDateEdit> date_edit;
    QPointer<QDoubleSpinBox> fee_spin;
    QPointer<QComboBox> currency_combo;
    QPointer<QPushButton> add_update_btn;
    QPointer<QPushButton> clear_btn;
    QPointer<QComboBox> filter_combo;
    QPointer<QPushButton> export_pdf_btn;
    QPointer<QPushButton> export_excel_btn;
    QPointer<QTableWidget> table;
    QPointer<QComboBox> status_action_combo;
    QPointer<QPushButton> change_status_btn;
    QPointer<QPushButton> deliver_btn;
    QPointer<QPushButton> delete_btn;

private:
    std::string text(const char* key, const char* fallback) const;
    std::string type_name() const;
    std::string show_all_text() const;
    // The form's values as the job fields they set (without status).
    Map form_values() const;
    void export_list(bool pdf);

    std::vector<std::string> fields_;
};

}  // namespace varnek::ui
