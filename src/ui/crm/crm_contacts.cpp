// The contacts page: the person list, its filter, the form, adding and
// saving a person (with the rename carried through the ledgers) and
// deleting one.

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextEdit>
#include <algorithm>
#include <memory>

#include "core/db/data_manager.h"
#include "core/db/records.h"
#include "modules/crm/crm_log.h"
#include "modules/crm/debt_manager.h"
#include "modules/crm/person_manager.h"
#include "modules/crm/rename_cascade.h"
#include "ui/crm/crm_manager.h"
#include "ui/crm/crm_text.h"
#include "ui/finance/lang_text.h"

namespace varnek::crm {
namespace {

using finance::fill;
using finance::lower;
using finance::tr;

// The limit is inclusive: a name of 150 characters passes and one of 151 is refused. NAME_TOO_LONG
// spells the number out in its own text, so the two must change together.
constexpr int MAX_NAME_CHARS = 150;
constexpr const char* NAME_TOO_LONG = "Ad Soyad çok uzun. Maksimum 150 karakter olmalıdır.";
constexpr const char* RENAME_SOURCE = "CRMManager._add_update_person";
// The reason shown when the table manager reports a person row unchanged
// although its values differ (the row is gone, or the database refused).
constexpr const char* ROW_NOT_SAVED = "Kayıt veritabanına yazılamadı.";

// QPlainTextEdit and QTextEdit are unrelated classes in Qt, so each needs its own cast.
// qobject_cast yields null for a null pointer too, which makes a missing widget read as empty text
// instead of crashing.
std::string plain_text_of(QWidget* w) {
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText().toStdString();
    if (auto* t = qobject_cast<QTextEdit*>(w)) return t->toPlainText().toStdString();
    if (auto* l = qobject_cast<QLineEdit*>(w)) return l->text().toStdString();
    return "";
}

// Counterpart of plain_text_of: a null widget or one of another class is silently left alone, so
// callers need not check what main_app.widget() gave them.
void set_plain_text(QWidget* w, const std::string& s) {
    const QString text = QString::fromStdString(s);
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setPlainText(text);
    else if (auto* t = qobject_cast<QTextEdit*>(w)) t->setPlainText(text);
    else if (auto* l = qobject_cast<QLineEdit*>(w)) l->setText(text);
}

// Without a line break find() returns npos and substr keeps the whole string; "A\nB" gives "A".
std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

// The item has no owner until the caller passes it to setItem, after which the table deletes it.
QTableWidgetItem* text_item(const std::string& s) { return new QTableWidgetItem(QString::fromStdString(s)); }

}  // namespace

// The id is kept under Qt::UserRole in column 0, where update_person_list_display puts it.
// Whichever cell is selected, its row is therefore looked up and the first cell read. If several
// rows are selected, the row of the first item in Qt's list decides.
std::optional<std::string> CRMManager::selected_person_id() const {
    auto* table = main_app.widget_as<QTableWidget>("person_table");
    if (!table) return std::nullopt;
    const auto items = table->selectedItems();
    if (items.isEmpty()) return std::nullopt;
    QTableWidgetItem* key = table->item(items.first()->row(), 0);
    if (!key) return std::nullopt;
    return key->data(Qt::UserRole).toString().toStdString();
}

// Every value is trimmed, so a name of blanks only arrives as empty and is caught by the check in
// _add_update_person. A missing widget also reads as empty. The keys are the record's field names,
// since the map goes unchanged into the new or updated person.
Map CRMManager::read_person_form() const {
    auto* name = main_app.widget_as<QLineEdit>("contact_full_name_entry");
    auto* phone = main_app.widget_as<QLineEdit>("contact_phone_entry");
    return Map{{"full_name", trimmed(name ? name->text().toStdString() : "")},
               {"phone_number", trimmed(phone ? phone->text().toStdString() : "")},
               {"address", trimmed(plain_text_of(main_app.widget("contact_address_text_edit")))},
               {"notes", trimmed(plain_text_of(main_app.widget("contact_notes_text_edit")))}};
}

void CRMManager::show_no_person_selected() {
    const auto& lang = main_app.lang();
    main_app.show_warning(tr(lang, "warning"), tr(lang, "no_selection", {{"item_type", lower(tr(lang, "person"))}}));
}

// Checks run from cheapest to dearest: the form, the selection, then the lookup for a namesake.
// Each refusal returns before the refreshes at the end, so what the user typed stays in the form
// for correction.
void CRMManager::_add_update_person(bool update) {
    const auto& lang = main_app.lang();
    const Map values = read_person_form();
    const std::string full_name = values.get("full_name").to_text();
    if (full_name.empty()) {
        main_app.show_warning(tr(lang, "missing_info"),
                              tr(lang, "first_name_last_name") + " " + lower(tr(lang, "missing_info")) + ".");
        return;
    }
    if (char_count(full_name) > MAX_NAME_CHARS) {
        main_app.show_warning("Uyarı", NAME_TOO_LONG);
        return;
    }
    // Stays empty when adding; below, its presence alone chooses between the update and the add
    // branch.
    std::optional<std::string> person_id;
    if (update) {
        person_id = selected_person_id();
        if (!person_id) {
            show_no_person_selected();
            return;
        }
    }
    auto show_duplicate = [&] {
        main_app.show_warning(tr(lang, "existing_item"),
                              tr(lang, "person") + " '" + full_name + "' " + tr(lang, "existing_item") + ".");
    };

    if (person_id) {
        if (person_manager.find_by_id(*person_id)) {
            // A match with the person's own id is no duplicate; without the id comparison,
            // changing only the phone number of a person would be refused because the name is
            // already there, namely on that very row.
            if (auto same = person_manager.find_by_attribute("full_name", full_name);
                same && same->text("id") != *person_id) {
                show_duplicate();
                return;
            }
            // On false save_existing_person has already shown the reason, so a second message here
            // would only repeat it.
            if (!save_existing_person(*person_id, values)) return;
            main_app._show_status_message("Person '" + full_name + "' updated.");
        }
    } else {
        if (person_manager.find_by_attribute("full_name", full_name)) {
            show_duplicate();
            return;
        }
        // Building the record and storing it share one try block, so a failure in either is shown
        // as a failed add and the form keeps its contents.
        try {
            person_manager.add_item(db::records::Person().make(values));
        } catch (const std::exception& e) {
            main_app.show_critical("Hata", std::string("Kişi eklenemedi: ") + person_save_reason(e.what()));
            return;
        }
        main_app._show_status_message("Person '" + full_name + "' added.");
    }
    // Clearing the form comes last because it also drops the table selection; the id and the
    // values needed for saving were copied out of the widgets earlier.
    update_person_comboboxes();
    main_app.refresh_current_account_table();
    _clear_person_form();
}

// The person row and, on a change of the name, every ledger row that
// carries the old name are written in one transaction, so a failure
// anywhere leaves the old name everywhere and the ledgers still join.
bool CRMManager::save_existing_person(const std::string& id, const Map& values) {
    // Failure comes in two shapes: an exception, which is logged and shown with its reason, and a
    // NotSaved outcome, shown with the fixed ROW_NOT_SAVED text. Both return false, and the caller
    // then skips its refreshes.
    PersonSaveOutcome outcome = PersonSaveOutcome::NotSaved;
    try {
        outcome = save_person_carrying_rename(person_manager, id, values, RENAME_SOURCE);
    } catch (const std::exception& e) {
        crm_logger().error(std::string("Kişi güncelleme hatası: ") + e.what());
        main_app.show_critical("Hata", std::string("Kişi güncellenemedi: ") + person_save_reason(e.what()));
        return false;
    }
    if (outcome == PersonSaveOutcome::NotSaved) {
        main_app.show_critical("Hata", std::string("Kişi güncellenemedi: ") + ROW_NOT_SAVED);
        return false;
    }
    return true;
}

void CRMManager::update_person_list_display() {
    auto* table = main_app.widget_as<QTableWidget>("person_table");
    if (!table) return;
    table->setRowCount(0);
    // The sorted list is shared with the row callback, which keeps it alive for as long as the
    // callback exists, even after this function returns. Table row n is always filled from element
    // n, so the list must not be reordered once filling has begun.
    auto persons = std::make_shared<std::vector<db::Record>>(person_manager.get_all());
    // Names are compared in lower case; those that then compare equal, such as "Can" and "can",
    // keep the order get_all gave them.
    std::stable_sort(persons->begin(), persons->end(), [](const db::Record& a, const db::Record& b) {
        return lower(a.text("full_name")) < lower(b.text("full_name"));
    });
    // QPointer becomes null when the table is destroyed, so a batch that runs late does nothing
    // instead of writing to a dead widget.
    QPointer<QTableWidget> target(table);
    main_app.populate_table_in_batches(table, static_cast<int>(persons->size()), [persons, target](int row) {
        if (!target) return;
        const db::Record& p = (*persons)[static_cast<std::size_t>(row)];
        auto* name = text_item(p.text("full_name"));
        // selected_person_id reads this value back; a row without it could not be updated or
        // deleted.
        name->setData(Qt::UserRole, QString::fromStdString(p.text("id")));
        target->setItem(row, 0, name);
        target->setItem(row, 1, text_item(p.text("phone_number")));
        // Only the first line fits a table row; _person_selected puts the full address into the
        // form.
        target->setItem(row, 2, text_item(first_line(p.text("address"))));
    });
}

// Rows are hidden, not removed, so their ids and order survive filtering. An empty text is
// contained in every name and brings all rows back. A row without a name cell counts as an empty
// name and disappears under any other filter.
void CRMManager::_filter_person_list(const std::string& text) {
    auto* table = main_app.widget_as<QTableWidget>("person_table");
    if (!table) return;
    const QString needle = QString::fromStdString(text).toLower();
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem* item = table->item(row, 0);
        const QString name = item ? item->text().toLower() : QString();
        table->setRowHidden(row, !name.contains(needle));
    }
}

void CRMManager::_update_person_button_states() {
    auto* table = main_app.widget_as<QTableWidget>("person_table");
    // A missing table counts as no selection, which leaves both buttons disabled.
    const bool selected = table && !table->selectedItems().isEmpty();
    for (const char* name : {"update_person_btn", "delete_person_btn"})
        if (QWidget* button = main_app.widget(name)) button->setEnabled(selected);
}

void CRMManager::_person_selected() {
    _update_person_button_states();
    const auto id = selected_person_id();
    if (!id) {
        // Clearing a selection that is already empty emits no change in Qt, so this does not loop
        // even when the handler is run by the table's selection signal.
        _clear_person_form();
        return;
    }
    auto person = person_manager.find_by_id(*id);
    if (!person) return;
    if (auto* name = main_app.widget_as<QLineEdit>("contact_full_name_entry"))
        name->setText(QString::fromStdString(person->text("full_name")));
    if (auto* phone = main_app.widget_as<QLineEdit>("contact_phone_entry"))
        phone->setText(QString::fromStdString(person->text("phone_number")));
    set_plain_text(main_app.widget("contact_address_text_edit"), person->text("address"));
    set_plain_text(main_app.widget("contact_notes_text_edit"), person->text("notes"));
}

// set_plain_text accepts both the line edits and the multi-line fields, so one loop empties all
// four. The focus ends on the name field, ready for the next entry.
void CRMManager::_clear_person_form() {
    for (const char* name : {"contact_full_name_entry", "contact_phone_entry", "contact_address_text_edit",
                             "contact_notes_text_edit"})
        set_plain_text(main_app.widget(name), "");
    if (auto* table = main_app.widget_as<QTableWidget>("person_table")) table->clearSelection();
    if (QWidget* name = main_app.widget("contact_full_name_entry")) name->setFocus();
}

void CRMManager::_delete_person() {
    const auto& lang = main_app.lang();
    const auto id = selected_person_id();
    if (!id) {
        show_no_person_selected();
        return;
    }
    auto person = person_manager.find_by_id(*id);
    if (!person) return;
    const std::string full_name = person->text("full_name");
    // Debts are looked up by name, not by id, as the ledger rows carry the person's name. The
    // check precedes the question, so nobody is asked to confirm a deletion that would be refused.
    if (!debt_manager.get_pending_debts_by_person(full_name).empty()) {
        main_app.show_warning(tr(lang, "warning"), "Cannot delete person with active debt/credit records.");
        return;
    }
    if (!main_app._show_confirm_dialog(tr(lang, "delete_person"),
                                       "'" + full_name + "' - " + tr(lang, "confirm_delete_prompt")))
        return;
    if (!person_manager.delete_item(*id)) {
        // The table manager has logged why; the person is still there.
        main_app.show_critical("Hata", "Kişi silinemedi: " + full_name);
        return;
    }
    // Both pick-lists let go of the deleted person before the account table is refreshed, so
    // neither still has that name chosen at that point.
    if (auto* acc = main_app.widget_as<QComboBox>("acc_search_combo")) {
        acc->setCurrentIndex(-1);
        acc->setEditText("");
    }
    if (auto* transfer = main_app.widget_as<QComboBox>("transfer_customer_select_combo"))
        transfer->setCurrentIndex(-1);
    main_app.refresh_current_account_table();
    main_app._show_status_message("Person '" + full_name + "' deleted.");
    _clear_person_form();
    _update_new_accounts_tab_view();
}

}  // namespace varnek::crm
