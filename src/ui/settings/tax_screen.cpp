/*
 * Runs the tax settings tab: it fills the definition and ledger tables, leads the user through
 * each change and reloads the tables afterwards. A change handler checks the role first, takes the
 * id of the selected row where it needs one, opens a modal dialog through a replaceable function
 * member and passes the result to a manager inside guarded_write, which turns an exception into a
 * box. Definition ids travel in Qt::UserRole of column 0, so the refresh that writes them and
 * first_selected_id that reads them must agree. The taxes of a profile are saved through
 * TaxProfileItemsStore, and there the handlers catch the errors themselves.
 */
#include "ui/settings/tax_screen.h"

#include <QComboBox>
#include <QTableWidget>
#include <QVariant>
#include <algorithm>

#include "core/config/app_config.h"
#include "core/config/formats.h"
#include "core/db/data_manager.h"
#include "core/db/records.h"
#include "core/json.h"
#include "core/text.h"
#include "modules/tax/tax_ledger.h"
#include "modules/tax/tax_managers.h"
#include "modules/tax/tax_profile_items.h"
#include "ui/tax_dialogs/tax_definition_editor_dialog.h"
#include "ui/tax_dialogs/tax_profile_dialogs.h"

namespace varnek::ui {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Turkish letters are written as UTF-8 bytes in hex escapes. Such an escape takes in every hex
// digit after it, so a following letter from a to f would need the literal to be split.
const char* const NO_RIGHT_TITLE = "Yetki Hatas\xC4\xB1";
const char* const NO_RIGHT_TEXT = "Bu i\xC5\x9Flem i\xC3\xA7in y\xC3\xB6netici yetkisi gerekir.";
const char* const WARNING_TITLE = "Uyar\xC4\xB1";
const char* const ITEMS_NOT_SAVED = "Profil vergileri kaydedilemedi:\n";
const char* const CHOOSE_PROFILE = "Vergi Profili Se\xC3\xA7in";

// The row must exist already, so callers set the row count first. The table takes ownership of the
// new items and deletes those they replace.
void fill_row(QTableWidget& table, int row, const std::vector<std::string>& cells) {
    for (int c = 0; c < int(cells.size()); ++c) table.setItem(row, c, new QTableWidgetItem(q(cells[std::size_t(c)])));
}

// The id on the first cell of the first selected item's row, or "".
std::string first_selected_id(QTableWidget* table) {
    if (!table) return {};
    const auto selected = table->selectedItems();
    if (selected.isEmpty()) return {};
    QTableWidgetItem* first = table->item(selected.first()->row(), 0);
    return first ? first->data(Qt::UserRole).toString().trimmed().toStdString() : std::string();
}

}  // namespace

// The default dialogs capture this, so the screen must stay alive and in place while they can be
// called: in a copy they would still work on the first object. The host and the managers are held
// by reference and must outlive the screen.
TaxScreen::TaxScreen(ScreenHost& host, TaxScreenManagers managers) : host_(host), managers_(managers) {
    tax_definition_dialog = [this](const std::optional<db::Record>& tax) -> std::optional<Map> {
        TaxDefinitionEditorDialog dialog(tax, host_.shell.window(), host_.shell.lang());
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.get_data();
    };
    tax_profile_dialog = [this](const std::optional<db::Record>& profile) -> std::optional<Map> {
        TaxProfileEditorDialog dialog(profile, host_.shell.window(), host_.shell.lang());
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.get_data();
    };
    tax_profile_items_dialog = [this](const db::Record& profile, const std::vector<db::Record>& taxes,
                                      const Map& existing) -> std::optional<List> {
        TaxProfileItemsDialog dialog(profile, taxes, existing, host_.shell.window(), host_.shell.lang());
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.get_items();
    };
}

QTableWidget* TaxScreen::table(const char* name) const { return host_.shell.widget_as<QTableWidget>(name); }

// Shows the refusal itself, so a handler simply returns on false. Handlers call it before opening
// a dialog, so that nobody fills in a form that is then refused.
bool TaxScreen::is_admin() {
    if (host_.shell.current_user().get("role").to_text() == "admin") return true;
    host_.shell.show_critical(NO_RIGHT_TITLE, NO_RIGHT_TEXT);
    return false;
}

// Catches whatever derives from std::exception, logs it and shows its text. Handlers also pass
// lookups through it, with the result going to a captured variable, so a failed read gets the same
// box as a failed write.
bool TaxScreen::guarded_write(const std::function<void()>& write) {
    try {
        write();
        return true;
    } catch (const std::exception& e) {
        config::logger().error(std::string("Vergi kaydı yazılamadı: ") + e.what());
        host_.shell.show_critical("Hata", e.what());
        return false;
    }
}

std::vector<std::string> TaxScreen::definition_cells(const db::Record& tax) {
    // Only the exact type "percent" is shown as a percentage; any other text counts as a fixed
    // amount.
    return {tax.text("name"), tax.text("type") == "percent" ? "Y\xC3\xBCzde" : "Sabit",
            repr_float(tax.real("rate"))};
}

std::vector<std::string> TaxScreen::ledger_cells(const Row& application) {
    const Value& created = application.get("created_at");
    std::string date = created.truthy() ? created.to_text() : std::string();
    // The time may come as a datetime value or as ISO text, and both end in one form:
    // 2024-03-05T14:07:00 becomes 05.03.2024 14:07. Text that does not parse is shown unchanged,
    // and an absent time gives an empty cell.
    if (created.is_datetime()) {
        date = created.as_datetime().format("%d.%m.%Y %H:%M");
    } else if (const auto parsed = parse_iso_datetime(date)) {
        date = parsed->format("%d.%m.%Y %H:%M");
    }
    std::string customer = "-", applied = "-";
    try {
        // The snapshot is copied because it may be JSON text, which the next line replaces with
        // its parsed value. If it is no map even then, both cells keep their "-".
        Value snapshot = application.get("snapshot_json");
        if (snapshot.is_string()) snapshot = json::parse(snapshot.as_string());
        if (snapshot.is_map()) {
            const Value& name = snapshot.as_map().get("customer_name");
            const Value& summary = snapshot.as_map().get("applied_taxes_summary");
            if (name.truthy()) customer = name.to_text();
            if (summary.truthy()) applied = summary.to_text();
        }
    } catch (const std::exception&) {
        // One broken snapshot must not stop the whole ledger from showing. Both cells are reset
        // because the customer may already have been set when the summary raised.
        customer = applied = "-";
    }
    auto amount = [&](const char* key) {
        const Value& v = application.get(key);
        // A missing value and a text that is no number both count as 0, so the cell still holds a
        // formatted amount.
        return config::format_number(v.truthy() ? v.to_number().value_or(0) : 0.0);
    };
    return {date, application.get("source_table").to_text(), customer, applied, amount("subtotal"),
            amount("tax_total"), amount("grand_total")};
}

void TaxScreen::_refresh_taxes_ui() {
    std::vector<db::Record> definitions;
    try {
        // If this read fails, the list stays empty and the table is cleared; the error goes to the
        // log and not to a box.
        definitions = managers_.tax_definition_manager.get_all();
    } catch (const std::exception& e) {
        config::logger().error(std::string("Vergi tanımları okunamadı: ") + e.what());
    }
    if (QTableWidget* list = table("tax_definitions_table")) {
        list->setRowCount(int(definitions.size()));
        for (int i = 0; i < int(definitions.size()); ++i) {
            fill_row(*list, i, definition_cells(definitions[std::size_t(i)]));
            // The hidden id is what edit and delete read back from the selection. It has to follow
            // fill_row, which creates the item in column 0.
            list->item(i, 0)->setData(Qt::UserRole, q(definitions[std::size_t(i)].text("id")));
        }
    }
    QTableWidget* ledger = table("tax_ledger_table");
    if (!ledger) return;
    const Rows rows = tax::recent_tax_applications(host_.services.data_manager);
    ledger->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) fill_row(*ledger, i, ledger_cells(rows[std::size_t(i)]));
}

void TaxScreen::_add_tax_definition() {
    if (!is_admin()) return;
    const auto data = tax_definition_dialog(std::nullopt);
    if (!data) return;
    // The record is made inside the guarded call, so data that make refuses ends in the error box
    // as well. The refresh runs after a failure too, and the table then shows what is really
    // stored.
    guarded_write([&] { managers_.tax_definition_manager.add_item(db::records::TaxDefinition().make(*data)); });
    _refresh_taxes_ui();
}

void TaxScreen::_edit_tax_definition() {
    if (!is_admin()) return;
    const std::string id = first_selected_id(table("tax_definitions_table"));
    if (id.empty()) return;
    std::optional<db::Record> tax;
    // Two cases end here: a lookup that raised, which has already shown its box, and an id that no
    // longer has a record, which ends the edit without a message.
    if (!guarded_write([&] { tax = managers_.tax_definition_manager.find_by_id(id); }) || !tax) return;
    const auto data = tax_definition_dialog(tax);
    if (!data) return;
    guarded_write([&] { managers_.tax_definition_manager.update_item(id, *data); });
    _refresh_taxes_ui();
}

void TaxScreen::_delete_tax_definition() {
    if (!is_admin()) return;
    QTableWidget* list = table("tax_definitions_table");
    if (!list || list->selectedItems().isEmpty()) return;
    if (!host_.shell._show_confirm_dialog("Sil", "Vergi tan\xC4\xB1m\xC4\xB1 silinsin mi?")) return;
    const std::string id = first_selected_id(list);
    guarded_write([&] { managers_.tax_definition_manager.delete_item(id); });
    _refresh_taxes_ui();
}

std::string TaxScreen::_get_selected_row_id(QTableWidget* table) {
    // Any exception counts as no selection, so callers need to test for the empty id alone.
    try {
        return first_selected_id(table);
    } catch (...) {
        return {};
    }
}

Map TaxScreen::_load_tax_profile_items_map(const std::string& profile_id) {
    return tax::TaxProfileItemsStore(host_.services.data_manager, managers_.tax_profile_item_manager)
        .load_items_map(profile_id);
}

// Errors pass through to the caller, which puts ITEMS_NOT_SAVED before their text. That is why
// this call is not wrapped in guarded_write.
void TaxScreen::_save_tax_profile_items(const std::string& profile_id, const List& selected_items) {
    tax::TaxProfileItemsStore(host_.services.data_manager, managers_.tax_profile_item_manager)
        .save_items(profile_id, selected_items);
}

// Gives none after cancel and saves nothing itself. An empty list is a different answer from none:
// the user confirmed a profile without taxes, and the callers do save it.
std::optional<List> TaxScreen::_open_tax_profile_items_dialog(const db::Record& profile) {
    std::vector<db::Record> taxes;
    try {
        taxes = managers_.tax_definition_manager.get_all();
    } catch (const std::exception& e) {
        config::logger().error(std::string("Vergi tanımları okunamadı: ") + e.what());
    }
    return tax_profile_items_dialog(profile, taxes, _load_tax_profile_items_map(profile.text("id")));
}

void TaxScreen::_refresh_tax_profile_pos_combos() {
    std::vector<db::Record> profiles;
    try {
        profiles = managers_.tax_profile_manager.get_all();
    } catch (...) {
        profiles.clear();
    }
    // Names are compared in lower case by code point, so "alfa" comes before "Zeta", although a
    // capital Z has the smaller code. Names that differ in case alone keep the order the manager
    // gave them.
    std::stable_sort(profiles.begin(), profiles.end(), [](const db::Record& a, const db::Record& b) {
        return q(a.text("name")).toLower().toStdU32String() < q(b.text("name")).toLower().toStdU32String();
    });
    std::vector<QComboBox*> combos;
    if (const StockWidgets* pages = host_.shell.stock_widgets())
        for (const auto& [kind, directions] : *pages)
            for (const auto& [direction, widgets] : directions) {
                const auto it = widgets.find("tax_profile_combo");
                // Not every page has this combo, and its pointer may be null; qobject_cast gives
                // null for that and for a widget of another class, so both are passed over.
                if (it != widgets.end())
                    if (auto* combo = qobject_cast<QComboBox*>(it->second.data())) combos.push_back(combo);
            }
    for (QComboBox* combo : combos) {
        // The choice is remembered by profile id and not by position, since adding, renaming or
        // deleting a profile can move the entries.
        const QString remembered = combo->currentData().toString();
        // Clearing and refilling would otherwise emit index changes that the page's handlers could
        // take for the user's choice. The former blocking state is restored at the end, so a combo
        // that was blocked before stays blocked.
        const bool blocked = combo->blockSignals(true);
        combo->clear();
        combo->addItem(q(CHOOSE_PROFILE), QString());
        for (const db::Record& p : profiles) combo->addItem(q(p.text("name")), q(p.text("id")));
        // Index 0 is the prompt with an empty id. It is chosen when nothing was remembered or when
        // the remembered profile is gone.
        const int at = remembered.isEmpty() ? -1 : combo->findData(remembered);
        combo->setCurrentIndex(at >= 0 ? at : 0);
        combo->blockSignals(blocked);
    }
}

std::optional<db::Record> TaxScreen::selected_profile(const char* no_selection_text) {
    const std::string id = _get_selected_row_id(table("tax_profiles_table"));
    if (id.empty()) {
        host_.shell.show_warning(WARNING_TITLE, no_selection_text);
        return std::nullopt;
    }
    std::optional<db::Record> profile;
    // A lookup that raised has shown its box already, so it returns before the warning for a
    // profile that was not found; the user gets one message per failure.
    if (!guarded_write([&] { profile = managers_.tax_profile_manager.find_by_id(id); })) return std::nullopt;
    if (!profile) host_.shell.show_warning(WARNING_TITLE, "Profil bulunamad\xC4\xB1.");
    return profile;
}

void TaxScreen::_add_tax_profile() {
    if (!is_admin()) return;
    const auto data = tax_profile_dialog(std::nullopt);
    if (!data) return;
    // The record is kept in a variable because its id is needed twice: add_item stores the profile
    // under it and the items are then saved for it. The profile goes first so that its taxes have
    // something to belong to; cancelling the second dialog leaves a profile without taxes.
    const db::Record profile = db::records::TaxProfile().make(*data);
    if (!guarded_write([&] { managers_.tax_profile_manager.add_item(profile); })) return;
    if (const auto items = _open_tax_profile_items_dialog(profile)) {
        try {
            _save_tax_profile_items(profile.text("id"), *items);
        } catch (const std::exception& e) {
            host_.shell.show_critical("Hata", std::string(ITEMS_NOT_SAVED) + e.what());
            return;
        }
    }
    _refresh_taxes_ui();
    _refresh_tax_profile_pos_combos();
}

void TaxScreen::_edit_tax_profile() {
    if (!is_admin()) return;
    const auto profile =
        selected_profile("L\xC3\xBCtfen d\xC3\xBCzenlemek i\xC3\xA7in bir profil se\xC3\xA7in.");
    if (!profile) return;
    const std::string id = profile->text("id");
    const auto data = tax_profile_dialog(profile);
    if (!data) return;
    guarded_write([&] { managers_.tax_profile_manager.update_item(id, *data); });
    _refresh_taxes_ui();
    // A new name has to reach the combos of the counter-sale pages too, which the table refresh
    // does not touch.
    _refresh_tax_profile_pos_combos();
}

void TaxScreen::_delete_tax_profile() {
    if (!is_admin()) return;
    const std::string id = _get_selected_row_id(table("tax_profiles_table"));
    if (id.empty()) {
        host_.shell.show_warning(WARNING_TITLE, "L\xC3\xBCtfen silmek i\xC3\xA7in bir profil se\xC3\xA7in.");
        return;
    }
    if (!host_.shell._show_confirm_dialog("Onay", "Se\xC3\xA7ili vergi profili silinsin mi?")) return;
    bool deleted = false;
    // A refusal comes in two ways: an exception, already shown by guarded_write, or a plain false,
    // which gets its own warning here. The && keeps the two boxes from appearing together.
    if (guarded_write([&] { deleted = managers_.tax_profile_manager.delete_item(id); }) && !deleted)
        host_.shell.show_warning(WARNING_TITLE, "Profil silinemedi.");
    _refresh_taxes_ui();
    _refresh_tax_profile_pos_combos();
}

void TaxScreen::_edit_tax_profile_items() {
    if (!is_admin()) return;
    const auto profile = selected_profile("L\xC3\xBCtfen bir profil se\xC3\xA7in.");
    if (!profile) return;
    const std::string id = profile->text("id");
    const auto items = _open_tax_profile_items_dialog(*profile);
    if (!items) return;
    try {
        _save_tax_profile_items(id, *items);
    } catch (const std::exception& e) {
        host_.shell.show_critical("Hata", std::string(ITEMS_NOT_SAVED) + e.what());
        return;
    }
    // The sale combos need no refresh here, because they show names and ids and neither changes
    // with the profile's taxes.
    _refresh_taxes_ui();
}

}  // namespace varnek::ui
