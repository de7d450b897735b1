#include "ui/app/user_login_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include "core/auth/auth_repository.h"
#include "core/db/settings_manager.h"
#include "ui/prompter.h"

namespace varnek::app {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

List as_value_list(const std::vector<std::string>& items) {
    List out;
    for (const std::string& s : items) out.push_back(Value(s));
    return out;
}

std::string text_of(const Row& row, const char* key) {
    const Value& v = row.get(key);
    return v.is_string() ? v.as_string() : std::string();
}

}  // namespace

UserLoginDialog::UserLoginDialog(db::SettingsManager& settings_manager, config::SafeLangDict lang, QWidget* parent)
    : QDialog(parent),
      repo_(std::make_unique<auth::AuthRepository>(settings_manager.db(), settings_manager.profile_id())),
      lang_(std::move(lang)) {
    setWindowTitle(qs(lang_.text("user_login", "Kullan\xC4\xB1" "c\xC4\xB1 Giri\xC5\x9Fi")));
    auto* form = new QFormLayout(this);
    user_combo = new QComboBox(this);
    users_ = repo_->get_unique_active_users();
    for (const Row& u : users_) {
        const std::string full = text_of(u, "full_name");
        user_combo->addItem(qs(full.empty() ? text_of(u, "username") : full));
    }
    password_edit = new QLineEdit(this);
    password_edit->setEchoMode(QLineEdit::Password);
    form->addRow(qs(lang_.text("username", "Kullan\xC4\xB1" "c\xC4\xB1")), user_combo);
    form->addRow(qs(lang_.text("password", "\xC5\x9E" "ifre")), password_edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(qs(lang_.text("login", "Giri\xC5\x9F")));
    buttons->button(QDialogButtonBox::Cancel)->setText(qs(lang_.text("cancel", "\xC4\xB0ptal")));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

UserLoginDialog::~UserLoginDialog() = default;

void UserLoginDialog::accept() {
    const int index = user_combo->currentIndex();
    if (index < 0 || index >= static_cast<int>(users_.size())) return;
    const Row& user = users_[static_cast<std::size_t>(index)];
    const std::string id = text_of(user, "id");
    if (!repo_->verify_credentials(id, password_edit->text().toStdString())) {
        password_edit->clear();
        ui::app_prompter().warning(this, lang_.text("error", "Hata"),
                                   lang_.text("wrong_password", "\xC5\x9E" "ifre hatal\xC4\xB1!"));
        return;
    }
    const std::string role = text_of(user, "role");
    selected_username = text_of(user, "username");
    selected_user_role = Value(role);
    selected_user_name = Value(text_of(user, "full_name"));
    if (role == auth::kRoleAdmin) {
        selected_user_permissions = Value("ALL");
        selected_allowed_depots.clear();
        selected_allowed_cash.clear();
        selected_allowed_card.clear();
    } else {
        selected_user_permissions = Value(as_value_list(repo_->get_user_permissions(id)));
        selected_allowed_depots = as_value_list(repo_->get_access_scopes(id, auth::kScopeDepot));
        selected_allowed_cash = as_value_list(repo_->get_access_scopes(id, auth::kScopeCashAccount));
        selected_allowed_card = as_value_list(repo_->get_access_scopes(id, auth::kScopeCardAccount));
    }
    QDialog::accept();
}

Map UserLoginDialog::current_user() const {
    const bool admin = selected_user_role.is_string() && selected_user_role.as_string() == auth::kRoleAdmin;
    auto scope = [&](const List& l) { return admin ? Value() : Value(l); };
    Map m;
    m.set("username", selected_username);
    m.set("role", selected_user_role);
    m.set("name", selected_user_name);
    m.set("permissions", selected_user_permissions);
    m.set("allowed_depots", scope(selected_allowed_depots));
    m.set("allowed_cash_accounts", scope(selected_allowed_cash));
    m.set("allowed_card_accounts", scope(selected_allowed_card));
    return m;
}

std::optional<Map> run_user_login(db::SettingsManager& settings_manager, const config::SafeLangDict& lang) {
    UserLoginDialog dialog(settings_manager, lang);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.current_user();
}

}  // namespace varnek::app
