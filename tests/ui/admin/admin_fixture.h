/*
 * SetUp builds a host on the base fixture's data, hands the AdminManager a recording window and
 * backup service, and replaces its widget lookup and open-file dialog with lambdas over the
 * fixture's own containers. A test registers the widgets it needs with put, queues the answers,
 * runs an action, and then reads the call lists in the order they were filled. Answers must be
 * queued before the action runs, because the dialogs are answered while it is still on the stack.
 * TearDown takes the objects apart in the reverse order of their building.
 */
#pragma once
// The administration actions over the real test server: a fake host with
// the profile's managers, a fixture of the settings screen's widgets by
// name, a window that records what the actions apply, a recording backup
// service, and the scripted prompter, save dialog and open-file dialog.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/auth/auth_repository.h"
#include "core/db/records.h"
#include "support/fake_host.h"
#include "support/fake_prompter.h"
#include "support/fake_save_dialog.h"
#include "support/profile_db.h"
#include "ui/admin/admin_manager.h"
#include "ui/admin/employee_editor_dialog.h"

namespace varnek::ui::test {

// Each action appends one text to a single list, so comparing the whole vector checks which calls
// came, with what arguments, in what order, and that no other recorded call slipped in.
class RecordingWindow : public AdminWindow {
public:
    std::string current_lang_code() const override { return lang_code; }
    void set_display_currency(const std::string& code) override { calls.push_back("display_currency=" + code); }
    void _apply_tab_position() override { calls.push_back("_apply_tab_position"); }
    void apply_theme() override { calls.push_back("apply_theme"); }
    void _apply_staff_creation_guard(bool show_dialog) override {
        calls.push_back(std::string("_apply_staff_creation_guard(") + (show_dialog ? "true" : "false") + ")");
    }
    void refresh_staff_list() override { calls.push_back("refresh_staff_list"); }
    void _open_profile_security_settings() override { calls.push_back("_open_profile_security_settings"); }
    void _update_app_logo() override { calls.push_back("_update_app_logo"); }
    void show_main_page(QWidget* page) override {
        shown_page = page;
        calls.push_back("show_main_page");
    }
    void set_profile_name(const std::string& name) override { calls.push_back("profile_name=" + name); }
    // The flag becomes part of the text: leave(4, true) is recorded as "leave(4, logging out)" and
    // leave(2, false) as "leave(2)".
    void leave(int exit_code, bool logging_out) override {
        calls.push_back("leave(" + std::to_string(exit_code) + (logging_out ? ", logging out)" : ")"));
    }
    QWidget* shown_page = nullptr;

    std::string lang_code = "TR";
    std::vector<std::string> calls;
};

// Records every call; answers from what the test set.
class RecordingBackupService : public BackupService {
public:
    struct Call {
        std::string what;
        std::vector<std::string> ids;
        std::string type, path;
    };
    int manual_backup_daily_count() override { return count; }
    int manual_restore_daily_count() override { return restore_count; }
    std::vector<Map> list_all_backups(int) override { return {}; }
    std::string backup_storage_dir() override { return "/backups"; }
    // The time part is fixed, so a test can compare the full name. With id "p1", type "full" and n
    // = 1 the result is 20261219_101500_p1_full.varnek; with n = 2 the id gives way to "multi".
    // The count is stored as the second entry of ids.
    std::string default_backup_filename(const std::string& id, int n, const std::string& type) override {
        calls.push_back({"default_backup_filename", {id, std::to_string(n)}, type, ""});
        return "20261219_101500_" + std::string(n > 1 ? "multi" : id) + "_" + type + ".varnek";
    }
    Map create_backup_bundle(db::BaseDBAdapter&, const std::vector<std::string>& ids, const std::string& type,
                             const std::string& target) override {
        calls.push_back({"create_backup_bundle", ids, type, target});
        return create_result;
    }
    Map restore_backup_bundle(db::BaseDBAdapter&, const std::string& path) override {
        // The call is recorded before the error is thrown, so a restore that fails still shows in
        // the list.
        calls.push_back({"restore_backup_bundle", {}, "", path});
        if (!restore_error.empty()) throw std::runtime_error(restore_error);
        return restore_result;
    }
    std::vector<Call> calls_of(const std::string& what) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.what == what) out.push_back(c);
        return out;
    }

    int count = 0;
    int restore_count = 0;
    Map create_result;
    Map restore_result;
    std::string restore_error;
    std::vector<Call> calls;
};

class AdminTest : public varnek::test::ProfileDbTest {
protected:
    AdminTest() : ProfileDbTest(/*change_capture=*/true) {}

    void SetUp() override {
        ProfileDbTest::SetUp();
        host = std::make_unique<varnek::test::FakeHost>(*data_);
        auto backup_service = std::make_unique<RecordingBackupService>();
        // The plain pointer is taken before the move, because the local unique_ptr is empty
        // afterwards. It does not own the service and must not be used once admin is gone.
        backup = backup_service.get();
        admin = std::make_unique<AdminManager>(host->screen, window, std::move(backup_service));
        admin->settings_widget = [this](const std::string& name) -> QWidget* {
            // find is used because operator[] would add a null entry for each unknown name. A
            // widget that a test never registered therefore reads as null, which is how a page
            // without that control is played.
            const auto it = widgets.find(name);
            return it == widgets.end() ? nullptr : it->second;
        };
        admin->open_file_name = [this](QWidget*, const std::string& title, const std::string& folder,
                                       const std::string& filter) {
            opened.push_back(title + "|" + folder + "|" + filter);
            // With no answer queued the dialog returns an empty string, as a cancelled file dialog
            // does. The question is recorded first, so a cancelled one is counted too.
            if (open_answers.empty()) return std::string();
            std::string a = open_answers.front();
            open_answers.pop_front();
            return a;
        };
    }
    void TearDown() override {
        // The manager was built on the host's screen and goes first. The host then deletes the
        // widgets parented to it, which leaves the pointers in the map dangling, and the base
        // closes down last because the host was built on its data.
        admin.reset();
        host.reset();
        ProfileDbTest::TearDown();
    }

    template <typename W>
    W* put(const std::string& name, W* w) {
        // The parent takes ownership, so a test passes a bare new and never deletes it.
        // Registering a name again only redirects the lookup; the earlier widget lives on until
        // the host is deleted.
        w->setParent(host.get());
        widgets[name] = w;
        return w;
    }

    auth::AuthRepository repo() { return auth::AuthRepository(db(), profile_); }
    int queued(const std::string& table) {
        // Only rows whose payload mentions this profile's id are counted. A result of -1 means the
        // count could not be read as a number, which keeps it apart from a true 0.
        return int(db().fetch_one("SELECT COUNT(*) AS n FROM local_sync_queue WHERE table_name = %s AND payload_json LIKE %s",
                                  {table, "%" + profile_ + "%"})
                       ->get("n")
                       .to_number()
                       .value_or(-1));
    }

    // The staff list as the Personnel tab shows it: one item per user,
    // the id as its user-role data; `current` selected.
    QListWidget* staff_list(const std::string& current_id = {}) {
        // The cast of a null pointer gives null, so a first call creates and registers the list,
        // and a later call clears and refills the same widget.
        auto* list = qobject_cast<QListWidget*>(widgets["emp_list"]);
        if (!list) list = put("emp_list", new QListWidget());
        list->clear();
        for (const Row& u : repo().get_all_users(false)) {
            auto* item = new QListWidgetItem(QString::fromStdString(u.get("full_name").to_text()), list);
            item->setData(Qt::UserRole, QString::fromStdString(u.get("id").to_text()));
            if (u.get("id").to_text() == current_id) list->setCurrentItem(item);
        }
        return list;
    }

    // Queues the staff editor's answer: fill it, then accept or cancel.
    void answer_editor(std::function<void(EmployeeEditorDialog&)> fill, bool accept = true) {
        // fill is captured by value because the lambda runs later, when the action opens its
        // dialog and answer_editor has long returned. A dialog of another type is rejected without
        // being touched.
        prompter.dialogs.push_back([fill, accept](QDialog& d) {
            auto* editor = dynamic_cast<EmployeeEditorDialog*>(&d);
            if (!editor) return int(QDialog::Rejected);
            if (fill) fill(*editor);
            return int(accept ? QDialog::Accepted : QDialog::Rejected);
        });
    }

    void add_depot(const std::string& name) {
        host->managers.depots.add_item(db::records::Depot().make({{"name", name}}));
    }

    // Exactly one box was shown, of this kind, title and text.
    void expect_one_box(const std::string& kind, const std::string& title, const std::string& text) {
        // The assertion guards the index below, since reading shown[0] of an empty list would be
        // undefined. It ends only this helper, not the test that called it.
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].kind, kind);
        EXPECT_EQ(prompter.shown[0].title, title);
        EXPECT_EQ(prompter.shown[0].text, text);
    }

    varnek::test::FakePrompter prompter;
    varnek::test::FakeSaveDialog save_dialog;
    RecordingWindow window;
    std::unique_ptr<varnek::test::FakeHost> host;
    RecordingBackupService* backup = nullptr;
    std::unique_ptr<AdminManager> admin;
    std::map<std::string, QWidget*> widgets;
    std::deque<std::string> open_answers;
    std::vector<std::string> opened;
};

}  // namespace varnek::ui::test
