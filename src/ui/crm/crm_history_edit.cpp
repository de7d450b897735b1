// The history view's line actions: correcting and deleting the selected
// line with its main record, and the account statement of what the view
// shows, to a PDF or spreadsheet file.

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QTableWidget>

#include "modules/crm/crm_log.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/crm/history_edit.h"
#include "modules/reports/report_generator.h"
#include "ui/crm/crm_manager.h"
#include "ui/crm/crm_text.h"
#include "ui/crm/edit_history_event_dialog.h"
#include "ui/host/delete_rule.h"
#include "ui/prompter.h"
#include "ui/reports/table_contents.h"
#include "ui/save_dialog.h"
#include "ui/services/service_tab_widget.h"

namespace varnek::crm {
namespace {

// The line of the first selected row of the history table, by the id its
// first cell carries; none without a selection, a cell or an id.
std::optional<std::string> selected_line_id(ui::Shell& shell) {
    auto* table = shell.widget_as<QTableWidget>("acc_tab_history_table");
    if (!table) return std::nullopt;
    const auto selected = table->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    const QTableWidgetItem* first = table->item(selected.front()->row(), 0);
    if (!first) return std::nullopt;
    // A cell without this data gives an empty string rather than none, so callers have to handle
    // an empty id as well as a missing one.
    return first->data(Qt::UserRole).toString().toStdString();
}

}  // namespace

// Reads the line again by its id, so the dialog starts from the stored record and not from the
// formatted table cells. No selection, an empty id, an unknown line or a cancelled dialog ends
// quietly.
void CRMManager::_acc_tab_edit_record() {
    const auto id = selected_line_id(main_app);
    if (!id || id->empty()) return;
    const auto line = customer_history_manager.find_by_id(*id);
    if (!line) return;
    ui::EditHistoryEventDialog dialog(*line, main_app.lang(), main_app.window());
    if (ui::app_prompter().run_dialog(dialog) != QDialog::Accepted) return;
    const HistoryLineEdit edit = dialog.get_data();
    const Map& user = main_app.current_user();
    // The account id arrives without its kind, so the right to use it under either kind is enough.
    // The function holds `user` by reference and must not be kept beyond this call.
    const AccountScope scope = [&user](const std::string& account_id) {
        return ui::user_may_use_account(user, "cash", account_id) || ui::user_may_use_account(user, "card", account_id);
    };
    try {
        // Thrown inside the try so that it is shown like any other failed update, and before
        // edit_history_line so that no record is touched.
        if (main_app.is_boss_mode()) throw PermissionError("Tüm şubeler görünümünde kayıt değiştirilemez.");
        edit_history_line(host.services.data_manager, customer_history_manager, *line, edit, scope);
        main_app._show_status_message("Kayıt başarıyla güncellendi.");
        _update_new_accounts_tab_view();
    } catch (const std::exception& e) {
        crm_logger().error(std::string("Düzenleme hatası: ") + e.what());
        main_app.show_critical("Hata", std::string("Güncelleme yapılamadı: ") + e.what());
    }
}

// The order is selection, permission, lookup, confirmation, deletion, refresh. Each step can end
// the method, and nothing is changed before the user has confirmed.
void CRMManager::_acc_tab_delete_record() {
    const auto id = selected_line_id(main_app);
    if (!id) return;
    if (!ui::may_delete_records(main_app, main_app.window())) return;
    // An empty id skips the lookup and counts as not found, so the user gets the status message;
    // with no row selected the method has already ended silently.
    const auto line = id->empty() ? std::nullopt : customer_history_manager.find_by_id(*id);
    if (!line) {
        main_app._show_status_message("Kayıt veritabanında bulunamadı.");
        return;
    }
    // The question names the line by its description and warns that related main records go with
    // it, because the deletion reaches beyond the history line.
    const std::string question = "'" + line->text("description") +
                                 "' işlemini silmek istiyor musunuz?\n\nBU İŞLEM İLİŞKİLİ ANA KAYITLARI DA SİLECEKTİR!";
    if (!main_app._show_confirm_dialog("Silme Onayı", question)) return;
    // Deleting and refreshing have separate try blocks. A failure here returns, so the second
    // block runs only once the deletion has succeeded, and an error while redrawing is not
    // reported as a deletion that was rolled back.
    try {
        if (main_app.is_boss_mode()) throw PermissionError("Tüm şubeler görünümünde kayıt silinemez.");
        delete_history_line(host.services.data_manager, customer_history_manager, *line);
    } catch (const std::exception& e) {
        crm_logger().error(std::string("Silme işlemi başarısız: ") + e.what());
        main_app.show_critical("Hata", std::string("Silme işlemi veritabanı hatası nedeniyle geri alındı:\n") + e.what());
        return;
    }
    try {
        main_app._show_status_message("Kayıt ve ilişkili veriler başarıyla silindi.");
        _update_new_accounts_tab_view();
        main_app.refresh_current_account_table();
        main_app.refresh_cash_table();
        main_app.refresh_account_balances();
        main_app.refresh_dashboard_cards();
    } catch (const std::exception& e) {
        // The deletion has committed; only the screens are behind.
        crm_logger().error(std::string("Silme sonrası yenileme hatası: ") + e.what());
        main_app.show_critical("Hata", std::string("Kayıt silindi, ekran yenilenemedi: ") + e.what());
    }
}

void CRMManager::_acc_tab_print_pdf() { print_history(true); }
void CRMManager::_acc_tab_print_excel() { print_history(false); }

// Exports what the view shows and computes no balances of its own: rows and headers come from the
// table, totals from the two labels, the period from the date fields. `pdf` selects the writer,
// the file ending and the message texts; the rest is shared.
void CRMManager::print_history(bool pdf) {
    auto* combo = main_app.widget_as<QComboBox>("acc_tab_person_combo");
    const std::string person = combo ? trimmed(combo->currentText().toStdString()) : std::string();
    if (person.empty()) {
        main_app.show_warning("Uyarı", "Lütfen bir kişi seçin.");
        return;
    }
    try {
        // Throws when a widget is missing, so a null pointer from the casts below can only mean a
        // widget of another kind. Both cases end in the handler at the end of the method.
        const auto widget = [this](const char* name) -> QWidget& {
            QWidget* w = main_app.widget(name);
            if (!w) throw VarnekError(std::string("'") + name + "' bulunamadı");
            return *w;
        };
        auto* table = qobject_cast<QTableWidget*>(&widget("acc_tab_history_table"));
        auto* owes = qobject_cast<QLabel*>(&widget("acc_tab_borclu_label"));
        auto* owed = qobject_cast<QLabel*>(&widget("acc_tab_alacakli_label"));
        auto* start = qobject_cast<QDateEdit*>(&widget("acc_tab_start_date"));
        auto* end = qobject_cast<QDateEdit*>(&widget("acc_tab_end_date"));
        // Tested together before anything is read, so the export never starts with only some of
        // its sources.
        if (!table || !owes || !owed || !start || !end) throw VarnekError("history view widgets of the wrong kind");
        // The headers are the table's own, so every cell stands under its
        // title whatever the columns are.
        const ui::TableContents shown = ui::table_contents(*table);
        // The balances are taken as label text, exactly as displayed, so the view has to be up to
        // date before the export. The period joins the two dates with " - ".
        const Map summary{{"Müşteri", person},
                          {"Borçlu", owes->text().toStdString()},
                          {"Alacaklı", owed->text().toStdString()},
                          {"Tarih Aralığı", (start->date().toString("dd.MM.yyyy") + " - " +
                                             end->date().toString("dd.MM.yyyy"))
                                                .toStdString()}};
        // The proposed name carries the person and the current day as eight digits, so person "X"
        // gives "cari_ekstre_X_" followed by the day. Exports of one person on different days
        // therefore get different proposals.
        const std::string stem = "cari_ekstre_" + person + "_" + QDate::currentDate().toString("yyyyMMdd").toStdString();
        const std::string path = ui::app_save_dialog().get_save_file_name(
            main_app.window(), pdf ? "PDF Kaydet" : "Excel Kaydet",
            ui::proposed_list_file_name(stem, pdf ? ".pdf" : ".xlsx"),
            pdf ? "PDF Files (*.pdf)" : "Excel Files (*.xlsx)");
        // An empty path means that the save dialog was cancelled; that is no error, so nothing is
        // shown.
        if (path.empty()) return;
        // The window may have no writer of the wanted kind. The test below turns that into a shown
        // error instead of a null dereference.
        reports::ReportGenerator* writer = pdf ? main_app.pdf_report_writer() : main_app.excel_report_writer();
        if (!writer) throw VarnekError("rapor yazıcısı yok");
        writer->generate_report("CARİ EKSTRE - " + person, shown.headers, shown.rows, summary, path);
    } catch (const std::exception& e) {
        crm_logger().error(std::string(pdf ? "PDF oluşturma hatası: " : "Excel oluşturma hatası: ") + e.what());
        main_app.show_critical("Hata", std::string(pdf ? "PDF oluşturulamadı: " : "Excel oluşturulamadı: ") + e.what());
    }
}

}  // namespace varnek::crm
