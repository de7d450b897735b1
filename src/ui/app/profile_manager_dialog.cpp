/*
 * Shows the live profiles in a list and turns the user's choice into selected_profile_id and
 * selected_profile_name, which the caller reads after the dialog is accepted. The list items carry
 * the data: the text is the profile name and Qt::UserRole holds its id, and the delete, start and
 * all-branches actions read both from there. Creating and deleting go through
 * sync::ProfileSyncService, and passwords are checked through an AuthRepository made for the
 * profile in question. Failures in these actions are caught and shown through the prompter, so the
 * dialog stays open.
 */
#include "ui/app/profile_manager_dialog.h"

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
#include "core/db_adapters/base_db_adapter.h"
#include "core/profile_sync_service.h"
#include "core/text.h"
#include "ui/dialogs/profiles/profile_list_parts.h"
#include "ui/prompter.h"

namespace varnek::app {

namespace {

// Both conversions use UTF-8, which is also how the escaped Turkish literals in this code are
// written.
QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string ss(const QString& s) { return s.toStdString(); }
std::string quoted(const std::string& name) { return "'" + name + "'"; }

const char* kErrorTitle = "Hata";

}  // namespace

// The parameter is called lang_table because it is moved into the member; the body must read lang,
// as lang_table is left in a moved-from state. The adapter is kept as a plain pointer, so it has
// to outlive the dialog.
ProfileManagerDialog::ProfileManagerDialog(config::SafeLangDict lang_table, db::BaseDBAdapter& adapter,
                                           QWidget* parent)
    : QDialog(parent), lang(std::move(lang_table)), db(&adapter) {
    setWindowTitle(qs(key_text("profile_management")));
    setMinimumSize(450, 450);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(15);

    layout->addWidget(ui::profile_list_heading(
        qs(lang.text("select_profile_to_work", "Select the store profile you want to work with:")), this));
    list_widget = ui::profile_list(this);
    layout->addWidget(list_widget);

    auto* row = new QHBoxLayout();
    new_button = ui::tall_profile_button(qs(key_text("new_profile")), "list-add", "font-weight: bold;", this);
    boss_button = ui::tall_profile_button(qs(lang.text("boss_mode_login", "Boss Login (View All)")), nullptr,
                              "background-color: #D4AF37; color: black; font-weight: bold; border-radius: 4px;", this);
    delete_button = ui::tall_profile_button(qs(key_text("delete_profile")), "edit-delete",
                                "background-color: #e74c3c; color: white; font-weight: bold; border-radius: 4px;", this);
    // The object name lets a style sheet address this button as #dangerButton.
    delete_button->setObjectName("dangerButton");
    row->addWidget(new_button);
    row->addWidget(boss_button);
    row->addStretch();
    row->addWidget(delete_button);
    layout->addLayout(row);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(qs(lang.text("start_profile", "Start Profile")));
    buttons->button(QDialogButtonBox::Cancel)->setText(qs(lang.text("exit", "Exit")));
    layout->addWidget(buttons);

    connect(new_button, &QPushButton::clicked, this, [this] { create_new_profile(); });
    connect(boss_button, &QPushButton::clicked, this, [this] { start_boss_mode(); });
    connect(delete_button, &QPushButton::clicked, this, [this] { delete_selected_profile(); });
    // The start button and a double click both end in the overridden accept(), so neither can
    // close the dialog without the selection being stored.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_widget, &QListWidget::itemDoubleClicked, this, [this] { accept(); });

    // Comes last because loading fills list_widget and switches the Ok button, and both must exist
    // by then.
    load_profiles_list();
}

std::string ProfileManagerDialog::key_text(const std::string& key) const { return lang.text(key, key); }

// Rebuilds the whole list from the database and selects the first row, so an earlier selection is
// lost. A failure is logged and shown here and does not reach the caller.
void ProfileManagerDialog::load_profiles_list() {
    list_widget->clear();
    try {
        for (const sync::ProfileEntry& p : sync::ProfileSyncService(*db).list_live_profiles()) {
            auto* item = new QListWidgetItem(QIcon::fromTheme("folder"), qs(p.name), list_widget);
            // Profiles are later identified by this id; the item's text serves as the name.
            item->setData(Qt::UserRole, qs(p.id));
        }
        if (list_widget->count() > 0) list_widget->setCurrentRow(0);
        // With no profile to start, the start button is disabled.
        buttons->button(QDialogButtonBox::Ok)->setEnabled(list_widget->count() > 0);
    } catch (const std::exception& e) {
        config::logger().error(std::string("Profil listesi y\xC3\xBCklenemedi: ") + e.what());
        ui::app_prompter().warning(this, kErrorTitle,
                                   "Profiller y\xC3\xBCklenirken bir sorun olu\xC5\x9Ftu.");
    }
}

void ProfileManagerDialog::create_new_profile() {
    const auto typed = ui::app_prompter().text_input(this, key_text("new_profile"), key_text("enter_profile_name"));
    // No value means the prompt was cancelled. A blank answer is treated the same way: after
    // trimming, "   " becomes empty and nothing is created or reported.
    if (!typed) return;
    const std::string name = text::strip(*typed);
    if (name.empty()) return;
    try {
        sync::ProfileSyncService(*db).create_local_profile(name);
        load_profiles_list();
        // Reloading has put the selection on the first row, so the new profile is looked up by its
        // trimmed name and made current, ready to start.
        const auto found = list_widget->findItems(qs(name), Qt::MatchExactly);
        if (!found.isEmpty()) list_widget->setCurrentItem(found.first());
        // The literal is split after \x9F because a hex escape takes in every hex digit that
        // follows. Unsplit, the "a" of the next word would become part of the escape. The other
        // split literals here have the same reason.
        ui::app_prompter().information(this, key_text("success"),
                                       quoted(name) + " profili ba\xC5\x9F" "ar\xC4\xB1yla olu\xC5\x9Fturuldu.");
    } catch (const std::exception& e) {
        config::logger().error(std::string("Profil olu\xC5\x9Fturma hatas\xC4\xB1: ") + e.what());
        ui::app_prompter().critical(this, key_text("error"), e.what());
    }
}

void ProfileManagerDialog::delete_selected_profile() {
    QListWidgetItem* item = list_widget->currentItem();
    if (!item) return;
    // The id and name are copied out now because the item is destroyed after a successful delete,
    // while the name is still needed for the closing message.
    const std::string id = ss(item->data(Qt::UserRole).toString());
    const std::string name = ss(item->text());
    ui::Prompter& prompter = ui::app_prompter();
    if (!prompter.question(this, key_text("delete_profile"),
                           quoted(name) + " profilini ger\xC3\xA7" "ekten silmek istiyor musunuz?\n"
                                          "Bu i\xC5\x9Flem geri al\xC4\xB1namaz."))
        return;
    try {
        // A profile under a profile password is deleted only by whoever
        // knows it; an unlocked profile needs no further answer.
        auth::AuthRepository repo(*db, id);
        // The check sits inside the try block, so if the password state cannot be read the profile
        // is not deleted.
        if (repo.has_admin_password(id)) {
            const auto typed = prompter.text_input(this, key_text("delete_profile"),
                                                   quoted(name) + " profilinin \xC5\x9F" "ifresini girin:", "", true);
            // Only a cancelled prompt stops here. An empty answer is still an answer and goes on
            // to verification.
            if (!typed) return;
            if (!repo.verify_profile_password(*typed, id)) {
                prompter.critical(this, kErrorTitle, quoted(name) + " profili i\xC3\xA7in \xC5\x9F" "ifre yanl\xC4\xB1\xC5\x9F!");
                return;
            }
        }
        sync::ProfileSyncService(*db).delete_local_profile(id, name);
        // The row goes only after the service call has returned without throwing, so a failed
        // delete leaves it visible. takeItem() hands ownership of the item to the caller, hence
        // the explicit delete.
        delete list_widget->takeItem(list_widget->row(item));
        prompter.information(this, "Ba\xC5\x9F" "ar\xC4\xB1l\xC4\xB1",
                             quoted(name) + " silindi. \xC4\xB0nternet ba\xC4\x9Fland\xC4\xB1\xC4\x9F\xC4\xB1nda "
                                            "buluttan da silinecek.");
    } catch (const std::exception& e) {
        prompter.critical(this, kErrorTitle, std::string("Silinemedi: ") + e.what());
    }
}

// Without a current row it warns and leaves the dialog open. Otherwise both values are stored
// before QDialog::accept() ends the dialog, because the caller reads them as soon as its call
// returns.
void ProfileManagerDialog::accept() {
    QListWidgetItem* item = list_widget->currentItem();
    if (!item) {
        ui::app_prompter().warning(this, key_text("warning"), key_text("select_profile"));
        return;
    }
    selected_profile_id = Value(ss(item->data(Qt::UserRole).toString()));
    selected_profile_name = Value(ss(item->text()));
    QDialog::accept();
}

// Walks the listed profiles in order and asks for a password for each locked one. With three
// profiles of which only the second is locked, there is one prompt and ids ends up with three
// entries. One cancelled prompt or one wrong password abandons the whole attempt, even if earlier
// answers were right.
void ProfileManagerDialog::start_boss_mode() {
    std::vector<std::pair<std::string, std::string>> listed;
    for (int i = 0; i < list_widget->count(); ++i) {
        const QListWidgetItem* item = list_widget->item(i);
        listed.emplace_back(ss(item->data(Qt::UserRole).toString()), ss(item->text()));
    }
    ui::Prompter& prompter = ui::app_prompter();
    if (listed.empty()) {
        prompter.warning(this, kErrorTitle, "G?r?nt?lenecek ?ube bulunamad?.");
        return;
    }
    // Collected in locals and moved to the members only after every profile has passed, so an
    // abandoned attempt never leaves a partial selection behind.
    List ids;
    Map names;
    try {
        for (const auto& [id, name] : listed) {
            auth::AuthRepository repo(*db, id);
            if (repo.has_admin_password(id)) {
                const auto typed = prompter.text_input(this, "?? Patron G?venlik Onay?",
                                                       quoted(name) + " ?ubesi kilitli. L?tfen ?ifresini girin:", "",
                                                       true);
                if (!typed) return;
                if (!repo.verify_profile_password(*typed, id)) {
                    prompter.critical(this, kErrorTitle,
                                      quoted(name) + " ?ubesi i?in ?ifre yanl??" "! Patron moduna girilemiyor.");
                    return;
                }
            }
            ids.push_back(Value(id));
            names.set(id, Value(name));
        }
    } catch (const std::exception& e) {
        // The repositories' own failures: nothing is selected and the dialog
        // stays open.
        config::logger().error(std::string("Patron modu a\xC3\xA7\xC4\xB1lamad\xC4\xB1: ") + e.what());
        prompter.critical(this, kErrorTitle, e.what());
        return;
    }
    // Storing a list here, where accept() stores a text, is how the run loop tells the
    // all-branches view from a single profile.
    selected_profile_id = Value(std::move(ids));
    selected_profile_name = Value(std::move(names));
    QDialog::accept();
}

}  // namespace varnek::app
