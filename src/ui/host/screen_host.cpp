/*
 * Gives the screens of an open profile their shared behaviour: picking a manager by stock kind,
 * checking permissions, finding widgets, asking the user and reading typed numbers. Host and shell
 * refer to each other, so a shell helper such as get_all() goes back through host() to the
 * managers. Message boxes go through the process prompter, while the list choice uses Qt's own
 * input dialog. The managers are held by reference and must outlive the host.
 */
#include "ui/host/screen_host.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStringList>
#include <QTableWidget>

#include "core/errors.h"
#include "core/json.h"
#include "core/number_text.h"
#include "core/text.h"
#include "modules/calculations/line_arithmetic.h"
#include "modules/cash/account_managers.h"
#include "modules/cash/scheduled_plans.h"
#include "modules/container/service_container.h"
#include "modules/crm/debt_manager.h"
#include "modules/crm/person_manager.h"
#include "modules/repair/repair_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"
#include "ui/finance/lang_text.h"
#include "ui/host/page_set.h"
#include "ui/prompter.h"

namespace varnek::ui {

namespace {

template <typename Manager>
std::vector<db::Record> accessible(const Map& user, Manager& manager, const std::string& kind) {
    std::vector<db::Record> out;
    for (db::Record& a : manager.get_all())
        if (user_may_use_account(user, kind, a.text("id"))) out.push_back(std::move(a));
    return out;
}

bool is_gold(const stock::StockKind& kind) {
    const std::string& text = kind.text();
    return text == "Product" || text == "Altın";
}

}  // namespace

// ---- services ---------------------------------------------------------------

ProfileServices ProfileServices::of(container::ServiceContainer& c) {
    // The initializers follow the field order of ProfileServices, so a new field needs its entry
    // at the same place. Managers taken with * must already exist in the container; the last four
    // come through get() and may be null.
    return ProfileServices{*c.data_manager,
                           *c.settings_manager,
                           *c.currency_manager,
                           *c.cash_account_manager,
                           *c.card_account_manager,
                           *c.cash_managers,
                           *c.card_managers,
                           *c.person_manager,
                           *c.debt_manager,
                           *c.customer_history_manager,
                           *c.product_manager,
                           *c.scrap_manager,
                           *c.ziynet_manager,
                           *c.stock_manager,
                           *c.scrap_stock_manager,
                           *c.ziynet_stock_manager,
                           *c.depot_manager,
                           *c.barcode_history_manager,
                           *c.repair_manager,
                           *c.service_manager,
                           c.calendar_manager.get(),
                           c.stock_movement_manager.get(),
                           c.tax_engine.get(),
                           c.tax_application_manager.get()};
}

// Any text other than the gold names and "Ziynet" falls to scrap. definition_manager_of() must
// keep the same split, so that a kind's stock and its definitions belong together.
stock::StockManager& ProfileServices::stock_manager_of(const stock::StockKind& kind) const {
    if (is_gold(kind)) return stock_manager;
    if (kind.text() == "Ziynet") return ziynet_stock_manager;
    return scrap_stock_manager;
}

stock::ProductDefinitionManager& ProfileServices::definition_manager_of(const stock::StockKind& kind) const {
    if (is_gold(kind)) return product_manager;
    if (kind.text() == "Ziynet") return ziynet_manager;
    return scrap_manager;
}

// ---- the shell ------------------------------------------------------------------

bool Shell::has_permission(const std::string& perm_id) const {
    const Map& user = current_user();
    if (user.get("role").to_text() == "admin") return true;
    const Value perms = user.get("permissions", List{});
    // A string grants everything when it is exactly "ALL" and otherwise nothing: the string
    // "delete_all" does not grant even that key.
    if (perms.is_string()) return perms.as_string() == "ALL";
    if (!perms.is_list()) return false;
    // Entries are compared with the asked key alone, so "ALL" has its special meaning only as a
    // plain string, not inside a list.
    for (const Value& p : perms.as_list())
        if (p.is_string() && p.as_string() == perm_id) return true;
    return false;
}

QWidget* Shell::widget(const std::string& name) const { return pages().find(name); }

void Shell::set_widget(const std::string& name, QWidget* w) { pages().put(name, w); }

const StockWidgets* Shell::stock_widgets() const {
    const SalePage* sale = pages().sale.data();
    // Points into the sale page itself, so the pointer must not be kept beyond that page.
    return sale ? &sale->stock_widgets : nullptr;
}

void Shell::show_warning(const std::string& title, const std::string& text) {
    app_prompter().warning(window(), title, text);
}

void Shell::show_critical(const std::string& title, const std::string& text) {
    app_prompter().critical(window(), title, text);
}

void Shell::show_information(const std::string& title, const std::string& text) {
    app_prompter().information(window(), title, text);
}

bool Shell::_show_confirm_dialog(const std::string& title, const std::string& message) {
    return app_prompter().question(window(), title, message);
}

std::optional<std::string> Shell::ask_text(const std::string& title, const std::string& label,
                                           const std::string& initial) {
    return app_prompter().text_input(window(), title, label, initial);
}

std::optional<std::string> Shell::choose_item(const std::string& title, const std::string& label,
                                              const std::vector<std::string>& items) {
    QStringList list;
    for (const auto& item : items) list << QString::fromStdString(item);
    bool ok = false;
    const QString chosen = QInputDialog::getItem(window(), QString::fromStdString(title),
                                                 QString::fromStdString(label), list, 0, false, &ok);
    if (!ok) return std::nullopt;
    return chosen.toStdString();
}

std::optional<Map> Shell::run_edit_transaction_dialog(const Map&) { return std::nullopt; }

void Shell::_update_transaction_button_states(QWidget* edit_btn, QWidget* delete_btn, QWidget* table) {
    auto* t = qobject_cast<QTableWidget*>(table);
    const bool selected = t && !t->selectedItems().isEmpty();
    for (QWidget* b : {edit_btn, delete_btn})
        if (b) b->setEnabled(selected);
}

std::string Shell::invalid_number_text(const std::string& field_name, const std::string& typed) const {
    return "'" + field_name + "' " + finance::lower(lang()["invalid_value"].to_text()) +
           ". Geçerli bir sayı giriniz.\n(Girdiğiniz: " + typed + ")";
}

// Strips, parses, checks and only then rounds, so the allow_zero check sees the number before
// rounding: with a precision of 2, an amount of 0.001 is checked as 0.001 and rounded to 0
// afterwards. Empty and refused input both give none, so callers must test the result.
std::optional<double> Shell::get_float_from_entry(QLineEdit* line_edit_widget, const std::string& field_name,
                                                  bool allow_zero, std::optional<int> precision) {
    if (!line_edit_widget) return std::nullopt;
    const config::SafeLangDict& texts = lang();
    const std::string raw = text::strip(line_edit_widget->text().toStdString());
    if (raw.empty()) {
        // Without a field name, an empty field gives none with no message and the focus stays
        // where it was.
        if (!field_name.empty()) {
            const std::string missing = texts["missing_info"].to_text();
            app_prompter().warning(window(), missing, "'" + field_name + "' " + finance::lower(missing) + ".");
            line_edit_widget->setFocus();
        }
        return std::nullopt;
    }
    std::optional<double> value;
    if (const auto parsed = number::typed_amount(raw)) {
        try {
            // The parsed amount is turned back into text for parse_decimal_input(). Its
            // InvalidValueError is swallowed so that refused and unreadable input share the one
            // message below; other exceptions pass on.
            value = calculations::parse_decimal_input(repr_float(*parsed), allow_zero);
        } catch (const InvalidValueError&) {
        }
    }
    if (!value) {
        app_prompter().critical(window(), texts["error"].to_text(), invalid_number_text(field_name, raw));
        line_edit_widget->setFocus();
        return std::nullopt;
    }
    if (precision) {
        // Rounded on the exact binary value, exact halves to even (so 2.675,
        // stored just below, gives 2.67).
        value = number::round_fixed(*value, std::max(*precision, 0));
    }
    return value;
}

void Shell::_show_empty_combo_prompt(const std::string& page_label, std::function<void()> open_callback) {
    const config::SafeLangDict& texts = lang();
    std::string message = texts.text("empty_combo_prompt",
                                     "This list is empty.\nIf you want to predefine items, please open \"{page}\".");
    // The page name goes in after the look-up, so a translated text must keep the "{page}" mark to
    // show it.
    message = text::replace_all(message, "{page}", page_label);
    std::vector<std::string> actions;
    if (open_callback) actions.push_back(texts.text("open_page", "Open Page"));
    const int choice = app_prompter().choice(window(), texts.text("info", "Info"), message, actions, texts.text("ok", "OK"));
    // Index 0 is the "Open Page" button, the only action. The callback is tested again because
    // without it there is no such button, and calling an empty std::function throws.
    if (open_callback && choice == 0) open_callback();
}

std::vector<db::Record> Shell::get_all(const std::string& manager_name) {
    ProfileServices& services = host().services;
    if (manager_name == "person_manager") return services.person_manager.get_all();
    if (manager_name == "product_manager") return services.product_manager.get_all();
    if (manager_name == "scrap_manager") return services.scrap_manager.get_all();
    if (manager_name == "ziynet_manager") return services.ziynet_manager.get_all();
    if (manager_name == "repair_manager") return services.repair_manager.get_all();
    if (manager_name == "debt_manager") return services.debt_manager.get_all();
    // An unknown name gives an empty list, which a caller cannot tell from a manager without
    // records.
    return {};
}

void Shell::populate_table_in_batches(QTableWidget* table, int count, const std::function<void(int)>& fill_row) {
    if (!table) return;
    // Going through zero rows drops the old items; setting the count alone would leave them in the
    // rows that stay.
    table->setRowCount(0);
    table->setRowCount(count);
    // Keeps handlers of the table's signals, such as itemChanged, from running for each cell
    // filled. The block ends when the function returns, also when fill_row throws.
    const QSignalBlocker block(table);
    for (int i = 0; i < count; ++i) fill_row(i);
}

// ---- the host ---------------------------------------------------------------------

std::vector<db::Record> ScreenHost::_get_accessible_cash_accounts() {
    return accessible(shell.current_user(), services.cash_account_manager, "cash");
}

std::vector<db::Record> ScreenHost::_get_accessible_card_accounts() {
    return accessible(shell.current_user(), services.card_account_manager, "card");
}


bool user_may_use_account(const Map& current_user, const std::string& kind, const std::string& account_id) {
    return cash::account_allowed(current_user, kind, account_id);
}

QRegularExpressionValidator* float_validator(int precision) {
    // With a precision of 2, "12", "12," and "12.34" match, while "12.345" and "-1" do not.
    const QString pattern =
        precision <= 0 ? QString(R"(^\d*$)") : QString(R"(^$|^\d+([.,]\d{0,%1})?$)").arg(precision);
    // The caller must give the validator a parent or delete it, since setting it on a line edit
    // does not pass ownership.
    return new QRegularExpressionValidator(QRegularExpression(pattern));
}

Shell* shell_of(QWidget* parent) {
    if (!parent) return nullptr;
    // Shell is not a QWidget, so the cast goes across to another base of the same object and needs
    // dynamic_cast.
    if (auto* shell = dynamic_cast<Shell*>(parent)) return shell;
    // Only this one widget is asked, not its ancestors; an unset property gives a null pointer and
    // so no shell.
    if (auto* holder = parent->property("main_app").value<QObject*>()) return dynamic_cast<Shell*>(holder);
    return nullptr;
}

}  // namespace varnek::ui
