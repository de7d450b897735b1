/*
 * Carries out the settings and staff actions of the administration screen and holds the checks and
 * error handling that the backup and logo actions share. An action passes require_admin first and
 * then runs its body inside guarded, which turns exceptions into a log entry and an error box.
 * Staff changes go one step further through write_staff, which refills the list and reports the
 * outcome. The profile password lives in the auth repository and is mirrored in the settings as
 * password_enabled and password_hash, so code that changes one must update the other.
 */
#include "ui/admin/admin_manager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QUuid>
#include <stdexcept>

#include "core/auth/auth_repository.h"
#include "core/config/app_config.h"
#include "core/db/data_manager.h"
#include "core/db/settings_manager.h"
#include "core/logging.h"
#include "modules/cash/account_managers.h"
#include "modules/stock/depot_manager.h"
#include "ui/admin/employee_editor_dialog.h"
#include "ui/dialogs/profiles/backup_profile_picker_dialog.h"
#include "ui/prompter.h"

namespace varnek::ui {
namespace {

const Logger& admin_logger() {
    static const Logger logger("ui.admin");
    return logger;
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

const char* const kError = "Hata";
const char* const kSuccess = "Basarili";
const char* const kWarning = "Uyari";
// The column holds 50 characters; a suffix is "_" and four hex digits.
constexpr int kUsernameColumn = 50;
constexpr int kSuffixLength = 5;

// The first `n` characters (code points) of a text.
QString cut(const QString& s, int n) {
    // Counting goes over code points because a QString holds UTF-16 units: a character outside the
    // basic plane takes two of them, and cutting by units could split it in half.
    const QList<uint> points = s.toUcs4();
    if (points.size() <= n) return s;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), n);
}

}  // namespace

// Members are initialised in the order the header declares them, and db, profile_id and auth_repo
// are all taken from settings_manager, so it has to stay declared before them. Without a backup
// service from the caller the offline one is used. The hooks get their defaults in the body and
// can be replaced once the object exists.
AdminManager::AdminManager(ScreenHost& host, AdminWindow& admin_window, std::unique_ptr<BackupService> backup)
    : main_app(host.shell),
      window(admin_window),
      settings_manager(host.services.settings_manager),
      db(settings_manager.db()),
      profile_id(settings_manager.profile_id()),
      auth_repo(std::make_unique<auth::AuthRepository>(settings_manager.data_manager())),
      backup_service(backup ? std::move(backup) : make_offline_backup_service()),
      host_(host) {
    settings_widget = [this](const std::string& name) { return main_app.widget(name); };
    open_file_name = [](QWidget* parent, const std::string& title, const std::string& folder,
                        const std::string& filter) {
        return QFileDialog::getOpenFileName(parent, qs(title), qs(folder), qs(filter)).toStdString();
    };
    backup_profile_picker = [](db::BaseDBAdapter& adapter, const std::string& current,
                               QWidget* parent) -> std::optional<std::vector<std::string>> {
        BackupProfilePickerDialog picker(adapter, current, parent);
        // A dialog that is not accepted becomes "no value", which the backup action tells apart
        // from a list of ids.
        if (app_prompter().run_dialog(picker) != QDialog::Accepted) return std::nullopt;
        return picker.selected_profile_ids();
    };
}

// Defined here and not in the header because the header only forward-declares AuthRepository, and
// unique_ptr needs the complete type to delete it.
AdminManager::~AdminManager() = default;

bool AdminManager::require_admin() {
    // The role is read from the current user at every call, so nothing is remembered between
    // actions. The refusal box is shown here, which lets callers simply return on false.
    if (main_app.current_user().get("role").to_text() == auth::kRoleAdmin) return true;
    main_app.show_critical("Yetki Hatas\xC4\xB1", "Bu i\xC5\x9Flem i\xC3\xA7in y\xC3\xB6netici yetkisi gerekir.");
    return false;
}

void AdminManager::guarded(const char* what, const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        // The `what` text goes only into the log to name the action; the user sees the bare
        // message of the exception.
        admin_logger().error(std::string(what) + ": " + e.what());
        main_app.show_critical(kError, e.what());
    }
}

// ---- staff guard -------------------------------------------------------------

bool AdminManager::has_admin_password(const std::string& id) { return auth_repo->has_admin_password(id); }

void AdminManager::_show_staff_creation_blocked_dialog() {
    const config::SafeLangDict& lang = main_app.lang();
    const int clicked = app_prompter().choice(
        parent(), lang.text("blocked_title", "Blocked"),
        lang.text("staff_creation_blocked_no_admin_password",
                  "This profile has no admin password set.\nYou must set a profile password before adding staff."),
        {lang.text("open_profile_security_settings", "Open Profile Security Settings")}, lang.text("ok", "OK"));
    // The settings button is the only entry in the list of choices, so its index is 0; any other
    // answer just closes the box.
    if (clicked == 0) window._open_profile_security_settings();
}

// ---- settings save -------------------------------------------------------------

void AdminManager::_save_and_apply_settings() {
    if (!require_admin()) return;
    guarded("Ayarlar kaydedilemedi", [this] { save_settings(); });
}

// Reads the widgets and stores the values group by group. A required widget that is missing throws
// and guarded reports it, but there is no rollback: what was stored before that point stays
// stored.
void AdminManager::save_settings() {
    auto widget = [this](const char* name) -> QWidget* {
        QWidget* w = settings_widget(name);
        if (!w) throw std::runtime_error(std::string("Ayar alani bulunamadi: ") + name);
        return w;
    };
    auto line = [&](const char* name) {
        auto* edit = qobject_cast<QLineEdit*>(widget(name));
        if (!edit) throw std::runtime_error(std::string("Ayar alani bulunamadi: ") + name);
        return edit->text().trimmed().toStdString();
    };
    auto combo = [&](const char* name) {
        auto* box = qobject_cast<QComboBox*>(widget(name));
        if (!box) throw std::runtime_error(std::string("Ayar alani bulunamadi: ") + name);
        return box;
    };
    // The address field may be either kind of multi-line editor, so both types are tried before
    // the field is reported as not found.
    auto plain = [&](const char* name) {
        QWidget* w = widget(name);
        if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText().trimmed().toStdString();
        if (auto* t = qobject_cast<QTextEdit*>(w)) return t->toPlainText().trimmed().toStdString();
        throw std::runtime_error(std::string("Ayar alani bulunamadi: ") + name);
    };
    auto store = [this](const char* key, const Value& value) { settings_manager.set_setting(key, value); };

    store("shop_name", line("shop_name_edit"));
    store("shop_phone", line("shop_phone_edit"));
    // The whole company group is read before any of it is stored, so a missing field among these
    // leaves the group as it was.
    const std::string company_name = line("company_name_edit");
    const std::string company_address = plain("company_address_edit");
    const std::string tax_office = line("tax_office_edit");
    const std::string tax_number = line("tax_number_edit");
    const std::string company_phone = line("company_phone_edit");
    const std::string company_email = line("company_email_edit");
    std::string prefix = line("document_prefix_edit");
    // The text is already trimmed, so a prefix of nothing but blanks also becomes "DOC" and an
    // empty prefix is never stored.
    if (prefix.empty()) prefix = "DOC";
    store("company_name", company_name);
    store("company_address", company_address);
    store("tax_office", tax_office);
    store("tax_number", tax_number);
    store("company_phone", company_phone);
    store("company_email", company_email);
    store("document_prefix", prefix);

    const std::string theme = combo("theme_combo")->currentText().toStdString();
    const std::string language = combo("language_combo")->currentText().toStdString();
    const std::string currency = combo("display_currency_combo")->currentText().toStdString();
    // Compared with the language the window was built with, not with the stored one. Someone who
    // switches the language and saves twice without restarting is told about the restart both
    // times.
    const bool language_changed = language != window.current_lang_code();
    store("theme_name", theme);
    store("language", language);
    // The language is written twice, to the settings manager and to the global settings; both have
    // to change together or they would disagree.
    config::set_global_setting("language", Value(language));
    store("display_currency", currency);

    QComboBox* position = combo("tab_position_combo");
    const QVariant data = position->currentData();
    // An entry's data is preferred to its visible text, so the caption can differ from the stored
    // value. An entry with no data, or with empty data, stores its caption.
    const QString position_text =
        data.isValid() && !data.toString().isEmpty() ? data.toString() : position->currentText();
    store("tab_position", position_text.toStdString());
    window._apply_tab_position();

    // The barcode and printer widgets are optional, so the hook is called directly: a missing one
    // is skipped and its setting stays as it is, where the `widget` helper would throw.
    if (auto* barcode = qobject_cast<QCheckBox*>(settings_widget("use_barcode_checkbox")))
        store("use_barcode_system", barcode->isChecked());
    if (auto* type = qobject_cast<QComboBox*>(settings_widget("printer_type_combo")))
        store("printer_type", type->currentText().toStdString());
    if (auto* printer = qobject_cast<QLineEdit*>(settings_widget("printer_name_entry")))
        store("printer_name", printer->text().trimmed().toStdString());

    // Comes after all the other settings, so an error from the password step does not keep them
    // from being stored. Refusing to remove the password only ends that step; the save still
    // finishes and reports success.
    apply_password_field();

    const config::SafeLangDict& lang = main_app.lang();
    std::string message = lang["settings_saved"].to_text();
    if (language_changed) message += "\n\n" + lang["lang_restart_needed"].to_text();
    main_app.show_information(lang["success"].to_text(), message);
    // With a changed language the user has been told to restart, so the running window is not
    // refreshed. Otherwise currency and theme take effect at once; the theme must already be
    // stored, since apply_theme reads it from there.
    if (!language_changed) {
        window.set_display_currency(currency);
        window.apply_theme();
        main_app.update_all_displays(true);
    }
    // The password may just have been set or removed, which decides whether staff can be added, so
    // the guard is applied again, this time without its dialog.
    window._apply_staff_creation_guard(false);
}

// The field shows "******" for a password that is set; anything else typed
// becomes the new password, and an emptied field removes an existing one
// only after the user confirms it.
void AdminManager::apply_password_field() {
    auto* field = qobject_cast<QLineEdit*>(settings_widget("password_edit"));
    if (!field) throw std::runtime_error("Ayar alani bulunamadi: password_edit");
    const std::string password = field->text().trimmed().toStdString();
    // The placeholder means "unchanged". Without this return, saving any other setting would make
    // six asterisks the new password.
    if (password == "******") return;
    if (!password.empty()) {
        auth_repo->set_profile_password(password, profile_id);
        // The hash is read back from the repository instead of being computed again, so that the
        // settings hold exactly the one it keeps.
        const auth::ProfilePasswordState state = auth_repo->get_profile_password_state(profile_id);
        settings_manager.settings.set("password_enabled", true);
        settings_manager.settings.set("password_hash", state.hash);
        return;
    }
    // The question is asked only when there is a password to lose. If the user declines, neither
    // the repository nor the settings are touched; without a password the clearing runs unasked.
    if (auth_repo->has_admin_password(profile_id) &&
        !main_app._show_confirm_dialog(kWarning, "Profil sifresi kaldirilacak. Onayliyor musunuz?"))
        return;
    auth_repo->clear_profile_password(profile_id);
    settings_manager.settings.set("password_enabled", false);
    settings_manager.settings.set("password_hash", "");
}

// ---- staff -----------------------------------------------------------------------

std::string AdminManager::derive_username(const std::string& name) {
    // "Ali Veli" becomes "aliveli", or something like "aliveli_3f9a" when that name is taken. A
    // name of 60 characters is first tried cut to 50; if that is taken, it is cut to 45 so that
    // the five characters of the suffix still fit the column.
    const QString base = qs(name).remove(QChar(' ')).toLower();
    const QString whole = cut(base, kUsernameColumn);
    if (!auth_repo->get_user_by_username(whole.toStdString())) return whole.toStdString();
    const QString suffix = QUuid::createUuid().toString(QUuid::WithoutBraces).left(4);
    return (cut(base, kUsernameColumn - kSuffixLength) + "_" + suffix).toStdString();
}

std::string AdminManager::selected_employee_id() {
    auto* list = qobject_cast<QListWidget*>(settings_widget("emp_list"));
    QListWidgetItem* item = list ? list->currentItem() : nullptr;
    // Empty when the list widget is missing or no row is current; the edit and delete actions take
    // that as nothing to do.
    return item ? item->data(Qt::UserRole).toString().toStdString() : std::string();
}

// A staff write, then the list refilled and the outcome told; the
// repository has rolled a failed write back, and the list stays as it was.
void AdminManager::write_staff(const char* done, const char* failed, const std::function<void()>& write) {
    // Catches errors itself so that the box can begin with the text for this action. They do not
    // travel on to guarded, which means they are shown but not logged.
    try {
        write();
        window.refresh_staff_list();
        main_app.show_information(kSuccess, done);
    } catch (const std::exception& e) {
        main_app.show_critical(kError, failed + std::string(e.what()));
    }
}

void AdminManager::_add_employee() {
    if (!require_admin()) return;
    guarded("Calisan eklenemedi", [this] {
        // Staff may only be added to a profile that has an admin password. The check comes before
        // the editor opens, so nobody fills in a form that would then be refused.
        if (!has_admin_password(profile_id)) {
            _show_staff_creation_blocked_dialog();
            return;
        }
        ProfileServices& s = host_.services;
        EmployeeEditorDialog editor(main_app.lang(), s.depot_manager, s.cash_account_manager, s.card_account_manager,
                                    std::nullopt, parent());
        if (app_prompter().run_dialog(editor) != QDialog::Accepted) return;
        const Map data = editor.get_data();
        const std::string name = data.get("name").to_text();
        const std::string password = data.get("password").to_text();
        if (name.empty() || password.empty()) {
            main_app.show_warning(kError, "Isim ve Sifre zorunludur.");
            return;
        }
        // The record is built inside the callback, so an error while looking up the user name or
        // hashing is reported with the same "Eklenemedi" text as a failed insert.
        write_staff("Calisan eklendi.", "Eklenemedi: ", [&] {
            Map record;
            record.set("username", derive_username(name));
            record.set("name", name);
            record.set("password_hash", auth::AuthRepository::hash_password(password));
            for (const char* key : {"permissions", "allowed_depots", "allowed_cash_accounts", "allowed_card_accounts"})
                record.set(key, data.get(key));
            // The role is fixed and not taken from the editor, so this action creates employees
            // only.
            record.set("role", auth::kRoleEmployee);
            auth_repo->create_staff(record);
        });
    });
}

void AdminManager::_edit_employee() {
    if (!require_admin()) return;
    guarded("Calisan guncellenemedi", [this] {
        const std::string user_id = selected_employee_id();
        if (user_id.empty()) return;
        auto user = auth_repo->get_user_by_id(user_id);
        // The list can be older than the database: a user who is no longer found ends the action
        // without a message.
        if (!user) return;
        auto scopes = [&](const char* type) {
            List out;
            for (const std::string& id : auth_repo->get_access_scopes(user_id, type)) out.push_back(Value(id));
            return Value(std::move(out));
        };
        // The user's row is copied and filled up with permissions and the three kinds of access
        // scope under the names the editor data uses. The editor starts from this copy, while
        // `user` keeps the role for the check below.
        Map staff = *user;
        List permissions;
        for (const std::string& key : auth_repo->get_user_permissions(user_id)) permissions.push_back(Value(key));
        staff.set("permissions", Value(std::move(permissions)));
        staff.set("allowed_depots", scopes(auth::kScopeDepot));
        staff.set("allowed_cash_accounts", scopes(auth::kScopeCashAccount));
        staff.set("allowed_card_accounts", scopes(auth::kScopeCardAccount));

        ProfileServices& s = host_.services;
        EmployeeEditorDialog editor(main_app.lang(), s.depot_manager, s.cash_account_manager, s.card_account_manager,
                                    staff, parent());
        if (app_prompter().run_dialog(editor) != QDialog::Accepted) return;
        const Map data = editor.get_data();
        const std::string password = data.get("password").to_text();
        // An admin's hash follows the profile password; a new password for
        // an admin of a protected profile is the profile password, or the
        // admin could no longer pass both checks of the login.
        const bool profile_password =
            !password.empty() && user->get("role").to_text() == auth::kRoleAdmin && has_admin_password(profile_id);
        write_staff("Calisan guncellendi.", "Guncellenemedi: ", [&] {
            Map record;
            for (const char* key :
                 {"name", "permissions", "allowed_depots", "allowed_cash_accounts", "allowed_card_accounts"})
                record.set(key, data.get(key));
            // An empty password leaves password_hash out of the record. A typed one goes in for an
            // employee, or for an admin of an unprotected profile; for an admin of a protected
            // profile it takes the branch below instead.
            if (!password.empty() && !profile_password)
                record.set("password_hash", auth::AuthRepository::hash_password(password));
            auth_repo->update_user(user_id, record);
            if (profile_password) {
                auth_repo->set_profile_password(password, profile_id);
                // The same mirroring as in apply_password_field: the settings must follow the
                // repository whenever the profile password changes.
                settings_manager.settings.set("password_enabled", true);
                settings_manager.settings.set("password_hash",
                                              auth_repo->get_profile_password_state(profile_id).hash);
            }
        });
    });
}

void AdminManager::_delete_employee() {
    if (!require_admin()) return;
    guarded("Calisan silinemedi", [this] {
        const std::string user_id = selected_employee_id();
        if (user_id.empty()) return;
        if (!main_app._show_confirm_dialog("Sil", "Calisani silmek istediginize emin misiniz?")) return;
        // The role is looked up again at this point, after the confirmation, so the refusal rests
        // on the stored user and not on what the list shows.
        const auto user = auth_repo->get_user_by_id(user_id);
        if (user && user->get("role").to_text() == auth::kRoleAdmin) {
            main_app.show_warning(kError, "Admin hesabi silinemez.");
            return;
        }
        write_staff("Calisan silindi.", "Silinemedi: ", [&] { auth_repo->delete_user(user_id); });
    });
}

}  // namespace varnek::ui
