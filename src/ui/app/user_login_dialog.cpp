/*
 * Shows the users of one store profile, checks the typed password and hands the chosen user back
 * as a map. The constructor builds the widgets and fills the user list; each login attempt goes
 * through guarded_verify() to verify_and_accept(), which copies the user's role, permissions and
 * scopes into the selected_* members before it accepts. run_user_login() then turns those members
 * into the map through current_user(), which is meaningful only after acceptance.
 */
#include "ui/app/user_login_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <set>
#include <utility>

#include "core/auth/auth_repository.h"
#include "core/db/settings_manager.h"
#include "core/logging.h"
#include "ui/app/login_style.h"
#include "ui/prompter.h"

namespace varnek::app {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Built at the first message and shared by every later dialog.
const Logger& login_logger() {
    static const Logger logger("ui.login");
    return logger;
}

List as_value_list(const std::vector<std::string>& items) {
    List out;
    for (const std::string& s : items) out.push_back(Value(s));
    return out;
}

// The user list's duplicate key: the text of the value, trimmed and
// lower-cased (a missing value counts as empty).
std::string folded(const Value& v) { return QString::fromStdString(v.to_text()).trimmed().toLower().toStdString(); }

// The first non-empty of the full name and the user name, else `fallback`.
std::string display_name(const Row& row, const std::string& fallback) {
    const std::string full = row.get("full_name").to_text();
    if (!full.empty()) return full;
    const std::string user = row.get("username").to_text();
    return user.empty() ? fallback : user;
}

const char* const kErrorTitle = "Hata";
const char* const kWrongPassword = "Sifre yanlis!";

}  // namespace

// The repository is built from db and profile_id, which works because members are initialised in
// declaration order and both are declared before auth_repo. The settings manager and its database
// adapter are held by reference, so they must outlive the dialog.
UserLoginDialog::UserLoginDialog(db::SettingsManager& settings_manager, config::SafeLangDict lang_table,
                                 QWidget* parent)
    : QDialog(parent),
      sm(settings_manager),
      db(settings_manager.db()),
      profile_id(settings_manager.profile_id()),
      auth_repo(std::make_unique<auth::AuthRepository>(db, profile_id)),
      lang(std::move(lang_table)) {
    const QString title = qs(lang.text("user_login", "User Login"));
    setWindowTitle(title);
    setMinimumSize(520, 260);
    // Replaces the default window flags, so the title bar asks for a title and a close button
    // only. Closing the window rejects the dialog just as Cancel does.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    auto* card = new QFrame(this);
    card->setObjectName("loginCard");
    auto* card_layout = new QVBoxLayout(card);
    card_layout->setContentsMargins(22, 22, 22, 22);

    auto* title_label = new QLabel(title, card);
    title_label->setObjectName("loginTitle");
    card_layout->addWidget(title_label);
    auto* hint = new QLabel(
        qs(lang.text("login_hint", "Select a user. If there is no staff and profile password is off, it can be left blank.")),
        card);
    hint->setObjectName("loginHint");
    hint->setWordWrap(true);
    card_layout->addWidget(hint);

    auto* form = new QFormLayout();
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->setHorizontalSpacing(14);
    form->setVerticalSpacing(12);
    user_combo = new QComboBox(card);
    user_combo->setEditable(false);
    // Needs user_combo, lang and auth_repo in place. It runs outside guarded_verify(), so an
    // exception from the user query leaves the constructor and reaches whoever opens the dialog.
    fill_users();
    pass_edit = new QLineEdit(card);
    pass_edit->setEchoMode(QLineEdit::Password);
    pass_edit->setPlaceholderText(qs(lang.text("password_optional_ph", "Password (leave blank if not needed)")));
    connect(pass_edit, &QLineEdit::returnPressed, this, [this] { guarded_verify(); });
    user_combo->setMinimumHeight(46);
    pass_edit->setMinimumHeight(46);
    form->addRow(qs(lang.text("user", "User")), user_combo);
    form->addRow(qs(lang.text("password", "Password")), pass_edit);
    card_layout->addLayout(form);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    cancel_button = new QPushButton(qs(lang.text("cancel", "Cancel")), card);
    cancel_button->setObjectName("secondaryButton");
    cancel_button->setMinimumHeight(40);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
    login_button = new QPushButton(qs(lang.text("login_btn", "Login")), card);
    login_button->setObjectName("primaryButton");
    login_button->setDefault(true);
    login_button->setMinimumHeight(40);
    connect(login_button, &QPushButton::clicked, this, [this] { guarded_verify(); });
    buttons->addWidget(cancel_button);
    buttons->addWidget(login_button);
    card_layout->addLayout(buttons);

    outer->addWidget(card);
    _apply_styles();
    pass_edit->setFocus();
}

// Defined here because the header only forward-declares AuthRepository, and the unique_ptr needs
// the complete type to delete it.
UserLoginDialog::~UserLoginDialog() = default;

void UserLoginDialog::fill_users() {
    std::set<std::pair<std::string, std::string>> seen;
    Rows admins, staff;
    for (const Row& row : auth_repo->get_all_users()) {
        // The first row of each user name and role pair wins. "Ali " and "ali" with the same role
        // give one entry, but the same name as admin and as staff gives two, since the role is
        // part of the key.
        if (!seen.emplace(folded(row.get("username")), folded(row.get("role"))).second) continue;
        (row.get("role").to_text() == auth::kRoleAdmin ? admins : staff).push_back(row);
    }
    const std::string admin_label = lang.text("role_admin", "Admin");
    const std::string staff_label = lang.text("role_employee", "Staff");
    // The item text is for display only; the user id travels as item data, and verify_and_accept()
    // reads it from there. An admin without a full name whose user name is "ali" appears as "ali
    // (Admin)" under the fallback label.
    for (const Row& row : admins)
        user_combo->addItem(qs(display_name(row, "Y\xC3\xB6netici") + " (" + admin_label + ")"),
                            qs(row.get("id").to_text()));
    // Added at the current end of the list, so this must run after the admins and before the
    // staff. With one group empty there is nothing to separate.
    if (!admins.empty() && !staff.empty()) user_combo->insertSeparator(user_combo->count());
    for (const Row& row : staff)
        user_combo->addItem(qs(display_name(row, "") + " (" + staff_label + ")"), qs(row.get("id").to_text()));
}

// Both password checks end here with the same message, so the screen does not tell which one
// failed. The chosen user stays selected and only the password is emptied. The log falls back to
// the id when the user cannot be found.
void UserLoginDialog::refuse_password(const std::string& user_id) {
    const auto user = auth_repo->get_user_by_id(user_id);
    login_logger().warning("Giris basarisiz: " + (user ? user->get("username").to_text() : user_id));
    ui::app_prompter().warning(this, kErrorTitle, kWrongPassword);
    pass_edit->clear();
    pass_edit->setFocus();
}

// A database failure during the checks must not cross the event loop: the
// dialog stays open for another try.
void UserLoginDialog::guarded_verify() {
    try {
        verify_and_accept();
    } catch (const std::exception& e) {
        login_logger().error(std::string("Giris kontrolu basarisiz: ") + e.what());
        ui::app_prompter().critical(this, kErrorTitle, e.what());
    }
}

// Database exceptions pass through to the caller; the widgets' signals go through guarded_verify()
// for that reason, and a direct caller has to catch them itself.
void UserLoginDialog::verify_and_accept() {
    const QVariant data = user_combo->currentData();
    // An empty combo box yields an invalid QVariant, which becomes an empty id and is refused
    // below before any query runs.
    const std::string user_id = data.isValid() ? data.toString().toStdString() : std::string();
    const std::string password = pass_edit->text().toStdString();
    if (user_id.empty()) {
        ui::app_prompter().warning(this, kErrorTitle, "Kullanici secilmedi.");
        return;
    }
    if (!auth_repo->verify_credentials(user_id, password)) {
        refuse_password(user_id);
        return;
    }
    const auto user_info = auth_repo->get_user_by_id(user_id);
    if (!user_info) return;
    const std::string role = user_info->get("role").to_text();
    selected_user_role = user_info->get("role");
    selected_user_name = user_info->get("full_name");
    selected_username = user_info->get("username").to_text();
    const bool admin = role == auth::kRoleAdmin;
    // The profile password is checked only for an admin, and only when the profile has one;
    // otherwise the user's own password, already accepted above, is enough.
    if (admin && auth_repo->has_admin_password(profile_id) &&
        !auth_repo->verify_profile_password(password, profile_id, true)) {
        refuse_password(user_id);
        return;
    }
    // The scope members start as empty lists, which stand for access to nothing, so an admin's
    // must be reset to none explicitly.
    if (admin) {
        selected_user_permissions = Value("ALL");
        selected_allowed_depots.reset();
        selected_allowed_cash.reset();
        selected_allowed_card.reset();
    } else {
        // These queries all run before accept(), so a failure in any of them leaves the dialog
        // open instead of admitting a user with half-loaded rights. A user without stored scopes
        // gets empty lists.
        selected_user_permissions = Value(as_value_list(auth_repo->get_user_permissions(user_id)));
        selected_allowed_depots = as_value_list(auth_repo->get_access_scopes(user_id, auth::kScopeDepot));
        selected_allowed_cash = as_value_list(auth_repo->get_access_scopes(user_id, auth::kScopeCashAccount));
        selected_allowed_card = as_value_list(auth_repo->get_access_scopes(user_id, auth::kScopeCardAccount));
    }
    // Ends exec() with Accepted, after which run_user_login() reads the results, so it has to stay
    // the last step.
    accept();
}

// The stored theme name, with "Green Harmony" as the default, is resolved together with the custom
// themes into colours, then a palette, then the sheet. It runs once per dialog, so a changed theme
// shows at the next login.
void UserLoginDialog::_apply_styles() {
    const std::string theme = sm.get_setting("theme_name", Value("Green Harmony")).to_text();
    const auto colours = login_theme_colours(theme, _load_custom_themes());
    setStyleSheet(qs(login_style_sheet(login_palette(colours))));
}

Map UserLoginDialog::current_user() const {
    // Keeps none and an empty list apart: none becomes a null value, an empty list stays a list
    // without entries.
    auto scope = [](const std::optional<List>& l) { return l ? Value(*l) : Value(); };
    Map m;
    m.set("username", selected_username ? Value(*selected_username) : Value());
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
    // The map is returned by value, so it outlives the dialog, which is destroyed on return.
    return dialog.current_user();
}

}  // namespace varnek::app
