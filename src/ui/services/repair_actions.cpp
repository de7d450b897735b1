/*
 * Runs the repair jobs of the services page from intake to delivery. The actions are registered as
 * page steps and look up the page and its widgets each time they run, since these may not be
 * built. A table row is tied to its record by the id in the user data of its first cell: the list
 * display writes it, and the selection helpers read it back to fetch the record from the manager.
 * Statuses are stored as words such as "Ready" and shown translated, with two helpers converting
 * between word, key and text. A stored change is followed by a refresh of all displays.
 */
#include "ui/services/repair_actions.h"

#include <QBrush>
#include <QColor>
#include <QString>
#include <QPointer>
#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "core/config/app_config.h"
#include "core/config/formats.h"
#include "core/datetime.h"
#include "core/number_text.h"
#include "core/db/records.h"
#include "core/text.h"
#include "modules/cash/currency_manager.h"
#include "modules/crm/person_manager.h"
#include "modules/repair/repair_manager.h"
#include "modules/services/delivery_booking.h"
#include "ui/crm/crm_manager.h"
#include "ui/finance/lang_text.h"
#include "ui/host/delete_rule.h"
#include "ui/host/page_set.h"
#include "ui/host/screen_host.h"
#include "ui/prompter.h"

namespace varnek::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

std::string today_text() { return Date::today().format("%d.%m.%Y"); }

// The sort key of a record: its receipt date (unreadable or empty dates
// the earliest), then its creation time.
struct ListKey {
    std::int64_t day;
    std::string created;
    bool operator>(const ListKey& o) const { return day != o.day ? day > o.day : created > o.created; }
};

// An unreadable date gets the smallest day, so it ends up last in the newest-first list. Within
// one day the creation times are compared as text, which follows the clock as far as their written
// form sorts that way.
ListKey list_key(const db::Record& r) {
    const auto date = config::parse_date_from_display(r.get("receipt_date"));
    const Value& created = r.get("created_at");
    return {date ? date->date.ordinal() : std::numeric_limits<std::int64_t>::min(),
            created.is_null() ? std::string() : created.to_text()};
}

}  // namespace

// Turns a status key into the stored word by giving each run of letters a capital first letter and
// small ones after it: "in_progress" becomes "In_Progress" and then "In Progress". QChar's case
// mapping ignores the locale, so an "i" becomes a plain "I" on a Turkish system too.
std::string repair_status_word(const std::string& key) {
    QString word = q(key);
    bool in_letters = false;
    for (QChar& c : word) {
        if (c.isLetter()) {
            c = in_letters ? c.toLower() : c.toUpper();
            in_letters = true;
        } else {
            in_letters = false;
        }
    }
    return word.replace(QLatin1Char('_'), QLatin1Char(' ')).toStdString();
}

// The way back: "In Progress" becomes the key "in_progress", whose translation is returned. A word
// without an entry in the language is shown as it is stored.
std::string repair_status_text(const config::SafeLangDict& lang, const std::string& word) {
    const std::string key = q(word).toLower().replace(QLatin1Char(' '), QLatin1Char('_')).toStdString();
    return lang.contains(key) ? lang.text(key, word) : word;
}

RepairActions::RepairActions(ScreenHost& host) : host_(host) {}

void RepairActions::register_steps(PageSet& pages) {
    // Adapts methods without arguments to steps that receive a list, which is ignored. The steps
    // hold this object's pointer, so it has to live as long as they can be called.
    const auto plain = [](std::function<void()> call) { return [call](const List&) { call(); }; };
    pages.provide(Step::add_repair_record, plain([this] { _add_repair_record(); }));
    pages.provide(Step::clear_repair_form, plain([this] { _clear_repair_form(); }));
    pages.provide(Step::repair_record_selected, plain([this] { _repair_record_selected(); }));
    pages.provide(Step::update_repair_status, plain([this] { _update_repair_status(); }));
    pages.provide(Step::delete_repair_record, plain([this] { _delete_repair_record(); }));
    pages.provide(Step::update_repair_list_display, plain([this] { update_repair_list_display(); }));
    pages.provide(Step::deliver_and_collect_repair, plain([this] { _deliver_and_collect_repair(); }));
}

// The selected cell may be in any column, so the id is taken from the first cell of its row.
// Nothing comes back without a table, a selection or that cell; a cell without an id gives an
// empty text instead.
std::optional<std::string> RepairActions::selected_id() {
    QTableWidget* table = held(host_.shell.pages().services, &ServicesPage::repair_table);
    if (!table) return std::nullopt;
    const auto selected = table->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    QTableWidgetItem* first = table->item(selected.front()->row(), 0);
    if (!first) return std::nullopt;
    return first->data(Qt::UserRole).toString().toStdString();
}

// Fetches the record from the manager by its id rather than from the table's cells, which hold
// formatted and translated texts.
std::optional<db::Record> RepairActions::selected_record() {
    const auto id = selected_id();
    if (!id || id->empty()) return std::nullopt;
    return host_.services.repair_manager.find_by_id(*id);
}

void RepairActions::_add_repair_record() {
    ServicesPage* p = host_.shell.pages().services;
    // The form cannot work without these three fields; the complaint and the currency are optional
    // and checked where they are read.
    if (!p || !p->repair_customer_combo || !p->repair_product_description_entry || !p->repair_estimated_fee_entry)
        return;
    Shell& shell = host_.shell;
    const auto& lang = shell.lang();
    const std::string missing = finance::tr(lang, "missing_info");
    // Builds the sentence from the field's label and the box title in small letters: "Customer
    // Name" and "Missing Info" would give "Customer Name missing info."
    const auto refuse_missing = [&](const char* field_key) {
        shell.show_warning(missing, finance::tr(lang, field_key) + " " + finance::lower(missing) + ".");
    };

    const std::string name = text::strip(p->repair_customer_combo->currentText().toStdString());
    if (name.empty()) return refuse_missing("customer_name");
    if (!host_.services.person_manager.find_by_attribute("full_name", name)) {
        // The name is the customer's own typing: shown as plain text.
        if (!app_prompter().plain_question(shell.window(), finance::tr(lang, "info"),
                                           "Customer '" + name + "' not found. Add new customer?"))
            return;
        host_.services.person_manager.add_item(db::records::Person().make({{"full_name", name}}));
        // Lets the person boxes offer the new customer at once; without a CRM manager this step is
        // skipped.
        if (crm::CRMManager* crm = shell.crm_manager()) crm->update_person_comboboxes();
    }
    const std::string description = text::strip(p->repair_product_description_entry->text().toStdString());
    if (description.empty()) return refuse_missing("product_desc");
    // Zero is accepted because a repair may be free: the delivery then skips the payment dialog.
    // No value ends the attempt here without a further box.
    const auto fee = shell.get_float_from_entry(p->repair_estimated_fee_entry, finance::tr(lang, "estimated_fee"),
                                                /*allow_zero=*/true);
    if (!fee) return;

    const std::string complaint =
        p->repair_complaint_entry ? text::strip(p->repair_complaint_entry->toPlainText().toStdString()) : "";
    const std::string currency =
        p->repair_fee_currency_combo ? p->repair_fee_currency_combo->currentText().toStdString() : "";
    Map fields{{"customer_full_name", name},
               {"product_description", description},
               {"complaint_request", complaint},
               {"receipt_date", today_text()},
               {"estimated_fee", *fee},
               {"status", "Received"}};
    // Without a currency the field is left out of the map instead of being set to an empty text.
    if (!currency.empty()) fields.set("fee_currency", currency);
    try {
        host_.services.repair_manager.add_item(db::records::RepairRecord().make(fields));
    } catch (const std::exception& e) {
        // The form stays as typed, so nothing is lost.
        shell.show_critical("Hata", e.what());
        return;
    }
    shell.update_all_displays();
    shell._show_status_message("Repair record added for " + name + ".");
    // Cleared last, once the record is stored.
    _clear_repair_form();
}

void RepairActions::_clear_repair_form() {
    ServicesPage* p = host_.shell.pages().services;
    if (!p) return;
    if (p->repair_customer_combo) {
        // The index goes first, because changing it rewrites the edit text of an editable box.
        p->repair_customer_combo->setCurrentIndex(-1);
        p->repair_customer_combo->setEditText(QString());
    }
    if (p->repair_product_description_entry) p->repair_product_description_entry->clear();
    if (p->repair_complaint_entry) p->repair_complaint_entry->clear();
    if (p->repair_estimated_fee_entry) p->repair_estimated_fee_entry->clear();
    // If clearing the selection triggers the selection step, that step finds nothing selected and
    // calls this method again. By then no selection is left to clear, so the round ends.
    if (p->repair_table) p->repair_table->clearSelection();
}

// Copies the selected record into the form, or empties the form when nothing is selected. If the
// record can no longer be found, the form stays as it is.
void RepairActions::_repair_record_selected() {
    ServicesPage* p = host_.shell.pages().services;
    if (!p || !p->repair_table) return;
    if (p->repair_table->selectedItems().isEmpty()) {
        _clear_repair_form();
        return;
    }
    const auto record = selected_record();
    if (!record) return;
    if (p->repair_customer_combo) p->repair_customer_combo->setEditText(q(record->text("customer_full_name")));
    if (p->repair_product_description_entry)
        p->repair_product_description_entry->setText(q(record->text("product_description")));
    if (p->repair_complaint_entry) p->repair_complaint_entry->setPlainText(q(record->text("complaint_request")));
    // Two decimals in the field: a fee of 150 appears as 150.00.
    if (p->repair_estimated_fee_entry)
        p->repair_estimated_fee_entry->setText(q(number::fixed(record->real("estimated_fee"), 2)));
    if (QComboBox* currency = p->repair_fee_currency_combo) {
        const int at = currency->findText(q(record->text("fee_currency")));
        // A currency the box does not offer leaves its present choice untouched.
        if (at >= 0) currency->setCurrentIndex(at);
    }
    if (QComboBox* status = p->repair_status_combo) {
        // By the key first, so the box follows whatever its texts say.
        const std::string word = record->text("status");
        int at = status->findData(q(word).toLower().replace(QLatin1Char(' '), QLatin1Char('_')));
        // Reached when no entry carries the key as its data; the entry is then sought by its
        // translated text. If that fails too, the box keeps its choice.
        if (at < 0) at = status->findText(q(repair_status_text(host_.shell.lang(), word)));
        if (at >= 0) status->setCurrentIndex(at);
    }
}

void RepairActions::_update_repair_status() {
    ServicesPage* p = host_.shell.pages().services;
    if (!p || !p->repair_status_combo) return;
    const auto record = selected_record();
    if (!record) return;
    const QString chosen = p->repair_status_combo->currentText();
    const QString key = p->repair_status_combo->currentData().toString();
    // The entry's key is preferred, so the stored word does not depend on the language: "ready"
    // gives "Ready" under any translation. An entry without a key has its shown text converted in
    // the same way.
    const std::string status = repair_status_word((key.isEmpty() ? chosen : key).toStdString());
    // Choosing the present status again changes nothing, so a delivered repair keeps its delivery
    // date instead of getting today's.
    if (record->text("status") == status) return;

    Map changes{{"status", status}};
    // Earlier statuses keep the delivery date once it is set.
    if (status == services::REPAIR_DELIVERED) changes.set("delivery_date", today_text());
    // Brings both kinds of failure, a false result and an exception, to one place, so the refresh
    // below runs in either case before the box appears.
    std::optional<std::string> failure;
    try {
        if (!host_.services.repair_manager.update_item(record->text("id"), changes))
            failure = "Tamir kaydının durumu güncellenemedi.";
    } catch (const std::exception& e) {
        failure = e.what();
    }
    host_.shell.update_all_displays();
    if (failure)
        host_.shell.show_critical("Hata", *failure);
    else
        host_.shell._show_status_message("Repair record status updated to " + chosen.toStdString() + ".");
}

void RepairActions::_delete_repair_record() {
    Shell& shell = host_.shell;
    // The right to delete is checked before the selection and the confirmation.
    if (!may_delete_records(shell, shell.window())) return;
    const auto id = selected_id();
    if (!id) return;
    const auto& lang = shell.lang();
    if (!shell._show_confirm_dialog(finance::tr(lang, "delete"), finance::tr(lang, "confirm_delete_prompt"))) return;
    bool deleted = false;
    try {
        deleted = host_.services.repair_manager.delete_item(*id);
    } catch (const std::exception& e) {
        shell.show_critical("Hata", e.what());
        return;
    }
    // A false result ends like an exception: a box, no refresh, and the form and selection left
    // alone.
    if (!deleted) {
        shell.show_critical("Hata", "Tamir kaydı silinemedi.");
        return;
    }
    shell.update_all_displays();
    shell._show_status_message("Repair record deleted.");
    _clear_repair_form();
}

void RepairActions::update_repair_list_display() {
    ServicesPage* p = host_.shell.pages().services;
    QComboBox* filter = p ? p->repair_filter_combo.data() : nullptr;
    QTableWidget* table = p ? p->repair_table.data() : nullptr;
    if (!filter || !table) return;
    const auto& lang = host_.shell.lang();
    const std::string shown_filter = filter->currentText().toStdString();
    // The filter is recognised by its text, so the box's entry for everything has to carry this
    // same translation. Any other text is taken as a customer's full name and must match exactly.
    const bool show_all = shown_filter == lang.text("show_all", "Tümünü Göster");

    std::vector<db::Record> records = host_.services.repair_manager.get_all();
    if (!show_all)
        std::erase_if(records, [&](const db::Record& r) { return r.text("customer_full_name") != shown_filter; });
    table->setRowCount(0);
    std::vector<std::pair<ListKey, db::Record>> keyed;
    keyed.reserve(records.size());
    // The key is computed once per record instead of at each comparison. Moving the record in the
    // same call is fine, because std::move is just a cast and the key has been read before
    // emplace_back takes the contents.
    for (db::Record& r : records) keyed.emplace_back(list_key(r), std::move(r));
    // Newest first; records with equal keys keep the order in which the manager returned them.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    struct Row {
        std::string id, status;
        std::vector<std::string> cells;
    };
    // The texts are formatted before the table is filled. The callback shares ownership of them,
    // so they stay valid if batches still run after this method has returned.
    auto rows = std::make_shared<std::vector<Row>>();
    for (const auto& [key, r] : keyed) {
        const std::string status = r.text("status");
        rows->push_back({r.text("id"),
                         status,
                         {r.text("customer_full_name"), r.text("product_description"), r.text("complaint_request"),
                          r.text("receipt_date"),
                          host_.services.currency_manager.format_currency(r.get("estimated_fee"),
                                                                          r.text("fee_currency")),
                          repair_status_text(lang, status)}});
    }
    // The table may be destroyed between two batches; the guard then reads null and the callback
    // does nothing.
    QPointer<QTableWidget> guard(table);
    host_.shell.populate_table_in_batches(table, static_cast<int>(rows->size()), [rows, guard](int i) {
        if (!guard) return;
        const Row& row = (*rows)[static_cast<std::size_t>(i)];
        // The colours follow the stored word, not the translated text in the last column, so they
        // work in every language.
        const bool delivered = row.status == services::REPAIR_DELIVERED;
        const bool ready = row.status == "Ready";
        for (int c = 0; c < static_cast<int>(row.cells.size()); ++c) {
            auto* item = new QTableWidgetItem(q(row.cells[static_cast<std::size_t>(c)]));
            // The id that selected_id reads back; without it a selected row could not be traced to
            // its record.
            if (c == 0) item->setData(Qt::UserRole, q(row.id));
            if (delivered) item->setForeground(QBrush(QColor("gray")));
            if (ready) item->setForeground(QBrush(QColor(0, 128, 0)));
            // The table takes ownership of the item.
            guard->setItem(i, c, item);
        }
    });
}

// Hands a repair over and collects its fee. The record is read first, the payment is asked for
// next, and the booking comes last, so leaving the dialog changes nothing.
void RepairActions::_deliver_and_collect_repair() {
    Shell& shell = host_.shell;
    const auto record = selected_record();
    if (!record || record->text("status") == services::REPAIR_DELIVERED) return;

    services::Delivery delivery;
    delivery.id = record->text("id");
    delivery.customer = record->text("customer_full_name");
    delivery.description = record->text("product_description");
    delivery.fee = record->real("estimated_fee");
    delivery.fee_currency = record->text("fee_currency");
    delivery.display_currency = shell.display_currency();
    // Decides between two courses: a fee of 0 or less is delivered without a dialog and without
    // collecting, while a fee of 150 has to pass the payment dialog first.
    const bool free = delivery.fee <= 0;
    if (free) {
        delivery.collect = false;
    } else {
        auto args = delivery_payment_args(host_, delivery.fee, delivery.fee_currency, delivery.customer,
                                          shell.window());
        // A missing opener counts like a dialog that was not accepted: the repair is not
        // delivered.
        const std::optional<List> parts = payment_opener ? payment_opener(std::move(args)) : std::nullopt;
        if (!parts) return;
        delivery.payment_parts = *parts;
    }

    services::DeliveryOutcome outcome;
    try {
        outcome = services::deliver_repair(delivery_books(host_), host_.services.repair_manager,
                                           shell.current_user(), delivery);
    } catch (const std::exception& e) {
        config::logger().error(std::string("Repair delivery failed: ") + e.what());
        // Nothing of the delivery was written; the record stays open.
        shell.show_critical("Hata", free ? std::string(e.what()) : std::string("Tamir teslim edilemedi: ") + e.what());
        return;
    }
    // Comes before the outcome is examined, so a repair delivered elsewhere also shows its new
    // state in this list.
    shell.update_all_displays();
    // Delivered meanwhile on another screen: nothing was booked.
    if (outcome == services::DeliveryOutcome::already_delivered) return;
    shell._show_status_message(free ? "Repair delivered for " + delivery.customer + " (No Fee)."
                                    : "Repair delivered and payment processed for " + delivery.customer + ".");
}

}  // namespace varnek::ui
