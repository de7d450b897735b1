// Access scopes, validators, the date reader, clipboard, icons and the
// batch filling of long tables.

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMetaEnum>
#include <QStyle>
#include <regex>

#include "core/config/app_config.h"
#include "core/number_text.h"
#include "core/text.h"
#include "modules/crm/debt_manager.h"
#include "modules/stock/depot_manager.h"
#include "core/config/constants.h"
#include "ui/dialogs/transactions/edit_transaction_dialog.h"
#include "ui/finance/lang_text.h"
#include "ui/main_window/main_window.h"
#include "ui/prompter.h"
#include "ui/tools/utility_manager.h"

namespace varnek::ui {

namespace {

// The comparison is exact: a missing role or one in other letter case counts as staff.
bool is_admin(const Map& user) { return user.get("role").to_text() == "admin"; }

// The ids of a scope list of a staff user; empty when none was given.
std::vector<std::string> allowed_ids(const Map& user, const char* key) {
    // Ids are turned into text, so a number 3 and a text "3" in the list both match a record whose
    // id reads "3". A value that is not a list counts as no list at all.
    std::vector<std::string> ids;
    const Value& v = user.get(key);
    if (v.is_list())
        for (const Value& id : v.as_list()) ids.push_back(id.to_text());
    return ids;
}

bool contains(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Looks an icon up by its enum name. The result means something only when found comes back true,
// because an unknown name gives -1, which is no valid pixmap.
QStyle::StandardPixmap pixmap_named(const std::string& name, bool* found) {
    const QMetaEnum e = QMetaEnum::fromType<QStyle::StandardPixmap>();
    const int v = e.keyToValue(name.c_str(), found);
    return static_cast<QStyle::StandardPixmap>(v);
}

}  // namespace

// ---- access scopes -----------------------------------------------------

std::vector<std::string> VaridorAzazuZav::_get_accessible_depots() {
    // An admin gets every depot name, or the default one when there are none, so the list is never
    // empty for an admin. Staff get only the depots whose ids are in their allowed_depots.
    std::vector<std::string> names = depot_manager_->get_depot_names();
    if (is_admin(current_user_)) return names.empty() ? std::vector{config::get_default_depot_name()} : names;
    const std::vector<std::string> ids = allowed_ids(current_user_, "allowed_depots");
    // No scope list means no access, not full access.
    if (ids.empty()) return {};
    // Ids are first turned into names, then the full name list is filtered by them, which keeps
    // the order of get_depot_names. With depots A, B, C and the ids of C and A allowed, the result
    // is A, C.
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
    return float_validator(precision);
}

// Checks only the shape while typing: two-digit day and month and a four-digit year. Day 31 of
// month 02 passes here and is caught by get_date_from_entry. The validator has no parent, so its
// lifetime is up to the receiver.
QRegularExpressionValidator* VaridorAzazuZav::_create_date_validator() {
    return new QRegularExpressionValidator(
        QRegularExpression(R"(^(0[1-9]|[12][0-9]|3[01])\.(0[1-9]|1[012])\.\d{4}$)"));
}

// Three outcomes: the date text, an empty string for an optional field left blank, and nullopt
// once the user has been warned. Callers must tell the empty string from nullopt. A null or
// unsupported widget reads as blank.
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
    // One-digit days and months are accepted, and the text is returned as typed, not padded: 5.3
    // plus a year stays 5.3.
    static const std::regex form(R"(^(\d{1,2})\.(\d{1,2})\.(\d{4})$)");
    std::smatch m;
    // The groups are day, month, year, while isValid wants year, month, day, hence 3, 2, 1. It
    // rejects days the calendar lacks, such as 30.02. At most four digits reach stoi, so it can't
    // overflow.
    if (std::regex_match(date_str, m, form) && QDate::isValid(std::stoi(m[3]), std::stoi(m[2]), std::stoi(m[1])))
        return date_str;
    const std::string bad = lang_["invalid_format"].to_text();
    app_prompter().critical(this, bad, "'" + field_name + "' " + finance::lower(bad) + ". Expected DD.MM.YYYY.");
    // Needs no null check, unlike the branch above: a non-empty text can only have come from a
    // real widget.
    line_edit_widget->setFocus();
    return std::nullopt;
}

void VaridorAzazuZav::_copy_text_to_clipboard(const std::string& text) {
    // Copying nothing keeps the clipboard's present content and shows no message.
    if (text.empty()) return;
    QApplication::clipboard()->setText(QString::fromStdString(text));
    _show_status_message("Metin kopyalandı!", 2000);
}

// Tries an image file first, then the style's standard icon. For "cash" that is cash.png in the
// resources folder, then in Resources under the working directory, then SP_DriveHDIcon. Adding a
// file therefore overrides the built-in icon.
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
    // A caller may also pass a standard pixmap's own name, such as SP_ComputerIcon, which needs no
    // entry in the table.
    if (icon_name.starts_with("SP_")) {
        const auto p = pixmap_named(icon_name, &found);
        if (found) return style()->standardIcon(p);
    }
    // A null icon, which the caller can detect with isNull.
    return QIcon();
}

// ---- edit dialogs --------------------------------------------------------------------

std::optional<Map> VaridorAzazuZav::run_edit_transaction_dialog(const Map& transaction) {
    EditTransactionDialog dialog(transaction, lang_, config::SUPPORTED_CURRENCIES(), this);
    if (app_prompter().run_dialog(dialog) != QDialog::Accepted) return std::nullopt;
    return dialog.get_data();
}

// Cancelling returns a default-constructed answer; accepting returns true together with the edited
// data, copied out before the dialog goes out of scope.
ScheduledEditAnswer run_edit_scheduled_dialog(QWidget* parent, const config::SafeLangDict& lang, const Map& plan,
                                              const std::vector<ScheduledAccountChoice>& accounts) {
    EditScheduledTransactionDialog dialog(plan, lang, accounts, parent);
    if (app_prompter().run_dialog(dialog) != QDialog::Accepted) return {};
    return {true, dialog.get_data()};
}

// ---- batch filling ----------------------------------------------------------------------

void VaridorAzazuZav::populate_table_in_batches(QTableWidget* table, int count,
                                                const std::function<void(int)>& fill_row) {
    utility_manager->_populate_table_in_batches(table, count, fill_row);
}

}  // namespace varnek::ui
