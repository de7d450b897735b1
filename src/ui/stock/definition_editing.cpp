// Adding, updating, deactivating and deleting the definitions of a kind,
// loading the selected one into the form and clearing the form.

#include <QItemSelectionModel>

#include "core/db/records.h"
#include "core/config/app_config.h"
#include "core/number_text.h"
#include "core/text.h"
#include "modules/stock/definition_editing.h"
#include "modules/stock/product_definition_manager.h"
#include "ui/finance/lang_text.h"
#include "ui/host/page_set.h"
#include "ui/stock/definitions_screen.h"

namespace varnek::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
// A null field reads as an empty string, so callers need not ask first whether the kind has that
// field.
std::string trimmed(const QLineEdit* e) { return e ? text::strip(e->text().toStdString()) : std::string(); }
std::string current(const QComboBox* c) { return c ? c->currentText().toStdString() : std::string(); }

// The text starts with the closing quote of the name: the caller puts "'" and the name in front of
// it.
const char* const IN_USE_TEXT =
    "' tanımı stokta veya geçmiş kayıtlarda kullanılıyor.\n\nKURUMSAL KURAL: Veri bütünlüğü için bu kayıt "
    "silinemez.\nSadece 'Devre Dışı' bırakılabilir.";

}  // namespace

// The id is kept as user data of the cell in column 0. The selection may list another cell of the
// row first, so only the row number is taken from it and the cell in column 0 is then read. No
// table, no selection or no cell there gives nullopt.
std::optional<std::string> DefinitionsScreen::selected_id(const DefinitionPage& p) const {
    if (!p.table) return std::nullopt;
    const QList<QTableWidgetItem*> items = p.table->selectedItems();
    if (items.isEmpty()) return std::nullopt;
    const QTableWidgetItem* first = p.table->item(items.first()->row(), 0);
    if (!first) return std::nullopt;
    return first->data(Qt::UserRole).toString().toStdString();
}

// Returns true when the value is too long, after the warning has been shown, so a caller only has
// to return. The limit itself is allowed: with a limit of 50, 50 characters pass and 51 do not.
// The length comes from stock::character_count, not from the size of the string in bytes.
bool DefinitionsScreen::too_long(const std::string& label, const std::string& value, std::size_t limit) {
    if (stock::character_count(value) <= limit) return false;
    shell().show_warning("Uyarı", "'" + label + "' en fazla " + std::to_string(limit) + " karakter olabilir.");
    return true;
}

// Called after a successful write. When emit_data_changed is set, the event is all that is sent
// and refreshing is left to whoever receives it; otherwise the three steps below do it here.
void DefinitionsScreen::changed(const std::string& action, const std::string& stock_type) {
    if (emit_data_changed) {
        emit_data_changed("product_definitions", Map{{"action", action}, {"stock_type", stock_type}});
        return;
    }
    // Outside a window the page itself follows the change.
    _update_generic_product_definition_list(stock_type);
    // This follows the rebuilding of the list, since the button states are taken from the
    // selection the table has by then.
    _update_product_def_button_states(stock_type);
    shell().pages().run(Step::update_product_comboboxes);
}

// Logs and shows the failure but does not throw, so the caller has to return by itself.
void DefinitionsScreen::write_failed(const std::string& what) {
    config::logger().error("Kayıt yazılamadı: " + what);
    shell().show_critical("Hata", what);
}

// The fields that adding and updating have in common. is_active and default_weight_gr are left out
// on purpose of the callers: adding sets both, while an update sets the weight for "Ziynet" only
// and never touches is_active. A page without a workmanship currency box gets the shell's display
// currency.
Map DefinitionsScreen::form_fields(const DefinitionPage& p, const std::string& name, const std::string& category,
                                  const std::string& karat, double workmanship, double purchase, double sale) const {
    return Map{{"product_name", name},
               {"category", category},
               {"karat_purity", karat},
               {"workmanship_fee", workmanship},
               {"workmanship_currency", p.workmanship_curr ? current(p.workmanship_curr) : shell().display_currency()},
               {"default_purchase_price", purchase},
               {"default_sale_price", sale},
               {"purchase_currency", current(p.purchase_curr)},
               {"sale_currency", current(p.sale_curr)}};
}

// Updating and deleting work on the selected row, so their buttons follow the selection. The add
// and clear buttons are left as they are.
void DefinitionsScreen::_update_product_def_button_states(const std::string& stock_type) {
    DefinitionPage* p = page(stock_type);
    if (!p || !p->table) return;
    const bool selected = !p->table->selectedItems().isEmpty();
    for (QPushButton* b : {p->update_btn.data(), p->delete_btn.data()})
        if (b) b->setEnabled(selected);
}

// Reads and checks the whole form before the one write. Each failed check returns with the form
// untouched, so the input can be corrected; the form is cleared only after the record has been
// added.
void DefinitionsScreen::_add_product_definition(const std::string& stock_type) {
    DefinitionPage* p = page(stock_type);
    if (!p) return;
    Shell& sh = shell();
    stock::ProductDefinitionManager& manager = host.services.definition_manager_of(stock_type);

    const std::string name = trimmed(p->product_name);
    if (name.empty()) {
        const std::string missing = text("missing_info");
        sh.show_warning(missing, text("product_name_type") + " " + finance::lower(missing) + ".");
        return;
    }
    const std::string karat = trimmed(p->karat);
    if (too_long(text("product_name_type"), name, stock::DEFINITION_NAME_MAX) ||
        too_long(text("product_karat"), karat, stock::DEFINITION_PURITY_MAX))
        return;
    // The name is tested in its stripped form, the same one that is stored, so blanks around a
    // name do not make it a different one.
    if (stock::active_name_taken(manager, name)) {
        sh.show_warning(text("existing_item"), "'" + name + "' " + text("existing_item") + ".");
        return;
    }
    const auto purchase = sh.get_float_from_entry(p->purchase, text("default_purchase_price"), true);
    const auto sale = sh.get_float_from_entry(p->sale, text("default_sale_price"), true);
    // This tests whether a value was delivered, not whether it is zero: a price of 0.0 goes
    // through, while a missing result for either price ends the call before anything is written.
    if (!purchase || !sale) return;

    // A definition always names its category: an empty choice is the
    // default gold category.
    std::string category = current(p->category);
    if (text::strip(category).empty()) category = text("default_category_gold", "Altın");
    const bool is_product = stock_type == "Product", is_ziynet = stock_type == "Ziynet";
    // Pure grams are read only for "Ziynet" and workmanship only for "Product"; for the other
    // kinds the number is 0.0 and the entry is not read.
    const double gram =
        is_ziynet ? sh.get_float_from_entry(p->ziynet_gram, "Has Gramaj", true).value_or(0.0) : 0.0;
    const double workmanship =
        is_product ? sh.get_float_from_entry(p->workmanship, text("product_workmanship"), true).value_or(0.0) : 0.0;

    Map fields = form_fields(*p, name, category, karat, workmanship, *purchase, *sale);
    // A new definition starts active. Both values have to be in the map before the record is made
    // from it below.
    fields.set("is_active", true);
    fields.set("default_weight_gr", gram);
    const db::Record record = db::records::ProductDefinition().make(fields);
    try {
        manager.add_item(record);
    } catch (const std::exception& e) {
        write_failed(std::string("Tanım eklenemedi: ") + e.what());
        return;
    }
    // The change is announced first and the form cleared last, because clearing also takes away
    // the table's selection, which in turn runs the selection handler.
    changed("after_insert", stock_type);
    sh._show_status_message("Tanım '" + name + "' eklendi.");
    _clear_product_form(stock_type);
}

// Changes the definition of the selected row, not one found by the typed name: the id is taken
// from the table and the record is fetched again from the manager. If either is missing, the call
// ends without a message.
void DefinitionsScreen::_update_product_definition(const std::string& stock_type) {
    DefinitionPage* p = page(stock_type);
    if (!p) return;
    Shell& sh = shell();
    stock::ProductDefinitionManager& manager = host.services.definition_manager_of(stock_type);
    const std::optional<std::string> id = selected_id(*p);
    if (!id) return;
    const std::optional<db::Record> definition = manager.find_by_id(*id);
    if (!definition) return;

    std::string name = trimmed(p->product_name);
    if (name.empty()) {
        sh.show_warning(text("missing_info"), text("product_name_type") + " girilmelidir.");
        return;
    }
    const std::string karat = trimmed(p->karat);
    const std::string category = text::strip(current(p->category));
    if (too_long(text("product_name_type"), name, stock::DEFINITION_NAME_MAX) ||
        too_long(text("product_karat"), karat, stock::DEFINITION_PURITY_MAX))
        return;
    // The definition's own id goes along with the name, since its stored name would otherwise
    // count as taken by itself.
    if (stock::active_name_taken(manager, name, *id)) {
        sh.show_warning(text("existing_item"), "'" + name + "' " + text("existing_item") + ".");
        return;
    }
    const auto purchase = sh.get_float_from_entry(p->purchase, text("default_purchase_price"), true);
    const auto sale = sh.get_float_from_entry(p->sale, text("default_sale_price"), true);
    if (!purchase || !sale) return;
    const bool is_product = stock_type == "Product", is_ziynet = stock_type == "Ziynet";
    const double workmanship =
        is_product ? sh.get_float_from_entry(p->workmanship, text("product_workmanship"), true).value_or(0.0) : 0.0;
    // Empty for every kind but "Ziynet". The weight is then left out of the changes altogether,
    // whereas adding writes 0.0 for those kinds.
    std::optional<double> gram;
    if (is_ziynet) gram = sh.get_float_from_entry(p->ziynet_gram, "Has Gramaj", true).value_or(0.0);

    // Stock rows and sale lines name their definition: one they use keeps
    // its name, or they would lose it (and it could then be deleted).
    const std::string old_name = definition->text("product_name");
    // The comparison comes first, so the search for uses runs only when the name really changes.
    // The old name is the one searched for, because that is what existing rows carry.
    if (name != old_name &&
        stock::definition_in_use(host.services.stock_manager_of(stock_type), sale_manager, old_name)) {
        sh.show_warning("Uyarı", "'" + old_name + "' tanımı stokta veya geçmiş kayıtlarda kullanılıyor; adı değiştirilemez.");
        // Only the renaming is dropped. If "Bilezik" is in use and the form says "Kelepçe", the
        // prices, category and other fields are still saved, under "Bilezik".
        name = old_name;
    }

    Map changes = form_fields(*p, name, category, karat, workmanship, *purchase, *sale);
    if (gram) changes.set("default_weight_gr", *gram);
    try {
        // The record was found above, yet it can be gone by the time of the write, so NotFound is
        // reported as a failure and no change is announced.
        if (stock::update_definition(manager, *id, changes) == stock::DefinitionUpdate::NotFound) {
            write_failed("Tanım güncellenemedi: kayıt artık bulunamıyor.");
            return;
        }
    } catch (const std::exception& e) {
        write_failed(std::string("Tanım güncellenemedi: ") + e.what());
        return;
    }
    changed("after_update", stock_type);
    sh._show_status_message("Tanım güncellendi.");
}

// Ends in one of two ways: a definition that is in use is only made inactive and its record kept,
// while one that is not is deleted. Each way has its own question, and declining it returns before
// anything is written.
void DefinitionsScreen::_delete_product_definition(const std::string& stock_type) {
    Shell& sh = shell();
    if (!sh.has_permission("delete_all")) {
        sh.show_critical("Yetki Hatası", "Bu kaydı silmeye yetkiniz yok.\n(Yönetici onayı gerekir)");
        return;
    }
    DefinitionPage* p = page(stock_type);
    if (!p) return;
    stock::ProductDefinitionManager& manager = host.services.definition_manager_of(stock_type);
    const std::optional<std::string> id = selected_id(*p);
    if (!id) return;
    const std::optional<db::Record> definition = manager.find_by_id(*id);
    if (!definition) return;
    // The name comes from the stored record, not from the form, so text typed but not saved cannot
    // influence the search for uses.
    const std::string name = definition->text("product_name");

    const bool used =
        stock::definition_in_use(host.services.stock_manager_of(stock_type), sale_manager, name);
    std::string status;
    try {
        if (used) {
            if (!sh._show_confirm_dialog("Tanımı Devre Dışı Bırak", "'" + name + IN_USE_TEXT)) return;
            // A false result and an exception both end in write_failed and a return, so the code
            // after the try block runs only when the write succeeded.
            if (!manager.update_item(*id, Map{{"is_active", false}})) {
                write_failed("Tanım devre dışı bırakılamadı.");
                return;
            }
            status = "Definition '" + name + "' disabled (Soft Delete).";
        } else {
            if (!sh._show_confirm_dialog(text("delete"), "'" + name + "' - " + text("confirm_delete_prompt"))) return;
            if (!manager.delete_item(*id)) {
                write_failed("Tanım silinemedi.");
                return;
            }
            status = "Definition '" + name + "' deleted permanently.";
        }
    } catch (const std::exception& e) {
        write_failed(std::string("Tanım silinemedi: ") + e.what());
        return;
    }
    // Both outcomes are announced as "after_delete"; a listener cannot tell from the action
    // whether the record still exists as an inactive one.
    changed("after_delete", stock_type);
    sh._show_status_message(status);
    _clear_product_form(stock_type);
}

// Runs on each change of the table's selection. The values are fetched from the manager by id
// rather than read from the cells, so the form does not depend on which columns the table shows.
void DefinitionsScreen::_product_definition_selected(const std::string& stock_type) {
    _update_product_def_button_states(stock_type);
    DefinitionPage* p = page(stock_type);
    if (!p) return;
    const std::optional<std::string> id = selected_id(*p);
    if (!id) {
        // Clearing the form also clears the selection, but here it is already empty, so no further
        // change is signalled and the two methods do not call each other endlessly.
        _clear_product_form(stock_type);
        return;
    }
    const std::optional<db::Record> d = host.services.definition_manager_of(stock_type).find_by_id(*id);
    if (!d) return;
    p->product_name->setText(q(d->text("product_name")));
    p->karat->setText(q(d->text("karat_purity")));
    p->purchase->setText(q(number::fixed(d->real("default_purchase_price"), 2)));
    p->sale->setText(q(number::fixed(d->real("default_sale_price"), 2)));
    p->purchase_curr->setCurrentText(q(d->text("purchase_currency")));
    p->sale_curr->setCurrentText(q(d->text("sale_currency")));
    p->category->setCurrentText(q(d->text("category")));
    // This field exists only on the "Ziynet" page. The weight is shown with three decimals and a
    // comma: 1.75 becomes "1.750" and then "1,750".
    if (p->ziynet_gram)
        p->ziynet_gram->setText(q(text::replace_all(number::fixed(d->real("default_weight_gr"), 3), ".", ",")));
    if (p->workmanship) p->workmanship->setText(q(number::fixed(d->real("workmanship_fee"), 2)));
    if (p->workmanship_curr) p->workmanship_curr->setCurrentText(q(d->text("workmanship_currency")));
}

// Serves every kind of page, so a field that the kind lacks is null and is skipped.
void DefinitionsScreen::_clear_product_form(const std::string& stock_type) {
    DefinitionPage* p = page(stock_type);
    if (!p) return;
    for (QLineEdit* e : {p->product_name.data(), p->karat.data(), p->ziynet_gram.data(), p->workmanship.data(),
                         p->purchase.data(), p->sale.data()})
        if (e) e->clear();
    for (QComboBox* c : {p->workmanship_curr.data(), p->purchase_curr.data(), p->sale_curr.data()})
        if (c) c->setCurrentText("TRY");
    // The first category becomes the choice again; an empty box has no index 0 to select.
    if (p->category && p->category->count() > 0) p->category->setCurrentIndex(0);
    // With a row selected this runs _product_definition_selected at once, which finds no id and
    // calls this method a second time. That inner call finds nothing left to deselect, so it ends
    // there.
    if (p->table) p->table->clearSelection();
    if (p->product_name) p->product_name->setFocus();
}

}  // namespace varnek::ui
