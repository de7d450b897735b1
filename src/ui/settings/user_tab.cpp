/*
 * Builds the account page of the settings: three read-only fields for name, e-mail and phone, and
 * a log-out button. The values are read once from the session's account record while the page is
 * built, and later changes do not reach the fields. The button does nothing but call the given
 * callback.
 */
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/app/cloud_session.h"
#include "ui/host/screen_host.h"
#include "ui/settings/account_tabs.h"

namespace varnek::ui {
namespace {

// A value that is there and not empty (none, "", false and 0 count as
// missing), as text.
std::optional<std::string> present(const Value& v) {
    if (v.is_null()) return std::nullopt;
    // False has to be dropped here, before the conversion to text could turn it into a visible
    // word.
    if (v.is_bool() && !v.as_bool()) return std::nullopt;
    // The number 0 counts as missing but the text "0" does not, as a string is real input even
    // when it reads as zero.
    if (const auto n = v.to_number(); n && *n == 0 && !v.is_string()) return std::nullopt;
    std::string text = v.to_text();
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

UserTab build_user_tab(Shell& shell, app::CloudAccountSession& session, std::function<void()> logout) {
    const config::SafeLangDict& lang = shell.lang();
    auto text = [&](const char* key, const char* fallback) { return QString::fromStdString(lang.text(key, fallback)); };
    UserTab tab;
    // The page has no parent yet, so the caller must place it in a widget or delete it. Everything
    // else built here is its descendant and goes with it.
    tab.page = new QWidget();
    auto* layout = new QVBoxLayout(tab.page);
    auto* session_group = new QGroupBox(text("active_session", "Active Session"), tab.page);
    auto* form = new QFormLayout(session_group);

    const Map record = session.load_account_record();
    // The account record comes first, then the name of the user logged in to the shell, then "-".
    // E-mail and phone have no second source.
    const std::string username = present(record.get("customer_username"))
                                     .value_or(present(shell.current_user().get("username")).value_or("-"));
    const std::string email = present(record.get("customer_email")).value_or("-");
    const std::string phone = present(record.get("customer_phone")).value_or("-");
    auto field = [&](const std::string& value) {
        auto* edit = new QLineEdit(QString::fromStdString(value), session_group);
        edit->setReadOnly(true);
        return edit;
    };
    tab.current_username_display = field(username);
    tab.current_email_display = field(email);
    tab.current_phone_display = field(phone);
    form->addRow(text("username_label", "Username:"), tab.current_username_display);
    form->addRow(text("email_label", "E-Mail:"), tab.current_email_display);
    form->addRow(text("phone_no_short", "Phone No:"), tab.current_phone_display);
    layout->addWidget(session_group);

    auto* operations = new QGroupBox(text("session_operations", "Session Operations"), tab.page);
    auto* operations_layout = new QVBoxLayout(operations);
    tab.logout_user_btn =
        new QPushButton(shell._get_icon("SP_DialogCloseButton"), text("log_out", "Log Out"), operations);
    tab.logout_user_btn->setObjectName("dangerButton");
    // The literal is split before the c because c is a hex digit and would otherwise become part
    // of the escape \xB1.
    tab.logout_user_btn->setToolTip(
        QString::fromUtf8("Mevcut kullan\xC4\xB1" "c\xC4\xB1 oturumunu kapat\xC4\xB1r ve giri\xC5\x9F ekran\xC4\xB1na d\xC3\xB6ner."));
    // The callback is captured by copy since the parameter ends with this function. With the page
    // as context, the connection ends when the page is destroyed.
    QObject::connect(tab.logout_user_btn, &QPushButton::clicked, tab.page, [logout] { logout(); });
    operations_layout->addWidget(tab.logout_user_btn, 0, Qt::AlignLeft);
    layout->addWidget(operations);
    layout->addStretch();
    return tab;
}

}  // namespace varnek::ui
