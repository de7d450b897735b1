// The actions of a service-type page that change jobs (recording, status
// changes, deletion) and the export of its job list.

#include <algorithm>
#include <cctype>

#include "core/config/app_config.h"
#include "core/datetime.h"
#include "core/db/records.h"
#include "core/text.h"
#include "modules/reports/report_generator.h"
#include "modules/services/service_manager.h"
#include "ui/host/delete_rule.h"
#include "ui/host/screen_host.h"
#include "ui/prompter.h"
#include "ui/reports/table_contents.h"
#include "ui/save_dialog.h"
#include "ui/services/service_tab_widget.h"

namespace varnek::ui {
namespace {

// Must describe the same text form as today_text() below: start dates written here are parsed back
// with "%d.%m.%Y" when the job list is sorted.
constexpr const char* kFormDateFormat = "dd.MM.yyyy";

std::string today_text() { return Date::today().format("%d.%m.%Y"); }

// Runs one write of the manager. An error it raises (the all-branches
// refusal, a database error) is shown as "Hata" with its text and gives
// none; otherwise the write's own answer.
template <typename F>
std::optional<bool> attempt(QWidget* parent, F&& write) {
    // The optional keeps two failures apart: empty means an exception was raised and already
    // shown, false means the write itself answered no and the caller still has to report it.
    try {
        return write();
    } catch (const std::exception& e) {
        app_prompter().critical(parent, "Hata", e.what());
        return std::nullopt;
    }
}

// True when the write went through; a false answer shows "Hata" with
// `refused`.
bool written(QWidget* parent, const std::optional<bool>& outcome, const char* refused) {
    // attempt() has already shown the error for an empty outcome, so a message here would report
    // the same failure twice.
    if (!outcome) return false;
    if (!*outcome) app_prompter().critical(parent, "Hata", refused);
    return *outcome;
}

}  // namespace

std::string proposed_list_file_name(const std::string& type_name, const std::string& suffix) {
    std::string name = type_name;
    for (char& c : name) {
        // Where char is signed, the bytes of a non-ASCII UTF-8 letter are negative and would pass
        // the "below 0x20" test; as unsigned values they are 0x80 or more, so Turkish letters stay
        // intact. "TV/Audio" with "_Listesi.pdf" gives "TV_Audio_Listesi.pdf".
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || std::string_view("/\\<>:\"|?*").find(c) != std::string_view::npos) c = '_';
    }
    return name + suffix;
}

// Collects the form for both adding and updating. The type's extra fields go into a nested map
// under "dynamic_data", keyed by field name, while the fixed fields sit at the top level.
Map ServiceTabWidget::form_values() const {
    Map custom;
    for (const auto& [name, input] : dynamic_inputs) {
        // The widget's class decides how it is read: date inputs give dd.MM.yyyy text, line inputs
        // their stripped text. An input that no longer exists matches neither cast and is left
        // out.
        if (auto* date = qobject_cast<QDateEdit*>(input.data()))
            custom.set(name, date->date().toString(kFormDateFormat).toStdString());
        else if (auto* line = qobject_cast<QLineEdit*>(input.data()))
            custom.set(name, text::strip(line->text().toStdString()));
    }
    return Map{{"customer_name", text::strip(customer_combo->currentText().toStdString())},
               {"description", text::strip(desc_edit->text().toStdString())},
               {"fee", fee_spin->value()},
               {"currency", currency_combo->currentText().toStdString()},
               {"dynamic_data", custom},
               {"start_date", date_edit->date().toString(kFormDateFormat).toStdString()}};
}

// current_job_id decides the mode: set by selecting a row, it makes this an update; empty, it
// makes a new job. Each failure returns before the form is cleared, so the typed values can be
// saved again.
void ServiceTabWidget::_save_record() {
    Map values = form_values();
    if (values.get("customer_name").to_text().empty()) {
        app_prompter().warning(this, "Eksik Bilgi", "Musteri adi zorunludur.");
        return;
    }
    if (current_job_id) {
        // Status, delivery date and type stay as they are.
        const auto outcome = attempt(this, [&] { return manager.update_job(*current_job_id, values); });
        if (!written(this, outcome, "Kayit guncellenemedi.")) return;
        host.shell._show_status_message("Kayit guncellendi.");
    } else {
        const std::vector<std::string> stages = services::text_list(service_def.get("stages"));
        values.set("service_def_id", service_def.text("id"));
        // A new job starts in the first stage of its type, or in the first default stage when the
        // type defines none.
        values.set("status", stages.empty() ? std::string(db::default_service_stages().front()) : stages.front());
        const db::Record job = db::records::ServiceJob().make(values);
        // The lambda supplies its own true, so for an added job success means that nothing was
        // raised.
        const auto outcome = attempt(this, [&] {
            manager.add_job(job);
            return true;
        });
        if (!outcome) return;
        host.shell._show_status_message("Yeni kayit eklendi.");
    }
    // Clearing also drops current_job_id, so the next save adds a job instead of updating this one
    // again.
    _clear_form();
    _load_data();
}

// Works on the selected row, not on the job open in the form, and writes only the changed fields.
// Choosing the status the job already has ends here without a write.
void ServiceTabWidget::_change_status() {
    const auto job = _get_selected_job();
    if (!job) return;
    const std::string status = status_action_combo->currentText().toStdString();
    if (status == job->text("status")) return;
    Map updates{{"status", status}};
    // Reaching the delivered stage also stamps today as the delivery date, in the same update as
    // the status.
    if (status == services::DELIVERED_STAGE) updates.set("delivery_date", today_text());
    const auto outcome = attempt(this, [&] { return manager.update_job(job->text("id"), updates); });
    if (!written(this, outcome, "Kayit guncellenemedi.")) return;
    _load_data();
    host.shell._show_status_message("Durum guncellendi: " + status);
}

void ServiceTabWidget::_delete_record() {
    const auto job = _get_selected_job();
    if (!job) return;
    // The delete rule is asked before the confirmation, so a user it refuses never gets the
    // question.
    if (!may_delete_records(host.shell, this)) return;
    if (!app_prompter().question(this, "Sil", "Bu kaydi silmek istediginize emin misiniz?")) return;
    const auto outcome = attempt(this, [&] { return manager.delete_job(job->text("id")); });
    if (!written(this, outcome, "Kayit silinemedi.")) return;
    _load_data();
    // The deleted job may be the one open in the form; without this, a later save would try to
    // update a job that is gone.
    _clear_form();
    host.shell._show_status_message("Kayit silindi.");
}

void ServiceTabWidget::_export_pdf() { export_list(true); }

void ServiceTabWidget::_export_excel() { export_list(false); }

void ServiceTabWidget::export_list(bool pdf) {
    const std::string name = type_name();
    const std::string path =
        app_save_dialog().get_save_file_name(this, pdf ? "PDF Olarak Kaydet" : "Excel Olarak Kaydet",
                                             proposed_list_file_name(name, pdf ? "_Listesi.pdf" : "_Listesi.xlsx"),
                                             pdf ? "PDF Files (*.pdf)" : "Excel Files (*.xlsx)");
    if (path.empty()) return;

    // The rows come from the table as displayed, so an active person filter also limits the
    // export, and the total counts just those rows.
    const TableContents shown = table_contents(*table);
    const Map summary{{"Rapor Turu", name + " Hizmet Listesi"},
                      {"Tarih", today_text()},
                      {"Toplam Kayit", std::to_string(shown.rows.size())}};

    reports::ReportGenerator* writer = pdf ? host.shell.pdf_report_writer() : host.shell.excel_report_writer();
    if (!writer) {
        config::logger().warning("No report writer for the service list export (" + name + ").");
        return;
    }
    writer->generate_report(name + " Raporu", shown.headers, shown.rows, summary, path);
}

}  // namespace varnek::ui
