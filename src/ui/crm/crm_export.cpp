// The statement on screen to a PDF or spreadsheet file: the table's
// headers and cells as shown and the person's phone and balances, handed
// to the window's report writer, which writes the file and tells the
// outcome. Nothing is read from the database.

#include <QComboBox>
#include <algorithm>
#include <QDate>
#include <QDateTime>
#include <QLabel>
#include <QTableWidget>

#include "modules/crm/crm_log.h"
#include "modules/reports/report_generator.h"
#include "ui/crm/crm_manager.h"
#include "ui/crm/crm_text.h"
#include "ui/reports/table_contents.h"
#include "ui/save_dialog.h"
#include "ui/services/service_tab_widget.h"

namespace varnek::crm {
namespace {

// The offered file name: blanks become "_", and so do path separators and
// the characters file systems refuse, so the name stays one file in the
// dialog's folder.
std::string offered_file_name(const std::string& name, const std::string& extension) {
    const std::string stem = "Ekstre_" + name + "_" + QDate::currentDate().toString("yyyyMMdd").toStdString();
    std::string file = ui::proposed_list_file_name(stem, extension);
    std::replace(file.begin(), file.end(), ' ', '_');
    return file;
}

std::string label_text(ui::Shell& shell, const char* name) {
    auto* label = shell.widget_as<QLabel>(name);
    return label ? label->text().toStdString() : std::string();
}

std::string one_line(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += " | ";
        else
            out += c;
    }
    return out;
}

}  // namespace

void CRMManager::_export_account_pdf() { export_account(true); }

void CRMManager::_export_account_excel() { export_account(false); }

void CRMManager::export_account(bool pdf) {
    auto* combo = main_app.widget_as<QComboBox>("acc_search_combo");
    const std::string name = combo ? trimmed(combo->currentText().toStdString()) : std::string();
    if (name.empty()) {
        main_app.show_warning("Uyarı", "Lütfen önce bir kişi seçin.");
        return;
    }
    const std::string path = ui::app_save_dialog().get_save_file_name(
        main_app.window(), pdf ? "PDF Kaydet" : "Excel Kaydet", offered_file_name(name, pdf ? ".pdf" : ".xlsx"),
        pdf ? "PDF Files (*.pdf)" : "Excel Files (*.xlsx)");
    if (path.empty()) return;

    ui::TableContents shown;
    if (auto* table = main_app.widget_as<QTableWidget>("excel_table")) shown = ui::table_contents(*table);
    Map summary{{"Müşteri", name},
                {"Telefon", label_text(main_app, "lbl_telefon")},
                {"Borçlu Bakiye", one_line(label_text(main_app, "lbl_borclu_val"))},
                {"Alacaklı Bakiye", one_line(label_text(main_app, "lbl_alacakli_val"))}};
    if (pdf) summary.set("Oluşturma Tarihi", QDateTime::currentDateTime().toString("dd.MM.yyyy HH:mm").toStdString());

    reports::ReportGenerator* writer = pdf ? main_app.pdf_report_writer() : main_app.excel_report_writer();
    if (!writer) {
        crm_logger().warning("No report writer for the statement export.");
        return;
    }
    writer->generate_report("Müşteri Ekstresi - " + name, shown.headers, shown.rows, summary, path);
}

}  // namespace varnek::crm
