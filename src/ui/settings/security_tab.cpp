/*
 * Builds the profile group and the password group and returns pointers to the widgets that are
 * read or changed later. The profile name and the password flag are read once, while the page is
 * built, so a later change shows only when someone writes to the fields. The two buttons do
 * nothing but call the given functions.
 */
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/auth/setting_normalizers.h"
#include "core/db/settings_manager.h"
#include "ui/host/screen_host.h"
#include "ui/settings/account_tabs.h"

namespace varnek::ui {

SecurityTab build_security_tab(Shell& shell, const db::SettingsManager& settings, std::function<void()> rename,
                               std::function<void()> export_profile) {
    const config::SafeLangDict& lang = shell.lang();
    auto text = [&](const char* key, const char* fallback) { return QString::fromStdString(lang.text(key, fallback)); };
    SecurityTab tab;
    tab.page = new QWidget();
    auto* layout = new QVBoxLayout(tab.page);

    auto* profile_group = new QGroupBox(text("profile_management", "Profile Management"), tab.page);
    auto* profile_layout = new QFormLayout(profile_group);
    auto* name_row = new QHBoxLayout();
    tab.profile_name_display = new QLineEdit(QString::fromStdString(shell.profile_name()), profile_group);
    // The name can be selected and copied but not typed over; changing it goes through the rename
    // button.
    tab.profile_name_display->setReadOnly(true);
    tab.change_profile_name_btn = new QPushButton(shell._get_icon("SP_FileIcon"),
                                                  text("change_profile_name", "Change Profile Name"), profile_group);
    // The page is the connection's context, so the handler goes when the page is destroyed. The
    // function is called without a test, so both rename and export_profile must hold a callable.
    QObject::connect(tab.change_profile_name_btn, &QPushButton::clicked, tab.page, [rename] { rename(); });
    name_row->addWidget(tab.profile_name_display);
    name_row->addWidget(tab.change_profile_name_btn);
    profile_layout->addRow(text("active_profile", "Active Profile:"), name_row);
    tab.export_profile_btn = new QPushButton(shell._get_icon("SP_DialogSaveButton"),
                                             text("export_profile", "Export Profile"), profile_group);
    tab.export_profile_btn->setToolTip(
        QString::fromUtf8("Mevcut profil dosyas\xC4\xB1n\xC4\xB1 (.varnek) bir klas\xC3\xB6re yedekler/kopyalar."));
    QObject::connect(tab.export_profile_btn, &QPushButton::clicked, tab.page, [export_profile] { export_profile(); });
    profile_layout->addRow(tab.export_profile_btn);
    layout->addWidget(profile_group);

    auto* password_group = new QGroupBox(QString::fromStdString(lang["password_settings"].to_text()), tab.page);
    auto* password_layout = new QFormLayout(password_group);
    tab.password_edit = new QLineEdit(password_group);
    tab.password_edit->setEchoMode(QLineEdit::Password);
    tab.password_edit->setPlaceholderText(
        QString::fromUtf8("\xC5\x9E" "ifre belirlemek i\xC3\xA7in yaz\xC4\xB1n (Kald\xC4\xB1rmak i\xC3\xA7in silin)"));
    // The stored flag is normalised to a bool first, and a missing setting counts as off. Only the
    // flag is read here, not the password. When it is off the field stays empty, which is also
    // what lets the placeholder text show.
    if (auth::normalize_bool_setting(settings.get_setting("password_enabled", false)))
        tab.password_edit->setText("******");
    password_layout->addRow(text("profile_password", "Profile Password:"), tab.password_edit);
    layout->addWidget(password_group);
    layout->addStretch();
    return tab;
}

}  // namespace varnek::ui
