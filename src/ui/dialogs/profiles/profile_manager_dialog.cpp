/*
 * Shows the live profiles in a list and runs creation, deletion and choice on its current row.
 * Each row carries the profile's name as text and its id under Qt::UserRole, so deleting and
 * accepting work from the row without reading the profile list again. Creating a profile reloads
 * the whole list, while deleting one takes out just its row. Database work sits in try blocks that
 * log the error and show it, so a failed step leaves the dialog open.
 */
#include "ui/dialogs/profiles/profile_manager_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "core/auth/auth_repository.h"
#include "core/config/app_config.h"
#include "core/profile_sync_service.h"
#include "core/text.h"
#include "ui/dialogs/profiles/profile_list_parts.h"
#include "ui/prompter.h"

namespace varnek::ui {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string ss(const QString& s) { return s.toStdString(); }
std::string quoted(const std::string& name) { return "'" + name + "'"; }

// `{profile_name}` replaced as text, so a translation may place it anywhere.
std::string with_name(std::string text, const std::string& name) {
    const std::string mark = "{profile_name}";
    // The search goes on behind the inserted name, so a name that itself contains the mark is not
    // expanded again. Starting over from the beginning would never end for a profile called
    // "{profile_name}".
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + name.size()))
        text.replace(at, mark.size(), name);
    return text;
}

}  // namespace

ProfileManagerDialog::ProfileManagerDialog(config::SafeLangDict lang_table, db::BaseDBAdapter& adapter,
                                           QWidget* parent)
    : QDialog(parent), lang(std::move(lang_table)), db(adapter) {
    setWindowTitle(qs(lang.text("profile_management", "Profile Management")));
    setMinimumSize(450, 450);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(15);

    layout->addWidget(profile_list_heading(qs(lang.text("select_profile", "Select a profile:")), this));
    list_widget = profile_list(this);
    // A double click goes through the same accept as OK, which reads the list's current item
    // rather than the clicked one passed by the signal.
    connect(list_widget, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    layout->addWidget(list_widget);

    auto* row = new QHBoxLayout();
    new_button = tall_profile_button(qs(lang.text("new_profile", "New Profile")), "list-add", "font-weight: bold;", this);
    delete_button = tall_profile_button(qs(lang.text("delete_profile", "Delete Profile")), "edit-delete",
                                "background-color: #e74c3c; color: white; font-weight: bold; border-radius: 4px;", this);
    delete_button->setObjectName("dangerButton");
    connect(new_button, &QPushButton::clicked, this, [this] { create_new_profile(); });
    connect(delete_button, &QPushButton::clicked, this, [this] { delete_selected_profile(); });
    row->addWidget(new_button);
    row->addStretch();
    row->addWidget(delete_button);
    layout->addLayout(row);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) {
        ok->setDefault(true);
        ok->setAutoDefault(true);
    }
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Loading comes last because it uses both list_widget and buttons, which have to exist by
    // then.
    load_profiles_list();
}

void ProfileManagerDialog::load_profiles_list() {
    list_widget->clear();
    try {
        for (const sync::ProfileEntry& p : sync::ProfileSyncService(db).list_live_profiles()) {
            auto* item = new QListWidgetItem(QIcon::fromTheme("folder"), qs(p.name), list_widget);
            item->setData(Qt::UserRole, qs(p.id));
        }
        // With the first row made current, OK and Delete have a profile to work on at once. An
        // empty list has no current item, and OK is disabled for it.
        if (list_widget->count() > 0) list_widget->setCurrentRow(0);
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) ok->setEnabled(list_widget->count() > 0);
    } catch (const std::exception& e) {
        config::logger().error(std::string("Profil listesi y\xC3\xBCklenemedi: ") + e.what());
        app_prompter().warning(this, lang.text("error", "Error"), e.what());
    }
}

void ProfileManagerDialog::create_new_profile() {
    const auto typed = app_prompter().text_input(this, lang.text("new_profile", "New Profile"),
                                                 lang.text("enter_profile_name", "Profile name:"));
    // A cancelled prompt and a name of blanks alone both end here without a message.
    if (!typed) return;
    const std::string name = text::strip(*typed);
    if (name.empty()) return;
    try {
        sync::ProfileSyncService(db).create_local_profile(name);
        load_profiles_list();
        // The reload has put the selection on the first row, so the new profile is looked up by
        // its exact name and made current. If several rows share the name the first one is taken,
        // and if none matches the selection stays on the first row.
        const auto found = list_widget->findItems(qs(name), Qt::MatchExactly);
        if (!found.isEmpty()) list_widget->setCurrentItem(found.first());
        app_prompter().information(this, lang.text("success", "Success"),
                                   quoted(name) + " profili olu\xC5\x9Fturuldu.");
    } catch (const std::exception& e) {
        config::logger().error(std::string("Profil olu\xC5\x9Fturma hatas\xC4\xB1: ") + e.what());
        app_prompter().critical(this, lang.text("error", "Error"), e.what());
    }
}

// A profile is deleted whole, its users and their password hashes with
// it: one under a profile password goes only for whoever knows it.
bool ProfileManagerDialog::profile_password_given(const std::string& id, const std::string& name) {
    // Three ways out: a profile without a password passes with no prompt, a cancelled prompt
    // refuses silently, and a wrong password refuses with a message. Errors from the repository
    // are not caught here but reach the try block of delete_selected_profile.
    auth::AuthRepository repo(db, id, auth::AuthRepository::Mode::ReadOnly);
    if (!repo.has_admin_password(id)) return true;
    const auto typed = app_prompter().text_input(this, lang.text("delete_profile", "Delete Profile"),
                                                 quoted(name) + " profilinin \xC5\x9F" "ifresini girin:", "", true);
    if (!typed) return false;
    if (repo.verify_profile_password(*typed, id, false)) return true;
    app_prompter().critical(this, lang.text("error", "Error"),
                            quoted(name) + " profili i\xC3\xA7in \xC5\x9F" "ifre yanl\xC4\xB1\xC5\x9F!");
    return false;
}

void ProfileManagerDialog::delete_selected_profile() {
    QListWidgetItem* item = list_widget->currentItem();
    if (!item) return;
    // Id and name are copied out of the item now, because the item is destroyed further down while
    // the closing message still needs the name.
    const std::string id = ss(item->data(Qt::UserRole).toString());
    const std::string name = ss(item->text());
    if (!app_prompter().question(
            this, lang.text("delete_profile", "Delete Profile"),
            with_name(lang.text("confirm_delete_profile_full", "Delete profile '{profile_name}'?"), name)))
        return;
    try {
        // The password check stands inside the try block because it reads the database as well; if
        // it throws, the deletion below is not reached.
        if (!profile_password_given(id, name)) return;
        sync::ProfileSyncService(db).delete_local_profile(id, name);
        // The row goes only after the service has returned without an error, so a failed deletion
        // leaves it listed. takeItem passes ownership of the item to the caller, hence the delete.
        delete list_widget->takeItem(list_widget->row(item));
        app_prompter().information(this, lang.text("success", "Success"), quoted(name) + " silindi.");
    } catch (const std::exception& e) {
        config::logger().error(std::string("Profil silme hatas\xC4\xB1: ") + e.what());
        app_prompter().critical(this, lang.text("error", "Error"), std::string("Silinemedi: ") + e.what());
    }
}

void ProfileManagerDialog::accept() {
    // Deleting the last row leaves the list without a current item, which is the case caught here.
    QListWidgetItem* item = list_widget->currentItem();
    if (!item) {
        app_prompter().warning(this, lang.text("warning", "Warning"), lang.text("select_profile", "Select a profile."));
        return;
    }
    selected_profile_id = ss(item->data(Qt::UserRole).toString());
    selected_profile_name = ss(item->text());
    // Both results are set before the base class closes the dialog, so a caller woken by the
    // closing finds them filled. The call names QDialog because a plain accept() would call this
    // method again.
    QDialog::accept();
}

}  // namespace varnek::ui
