// The row actions of the stock pages (a group's new unit cost, deleting a
// row) and the manual entries and exits: the scrap and Ziynet form, and
// the quick batch of barcoded gold pieces.

#include <QDialog>

#include "core/config/formats.h"
#include "core/db/data_manager.h"
#include "core/errors.h"
#include "core/logging.h"
#include "core/number_text.h"
#include "core/text.h"
#include "modules/cash/currency_manager.h"
#include "modules/crm/customer_history_manager.h"
#include "modules/stock/gold_batch_booking.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_corrections.h"
#include "modules/stock/stock_errors.h"
#include "modules/stock/stock_manager.h"
#include "modules/stock/stock_movement_manager.h"
#include "ui/crm/customer_page.h"
#include "ui/dialogs/payment/gold_batch_dialog.h"
#include "ui/host/page_set.h"
#include "ui/prompter.h"
#include "ui/stock/barcode_created_opener.h"
#include "ui/stock/manual_stock_dialog.h"
#include "ui/stock/stock_screens.h"

namespace varnek::ui {
namespace {

Logger log() { return get_logger("ui.stock"); }

// Goes through QString because the text is UTF-8: lowering it byte by byte would leave letters
// such as "Ş" unchanged.
std::string lower(const std::string& s) { return QString::fromStdString(s).toLower().toStdString(); }

// Fills every "{field}" in a language text, so "{item} ({currency})" with field "currency" and
// value "TRY" gives "{item} (TRY)". Calls are nested to fill several fields.
std::string with_field(std::string text, const char* field, const std::string& value) {
    return text::replace_all(std::move(text), std::string("{") + field + "}", value);
}

// The cost a person typed: "," read as ".", then digits with at most one
// point (no exponent, no "nan" or "inf").
std::optional<double> typed_cost(const std::string& typed) {
    // "1,5" reads as 1.5. Thousands marks are not understood: "1.234,56" turns into "1.234.56",
    // which has two points and is refused.
    return number::typed_amount(text::replace_all(typed, ",", "."));
}

}  // namespace

// Reads the selected row into plain values that both row actions work from. None comes back
// without a table or a selection; a row with an empty first column still gives its row number, but
// with an empty id and label, so callers check the id before a lookup.
std::optional<StockScreens::Selection> StockScreens::selection(const StockStatusPage& p) const {
    if (!p.stock_table) return std::nullopt;
    const QList<QTableWidgetItem*> selected = p.stock_table->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    Selection s;
    // Only the first selected item counts, even if the selection spans several rows.
    s.row = selected.first()->row();
    if (const QTableWidgetItem* first = p.stock_table->item(s.row, 0)) {
        s.id = first->data(Qt::UserRole).toString().toStdString();
        s.label = first->text().toStdString();
    }
    return s;
}

// ---- the group price ------------------------------------------------------------------

void StockScreens::_update_stock_item_price(const std::string& stock_type) {
    // Asks for a new unit cost in the display currency, converts it to the base currency and
    // applies it to the whole group behind the selected row. Each early return comes before the
    // write, so a cancelled or refused entry changes nothing.
    StockStatusPage* p = page(stock_type);
    if (!p) return;
    stock::StockManager& manager = host.services.stock_manager_of(stock_type);
    const auto sel = selection(*p);
    if (!sel) {
        shell().show_warning(text("warning"), with_field(text("no_selection"), "item_type", lower(text("stock_status"))));
        return;
    }
    // A branch line of the all-branches view carries no row of this
    // profile, and nothing may be written there.
    if (shell().is_boss_mode()) {
        shell().show_critical(text("error"), db::READ_ONLY_UPDATE_MESSAGE);
        return;
    }
    // An empty id skips the lookup, and a row whose record is not found ends the action without a
    // box.
    const auto record = sel->id.empty() ? std::nullopt : manager.find_by_id(sel->id);
    if (!record) return;
    // Fetched once and used for the prompt, the shown cost and the conversion back, so the typed
    // number is read in the currency the person saw.
    const std::string currency = shell().display_currency();
    cash::CurrencyManager& money = host.services.currency_manager;
    const std::string label = with_field(with_field(text("new_unit_price_prompt"), "item", record->text("item_type")),
                                         "currency", currency);
    // Costs are stored in the base currency. If one display unit is worth 40 base units, a stored
    // 4000 is offered as 100.00, and typing 110 stores 4400. A cost that is not a number is
    // offered as 0.
    const double shown = money._convert_to_display_currency(record->get("purchase_price_base").to_number().value_or(0),
                                                            currency);
    const auto typed = shell().ask_text(text("update_stock_price"), label, number::fixed(shown, 2));
    // Cancelling and clearing the field both leave the price as it was.
    if (!typed || typed->empty()) return;

    const auto value = typed_cost(*typed);
    // Zero is accepted as a cost; only negative or unreadable input is refused.
    if (!value || *value < 0) {
        shell().show_critical(text("error"), text("invalid_value"));
        return;
    }
    const double new_cost = money._convert_to_base_currency(*value, currency);
    QTableWidget* t = p->stock_table;
    // Takes the group's key from the cell the person sees and falls back to the record's field
    // when the cell is absent or blank.
    const auto cell_or = [&](int column, const std::string& fallback) {
        const QTableWidgetItem* item = t->item(sel->row, column);
        const std::string v = item ? item->text().toStdString() : std::string();
        return v.empty() ? fallback : v;
    };
    const std::string item_type = cell_or(0, record->text("item_type"));
    // The depot sits in column 2 on the product page and in column 1 on the others; a change to
    // the table's columns has to be followed here.
    const std::string depot = cell_or(p->is_product() ? 2 : 1, record->text("depot_name"));
    try {
        // Given the item type and depot along with the id, since the cost belongs to the group
        // rather than to one row. A refused value gets the same box as unreadable input, while
        // other errors are also logged.
        stock::update_stock_group_price(manager, sel->id, item_type, depot, new_cost);
    } catch (const InvalidValueError&) {
        shell().show_critical(text("error"), text("invalid_value"));
        return;
    } catch (const std::exception& e) {
        log().exception(std::string("Stok fiyat güncelleme hatası: ") + e.what(), e);
        shell().show_critical(text("error"), std::string("Fiyat güncellenemedi: ") + e.what());
        return;
    }
    shell().update_all_displays();
    shell()._show_status_message(with_field(text("stock_price_updated"), "item", record->text("item_type")));
}

// ---- deleting a row ---------------------------------------------------------------------

void StockScreens::_delete_stock_item(const std::string& stock_type) {
    // Checks run from permission to selection to read-only view to barcodes, and the confirmation
    // is asked only after all of them pass.
    const Map& user = shell().current_user();
    const bool admin = is_admin();
    std::vector<std::string> permissions;
    // Permissions that are not a list leave the vector empty, so a user who is not an admin is
    // then refused.
    if (user.get("permissions").is_list())
        for (const Value& v : user.get("permissions").as_list()) permissions.push_back(v.to_text());
    const auto has = [&](const char* key) {
        return std::find(permissions.begin(), permissions.end(), key) != permissions.end();
    };
    // Anyone but an admin needs both "delete_all" and "delete_stock": holding just "delete_stock"
    // stops here, holding just "delete_all" stops at the next check.
    if (!admin && !has("delete_all")) {
        shell().show_critical("Yetki Hatası", "Bu kaydı silmeye yetkiniz yok.\n(Yönetici onayı gerekir)");
        return;
    }
    if (!admin && !has("delete_stock")) {
        shell().show_critical("Yetki Hatası",
                              "Bu işlemi (Stok Silme) yapmaya yetkiniz yok.\nSadece Yöneticiler silebilir.");
        return;
    }
    StockStatusPage* p = page(stock_type);
    if (!p) return;
    stock::StockManager& manager = host.services.stock_manager_of(stock_type);
    const auto sel = selection(*p);
    // Unlike the price update, a missing selection ends the action without a warning.
    if (!sel) return;
    if (shell().is_boss_mode()) {
        shell().show_critical(text("error"), db::READ_ONLY_DELETE_MESSAGE);
        return;
    }
    // A record carrying a barcode is turned away to a manual exit or a sale. With no record found
    // the check does not apply, and the result of delete_item() decides below.
    if (const auto record = sel->id.empty() ? std::nullopt : manager.find_by_id(sel->id);
        record && !record->text("unique_barcode").empty()) {
        shell().show_warning("Uyarı", "Barkodlu stok grupları buradan silinemez.\nLütfen 'Manuel "
                                             "çıkış' veya 'Satış' işlemi yapın.");
        return;
    }
    if (!shell()._show_confirm_dialog(text("delete_selected_stock"), "'" + sel->label + "' - " + text("confirm_delete_prompt")))
        return;
    // A false result is reported and the displays are left alone; only a completed deletion
    // refreshes them.
    if (manager.delete_item(sel->id)) {
        shell().update_all_displays();
        shell()._show_status_message("Stock item '" + sel->label + "' deleted.");
    } else {
        shell().show_critical(text("error"), "Failed to delete " + sel->label + " from stock.");
    }
}

// ---- manual entry and exit ------------------------------------------------------------

void StockScreens::_manual_stock_action(const std::string& stock_type, const std::string& mode) {
    // Products go to the batch dialog instead of the form, with "In" becoming "Purchase" and any
    // other mode "Sale". The other stock types use the form below.
    if (stock_type == "Product") {
        _open_gold_batch_dialog(mode == "In" ? "Purchase" : "Sale");
        return;
    }
    stock::ProductDefinitionManager& definitions = host.services.definition_manager_of(stock_type);
    stock::StockManager& stock = host.services.stock_manager_of(stock_type);
    const std::vector<std::string> products = definitions.get_product_names();
    const std::vector<std::string> depots = shell()._get_accessible_depots();
    // The form needs at least one product and one accessible depot to offer. Products are checked
    // first, so when both lists are empty only that warning appears.
    if (products.empty()) {
        shell().show_warning("Uyarı", "önce ürün tanımlamalısınız.");
        return;
    }
    if (depots.empty()) {
        shell().show_warning("Uyarı", "Erişim izniniz olan depo bulunamadı.");
        return;
    }
    ManualStockDialog dialog(mode, stock_type, products, depots, shell().lang(), shell().window());
    if (app_prompter().run_dialog(dialog) != QDialog::Accepted) return;
    // The keys read below must match those written by ManualStockDialog::get_data().
    const Map data = dialog.get_data();
    stock::ManualStockRequest request;
    request.mode = mode;
    request.product = data.get("product").to_text();
    request.depot = data.get("depot").to_text();
    request.quantity = data.get("quantity").to_number().value_or(0);
    request.price = data.get("price").to_number().value_or(0);
    request.currency = data.get("currency").to_text();
    request.description = data.get("description").to_text();
    request.user = shell().current_user().get("name").to_text();
    // Ends quietly on an empty or unreadable quantity, which the form returns as 0. Written as a
    // negated comparison so that NaN stops here too.
    if (!(request.quantity > 0)) return;
    // movements() may give a null pointer, so it is tested before being dereferenced for the
    // booking.
    if (!movements()) {
        shell().show_critical("Hata", "Stok hareket kaydı açık değil.");
        return;
    }
    try {
        // False means the stock did not cover the request and earns a warning; other failures
        // arrive as exceptions and are logged. The refresh and the success message are reached
        // only when the booking went through.
        if (!stock::book_manual_stock(stock, *movements(), request)) {
            shell().show_warning("Hata", "Yetersiz stok!");
            return;
        }
    } catch (const std::exception& e) {
        log().exception(std::string("Manuel stok işlemi başarısız: ") + e.what(), e);
        shell().show_critical("Hata", e.what());
        return;
    }
    shell().update_all_displays();
    shell()._show_status_message("işlem Başarılı: " + request.product);
}

// ---- the quick gold batch -------------------------------------------------------------

void StockScreens::_open_gold_batch_dialog(const std::string& mode) {
    // Books a batch of barcoded pieces for one person: the depots the user may access go into the
    // dialog, and its data goes to book_gold_batch() together with the mode.
    const std::vector<std::string> depots = shell()._get_accessible_depots();
    if (depots.empty()) {
        shell().show_warning("Hata", "Erişim izniniz olan hiçbir depo bulunamadı.");
        return;
    }
    ProfileServices& s = host.services;
    payment::GoldBatchDialog dialog(mode, s.stock_manager, s.product_manager, depots, shell().window());
    if (app_prompter().run_dialog(dialog) != QDialog::Accepted) return;
    const Map batch = dialog.get_data();
    std::string person;
    // The batch is booked for whoever is shown in the customer page's search box, read after the
    // dialog closes. Without that box, or with it blank, the cash customer stands in.
    if (const QComboBox* picker = held(shell().pages().customer, &CustomerPage::acc_search_combo))
        person = picker->currentText().toStdString();
    if (person.empty()) person = stock::CASH_CUSTOMER;
    // Declared outside the try block because the label dialog needs the barcodes after booking has
    // succeeded.
    std::vector<std::string> booked;
    try {
        // The services in braces are passed by position, so their order has to follow the
        // parameter's definition.
        booked = stock::book_gold_batch(
            mode, batch, person,
            {s.stock_manager, s.product_manager, s.barcode_history_manager, s.customer_history_manager,
             &s.currency_manager});
    } catch (const std::exception& e) {
        log().exception(std::string("Hızlı altın işlemi başarısız: ") + e.what(), e);
        shell().show_critical("Hata", e.what());
        return;
    }
    // Labels for what came in, once it is stored.
    if (mode == "Purchase" && !booked.empty()) open_barcode_created_dialog(booked, shell().window());
    shell().update_all_displays();
    // The message reports the quantity entered in the dialog, not the number of barcodes returned;
    // a null total is shown as 0.
    const Value& count = batch.get("total_qty");
    shell().show_information("Başarılı", (count.is_null() ? std::string("0") : count.to_text()) +
                                                            " adet ürün '" + batch.get("depot").to_text() +
                                                            "' deposuna işlendi.");
}

}  // namespace varnek::ui
