// Permissions and access scopes, validators, the number and date readers,
// the confirmation box, clipboard, icons, and what the controllers and the
// zakat calculator read of the window.

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMetaEnum>
#include <QStyle>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>

#include "core/config/app_config.h"
#include "core/number_text.h"
#include "core/text.h"
#include "modules/calculations/line_arithmetic.h"
#include "modules/cash/account_managers.h"
#include "modules/cash/financial_transaction_manager.h"
#include "modules/crm/debt_manager.h"
#include "modules/crm/person_manager.h"
#include "modules/stock/depot_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"
#include "ui/finance/lang_text.h"
#include "ui/main_window/main_window.h"
#include "ui/prompter.h"
#include "ui/tools/utility_manager.h"

namespace varnek::ui {

namespace {

bool is_admin(const Map& user) { return user.get("role").to_text() == "admin"; }

// The ids of a scope list of a staff user; empty when none was given.
std::vector<std::string> allowed_ids(const Map& user, const char* key) {
    std::vector<std::string> ids;
    const Value& v = user.get(key);
    if (v.is_list())
        for (const Value& id : v.as_list()) ids.push_back(id.to_text());
    return ids;
}

bool contains(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

template <typename Manager>
std::vector<db::Record> accessible_accounts(const Map& user, Manager& manager, const char* key) {
    std::vector<db::Record> all = manager.get_all();
    if (is_admin(user)) return all;
    const std::vector<std::string> ids = allowed_ids(user, key);
    std::vector<db::Record> out;
    for (db::Record& a : all)
        if (contains(ids, a.get("id").to_text())) out.push_back(std::move(a));
    return out;
}

QStyle::StandardPixmap pixmap_named(const std::string& name, bool* found) {
    const QMetaEnum e = QMetaEnum::fromType<QStyle::StandardPixmap>();
    const int v = e.keyToValue(name.c_str(), found);
    return static_cast<QStyle::StandardPixmap>(v);
}

}  // namespace

// ---- permissions and scopes -----------------------------------------------------

bool VaridorAzazuZav::has_permission(const std::string& perm_id) const {
    if (is_admin(current_user_)) return true;
    const Value perms = current_user_.get("permissions", List{});
    if (perms.is_string()) return perms.as_string() == "ALL";
    if (!perms.is_list()) return false;
    for (const Value& p : perms.as_list())
        if (p.is_string() && p.as_string() == perm_id) return true;
    return false;
}

std::vector<std::string> VaridorAzazuZav::_get_accessible_depots() {
    std::vector<std::string> names = depot_manager_->get_depot_names();
    if (is_admin(current_user_)) return names.empty() ? std::vector{config::get_default_depot_name()} : names;
    const std::vector<std::string> ids = allowed_ids(current_user_, "allowed_depots");
    if (ids.empty()) return {};
    std::vector<std::string> allowed_names;
    for (const db::Record& d : depot_manager_->get_all())
        if (contains(ids, d.get("id").to_text())) allowed_names.push_back(d.get("name").to_text());
    std::vector<std::string> out;
    for (const std::string& n : names)
        if (contains(allowed_names, n)) out.push_back(n);
    return out;
}

// ---- validators and readers --------------------------------------------------------

QRegularExpressionValidator* VaridorAzazuZav::_create_float_validator(int precision) {
    const QString pattern =
        precision <= 0 ? QString(R"(^\d*$)") : QString(R"(^$|^\d+([.,]\d{0,%1})?$)").arg(precision);
    return new QRegularExpressionValidator(QRegularExpression(pattern));
}

QRegularExpressionValidator* VaridorAzazuZav::_create_date_validator() {
    return new QRegularExpressionValidator(
        QRegularExpression(R"(^(0[1-9]|[12][0-9]|3[01])\.(0[1-9]|1[012])\.\d{4}$)"));
}

bool VaridorAzazuZav::_show_confirm_dialog(const std::string& title, const std::string& message) {
    return app_prompter().question(this, title, message);
}

std::optional<double> VaridorAzazuZav::get_float_from_entry(QLineEdit* line_edit_widget, const std::string& field_name,
                                                            bool allow_zero, std::optional<int> precision) {
    const std::string raw = text::strip(line_edit_widget->text().toStdString());
    if (raw.empty()) {
        if (!field_name.empty()) {
            const std::string missing = lang_["missing_info"].to_text();
            app_prompter().warning(this, missing, "'" + field_name + "' " + finance::lower(missing) + ".");
            line_edit_widget->setFocus();
        }
        return std::nullopt;
    }
    std::optional<double> value;
    if (const auto parsed = number::typed_amount(raw)) {
        try {
            value = calculations::parse_decimal_input(repr_float(*parsed), allow_zero);
        } catch (const InvalidValueError&) {
        }
    }
    if (!value) {
        app_prompter().critical(this, lang_["error"].to_text(),
                                "'" + field_name + "' " + finance::lower(lang_["invalid_value"].to_text()) +
                                    ". Geçerli bir sayı giriniz.\n(Girdiğiniz: " + raw + ")");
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

std::optional<std::string> VaridorAzazuZav::get_date_from_entry(QWidget* line_edit_widget,
                                                                const std::string& field_name, bool is_optional) {
    std::string date_str;
    if (auto* edit = qobject_cast<QLineEdit*>(line_edit_widget))
        date_str = text::strip(edit->text().toStdString());
    else if (auto* date_edit = qobject_cast<QDateEdit*>(line_edit_widget))
        date_str = date_edit->date().toString("dd.MM.yyyy").toStdString();
    if (date_str.empty()) {
        if (is_optional) return std::string();
        const std::string missing = lang_["missing_info"].to_text();
        app_prompter().warning(this, missing, "'" + field_name + "' " + finance::lower(missing) + ".");
        if (line_edit_widget) line_edit_widget->setFocus();
        return std::nullopt;
    }
    static const std::regex form(R"(^(\d{1,2})\.(\d{1,2})\.(\d{4})$)");
    std::smatch m;
    if (std::regex_match(date_str, m, form) && QDate::isValid(std::stoi(m[3]), std::stoi(m[2]), std::stoi(m[1])))
        return date_str;
    const std::string bad = lang_["invalid_format"].to_text();
    app_prompter().critical(this, bad, "'" + field_name + "' " + finance::lower(bad) + ". Expected DD.MM.YYYY.");
    line_edit_widget->setFocus();
    return std::nullopt;
}

void VaridorAzazuZav::_copy_text_to_clipboard(const std::string& text) {
    if (text.empty()) return;
    QApplication::clipboard()->setText(QString::fromStdString(text));
    _show_status_message("Metin kopyalandı!", 2000);
}

QIcon VaridorAzazuZav::_get_icon(const std::string& icon_name) {
    static const std::map<std::string, std::string> icon_mapping{
        {"dashboard", "SP_TitleBarMenuButton"},
        {"home", "SP_ComputerIcon"},
        {"transaction", "SP_FileDialogDetailedView"},
        {"stock", "SP_FileDialogListView"},
        {"repair", "SP_ToolBarHorizontalExtensionButton"},
        {"transactions", "SP_FileLinkIcon"},
        {"cash", "SP_DriveHDIcon"},
        {"card", "SP_DriveNetIcon"},
        {"depot", "SP_DirHomeIcon"},
        {"contacts", "SP_DesktopIcon"},
        {"accounts", "SP_DirLinkIcon"},
        {"exchange", "SP_BrowserReload"},
        {"report", "SP_DialogApplyButton"},
        {"agenda", "SP_FileDialogDetailedView"},
        {"search", "SP_FileDialogStart"},
        {"calculator", "SP_CommandLink"},
        {"settings", "SP_DirOpenIcon"}};
    const QString file = QString::fromStdString(icon_name + ".png");
    for (const QString& dir : {QString::fromStdString(config::paths().resources_dir), QDir::current().filePath("Resources")}) {
        const QString path = QDir(dir).filePath(file);
        if (QFileInfo::exists(path)) return QIcon(path);
    }
    bool found = false;
    if (const auto it = icon_mapping.find(icon_name); it != icon_mapping.end()) {
        const auto p = pixmap_named(it->second, &found);
        if (found) return style()->standardIcon(p);
    }
    if (icon_name.starts_with("SP_")) {
        const auto p = pixmap_named(icon_name, &found);
        if (found) return style()->standardIcon(p);
    }
    return QIcon();
}

// ---- what the controllers read ------------------------------------------------------

std::optional<Map> VaridorAzazuZav::run_edit_transaction_dialog(const Map&) {
    // The transaction edit dialog comes with the shared dialogs; until then
    // an edit is refused as cancelled.
    return std::nullopt;
}

void VaridorAzazuZav::populate_table_in_batches(QTableWidget* table, int count,
                                                const std::function<void(int)>& fill_row) {
    utility_manager->_populate_table_in_batches(table, count, fill_row);
}

std::vector<db::Record> VaridorAzazuZav::get_all(const std::string& manager_name) {
    if (manager_name == "person_manager") return person_manager_->get_all();
    if (manager_name == "product_manager") return product_manager_->get_all();
    if (manager_name == "scrap_manager") return scrap_manager->get_all();
    if (manager_name == "ziynet_manager") return ziynet_manager->get_all();
    if (manager_name == "debt_manager") return debt_manager_->get_all();
    return {};  // the repair records come with the repair screens
}

namespace {

Rows to_rows(const std::vector<db::Record>& records) {
    Rows out;
    for (const db::Record& r : records) out.push_back(r.fields());
    return out;
}

}  // namespace

Rows VaridorAzazuZav::stock_items(zakat::StockKind kind) { return to_rows(_get_stock_manager(kind).get_all()); }

std::optional<Map> VaridorAzazuZav::find_definition(zakat::StockKind kind, const std::string& product_name) {
    auto found = _get_definition_manager(kind).find_by_attribute("product_name", product_name);
    if (!found) return std::nullopt;
    return found->fields();
}

Rows VaridorAzazuZav::cash_accounts() { return to_rows(cash_account_manager_->get_all()); }
Rows VaridorAzazuZav::card_accounts() { return to_rows(card_account_manager_->get_all()); }

std::optional<Map> VaridorAzazuZav::account_balance(const std::string& account_id) {
    for (TransactionManagers* managers : {cash_managers_.get(), card_managers_.get()}) {
        const auto it = managers->find(account_id);
        if (it == managers->end() || !it->second) continue;
        Map balance;
        for (const auto& [currency, amount] : it->second->calculate_balance().entries) balance.set(currency, amount);
        return balance;
    }
    return std::nullopt;
}

Rows VaridorAzazuZav::debts_by_type(const std::string& record_type) {
    return to_rows(debt_manager_->get_debts_by_type(record_type));
}

}  // namespace varnek::ui
