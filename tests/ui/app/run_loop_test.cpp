// The run loop end to end over the real test server, with the main window,
// the login and the fresh start injected: exit codes 0, 1, 2 and 4, the
// database start failure, the users handed to the window, and the
// returns to profile selection.

#include <QCoreApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>

#include "app_fixture.h"
#include "core/db/aggregate_data_manager.h"
#include "core/db/data_manager.h"
#include "core/db_adapters/mariadb_adapter.h"
#include "core/db_adapters/mysql_adapter.h"
#include "core/db_factory.h"
#include "core/logging.h"
#include "core/runtime_platform.h"
#include "core/tenant_manager.h"
#include "support/log_capture.h"
#include "ui/app/profile_manager_dialog.h"
#include "ui/app/run_loop.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/main_window_factory.h"
#include "ui/settings/settings_page.h"

namespace varnek::app::test {
namespace {

// Runs run_application from start to exit with the dialog, the window factory, the login and the
// relaunch replaced by scripted callbacks, so no test waits for a person. A test fills turns_ and
// window_codes_ before the run; the callbacks from options() take from the front of those queues
// and record what the loop handed them. Once the run has returned, the assertions read the
// records, the counters, the captured log and the state of the adapter. The callbacks point back
// into the fixture, so queues and answers must be in place before run_application is called.
const char* kClosingLine = "Program kapatılıyor, veritabanı durduruluyor...";

// One scripted turn of the profile dialog: pick a row by name, or the
// all-branches button, or close it.
struct DialogTurn {
    enum Kind { Pick, Boss, Close } kind = Pick;
    std::string name;
    // Lets a test change the database between the listing and the choice. An empty function is
    // skipped.
    std::function<void()> before;  // runs after the list is loaded
};

DialogTurn pick(const std::string& name, std::function<void()> before = {}) {
    return {DialogTurn::Pick, name, std::move(before)};
}
DialogTurn boss() { return {DialogTurn::Boss, "", {}}; }
DialogTurn close_dialog() { return {DialogTurn::Close, "", {}}; }

class RunLoopTest : public AppDbTest {
protected:
    void SetUp() override {
        AppDbTest::SetUp();
        auto adapter = varnek::test::make_test_adapter(schema_);
        // The raw pointer has to be read before the unique_ptr is moved into the factory. Tests
        // use it later to ask whether this very adapter is still connected, so it borrows and must
        // not be deleted here.
        process_adapter_ = adapter.get();
        _inject_database_adapter_for_tests(std::move(adapter));
        // A record left by an earlier test would change how the start treats the cloud account.
        // remove() just returns false when there is no such file.
        std::filesystem::remove(default_cloud_account_file());
    }
    void TearDown() override {
        // The injected adapter is dropped first, before the base fixture takes down what it set up
        // for the test.
        _reset_database_adapter_for_tests();
        AppDbTest::TearDown();
    }

    // Builds the options for one run. A test may replace single callbacks on the returned object
    // before handing it over, as the theme, restart and settings page tests do.
    RunLoopOptions options() {
        RunLoopOptions o;
        // The sign-out tests expect this list back unchanged in the relaunch, including the
        // program path as its first item.
        o.arguments = {"/opt/varnek/varnek", "--bir"};
        o.run_dialog = [this](QDialog& dialog) {
            // The cast to a reference throws std::bad_cast for another kind of dialog, so an
            // unexpected dialog cannot be taken for profile selection.
            auto& d = dynamic_cast<ProfileManagerDialog&>(dialog);
            ++dialogs_;
            // An empty script counts as a closed dialog, so a loop that selects more often than
            // planned ends instead of hanging. The dialog was already counted above, which makes
            // the extra round visible in dialogs_.
            if (turns_.empty()) return static_cast<int>(QDialog::Rejected);
            DialogTurn turn = turns_.front();
            turns_.pop_front();
            if (turn.before) turn.before();
            if (turn.kind == DialogTurn::Close) {
                d.reject();
            } else if (turn.kind == DialogTurn::Boss) {
                d.start_boss_mode();
            } else {
                const auto found = d.list_widget->findItems(QString::fromStdString(turn.name), Qt::MatchExactly);
                // The match is exact. With no matching row the current row stays as it was, and
                // accept() then works on that one.
                if (!found.isEmpty()) d.list_widget->setCurrentItem(found.first());
                d.accept();
            }
            // The dialog's own result is read back instead of assumed, since accept() and
            // start_boss_mode() contain the logic under test and may decide otherwise.
            return d.result();
        };
        o.make_window = [this](const MainWindowRequest& r) -> QMainWindow* {
            requests_.push_back(r);
            // Asked while the window is being made, so the later assertion does not depend on the
            // data manager outliving the run.
            boss_contexts_.push_back(r.data_manager->is_aggregate());
            // Having no code left is how a test asks for a failing window. The request is recorded
            // before the throw.
            if (window_codes_.empty()) throw VarnekError("pencere kurulamadı");
            const int code = window_codes_.front();
            window_codes_.pop_front();
            auto* w = new QMainWindow();
            // The zero timer fires once the event loop runs, and exit() hands the code to that
            // loop as if the window had ended with it. Because w is the timer's context, nothing
            // fires if the window is destroyed first.
            QTimer::singleShot(0, w, [code] { QCoreApplication::exit(code); });
            return w;
        };
        o.login = [this](db::SettingsManager&, const config::SafeLangDict&) -> std::optional<Map> {
            ++logins_;
            // An empty optional stands for a cancelled login, and that is the value unless a test
            // sets another.
            return login_answer_;
        };
        o.relaunch = [this](const QString& program, const QStringList& args, const QString& cwd) {
            relaunches_.push_back({program, args, cwd});
            // The state has to be sampled at this moment. After the run the adapter is stopped
            // anyway, and the order of stop and restart could no longer be told.
            adapter_connected_at_relaunch_ = process_adapter_->is_connected();
        };
        return o;
    }

    // The complete user map expected for an admin who needs no password. Tests compare whole maps,
    // so a change to one key breaks them. The three scopes are null values, not empty lists.
    static Map passwordless(const std::string& username, const std::string& name) {
        Map m;
        m.set("username", username);
        m.set("role", "admin");
        m.set("name", name);
        m.set("permissions", "ALL");
        m.set("allowed_depots", Value());
        m.set("allowed_cash_accounts", Value());
        m.set("allowed_card_accounts", Value());
        return m;
    }

    struct Relaunch {
        QString program;
        QStringList args;
        QString cwd;
    };

    db::BaseDBAdapter* process_adapter_ = nullptr;
    std::deque<DialogTurn> turns_;
    std::deque<int> window_codes_;
    std::optional<Map> login_answer_;
    std::vector<MainWindowRequest> requests_;
    std::vector<bool> boss_contexts_;
    std::vector<Relaunch> relaunches_;
    // Starts as true so that a relaunch that did not happen fails the check for false, instead of
    // passing by default.
    bool adapter_connected_at_relaunch_ = true;
    int dialogs_ = 0;
    int logins_ = 0;
};

// The plain path: pick a profile without a password, get a window, close it with code 0. The login
// must not be asked, and the database must be stopped by the time the run returns.
TEST_F(RunLoopTest, ClosedWindowEndsWithZeroAndStopsTheDatabase) {
    add_profile("Merkez");
    db().execute("UPDATE users SET full_name = '' WHERE username = 'admin'");
    turns_ = {pick("Merkez")};
    window_codes_ = {0};
    varnek::test::LogCapture log;

    EXPECT_EQ(run_application(options()), 0);

    ASSERT_EQ(requests_.size(), 1u);
    const MainWindowRequest& r = requests_[0];
    // For a chosen profile this field carries the profile's name, not a path on disk.
    EXPECT_EQ(r.profile_file_path, "Merkez");
    EXPECT_EQ(r.profile_name, "Merkez");
    EXPECT_FALSE(r.is_boss_mode);
    EXPECT_NE(r.tenant_manager, nullptr);
    EXPECT_EQ(logins_, 0);
    EXPECT_TRUE(log.has("core.config", LogLevel::Info, kClosingLine));
    EXPECT_FALSE(process_adapter_->is_connected());
    EXPECT_TRUE(relaunches_.empty());
}

TEST_F(RunLoopTest, TheWindowIsThemedOnceMoreBeforeItShows) {
    add_profile("Merkez");
    turns_ = {pick("Merkez")};
    window_codes_ = {0};
    std::vector<bool> visible_when_themed;
    RunLoopOptions o = options();
    // Records visibility at each call. The expected vector with a single false therefore checks
    // two things at once: the callback ran exactly once, and the window was still hidden.
    o.apply_theme = [&](QMainWindow& w) { visible_when_themed.push_back(w.isVisible()); };
    EXPECT_EQ(run_application(std::move(o)), 0);
    EXPECT_EQ(visible_when_themed, std::vector<bool>{false});
}

TEST_F(RunLoopTest, PasswordlessUsersNamesFallBackInOrder) {
    // The lone admin's full name, else its login name, else the fixed texts.
    const struct {
        const char* username;
        const char* full_name;
        const char* want_username;
        const char* want_name;
    } cases[] = {{"admin", "Ayşe Kaya", "admin", "Ayşe Kaya"},
                 {"patron", "", "patron", "patron"},
                 {"", "", "admin", "Yönetici"}};
    for (const auto& c : cases) {
        // The names come out as "P admin/Ayşe Kaya", "P patron/" and "P /". They must differ,
        // because the script picks rows by exact name.
        const std::string id = add_profile(std::string("P ") + c.username + "/" + c.full_name);
        // Built and dropped at once, so what counts is the effect of its constructor. It must come
        // before the UPDATE, which changes existing rows and inserts none.
        auth::AuthRepository(db(), id);
        db().execute("UPDATE users SET username = %s, full_name = %s WHERE profile_id = %s",
                     {c.username, c.full_name, id});
        turns_.push_back(pick(std::string("P ") + c.username + "/" + c.full_name));
        window_codes_.push_back(2);
    }
    // The codes become 2, 2, 0: the first two windows lead back to profile selection for the next
    // case, and the last one ends the run. A 2 at the end would bring up a fourth dialog.
    window_codes_.back() = 0;

    EXPECT_EQ(run_application(options()), 0);
    ASSERT_EQ(requests_.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(requests_[i].user_data, passwordless(cases[i].want_username, cases[i].want_name)) << i;
}

// Code 2 ends the window but not the run. Two windows with code 2 need three dialogs, the third of
// which is closed to end the loop.
TEST_F(RunLoopTest, SwitchingProfilesReturnsToSelectionWithTheSameAdapter) {
    add_profile("Bir");
    add_profile("İki");
    turns_ = {pick("Bir"), pick("İki"), close_dialog()};
    window_codes_ = {2, 2};
    varnek::test::LogCapture log;

    EXPECT_EQ(run_application(options()), 0);
    EXPECT_EQ(dialogs_, 3);
    ASSERT_EQ(requests_.size(), 2u);
    EXPECT_EQ(requests_[0].profile_name, "Bir");
    EXPECT_EQ(requests_[1].profile_name, "İki");
    int closing = 0;
    // Each comparison adds 0 or 1. A total of 1 after two windows shows that the shutdown is
    // announced once at the end and not at every return to selection.
    for (const auto& rec : log.records()) closing += rec.message == kClosingLine;
    EXPECT_EQ(closing, 1);
}

TEST_F(RunLoopTest, AllBranchesViewOpensWithTheBossUserAndNoLogin) {
    const std::string a = add_profile("A");
    const std::string b = add_profile("B");
    lock_profile(b, "bb");
    // The one answer for the prompt of locked profile B. Profile A has no password and uses up no
    // input.
    prompter_.inputs = {std::string("bb")};
    turns_ = {boss()};
    window_codes_ = {0};

    EXPECT_EQ(run_application(options()), 0);
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_TRUE(requests_[0].is_boss_mode);
    // The flag in the request is not enough: the data manager behind it has to be the aggregate
    // one too.
    EXPECT_TRUE(boss_contexts_[0]);
    EXPECT_EQ(requests_[0].profile_name, db::AGGREGATE_PROFILE_NAME);
    EXPECT_EQ(requests_[0].profile_file_path, db::AGGREGATE_PROFILE_NAME);
    EXPECT_EQ(requests_[0].user_data, boss_user());
    EXPECT_EQ(requests_[0].user_data.get("name"), Value("👑 Kurucu / Patron"));
    EXPECT_EQ(logins_, 0);
}

TEST_F(RunLoopTest, LockedProfileAsksTheLoginAndACancelledLoginEnds) {
    const std::string id = add_profile("Kilitli");
    lock_profile(id, "pw");
    // The second pick is there to be left over. If a cancelled login led back to selection, it
    // would be used and dialogs_ would be 2. The window code is spare in the same way, so a
    // wrongly opened window would show up in requests_ and not as an exception.
    turns_ = {pick("Kilitli"), pick("Kilitli")};
    window_codes_ = {0};

    EXPECT_EQ(run_application(options()), 0);
    EXPECT_EQ(logins_, 1);
    EXPECT_EQ(dialogs_, 1);  // no return to profile selection
    EXPECT_TRUE(requests_.empty());
    EXPECT_FALSE(process_adapter_->is_connected());
}

TEST_F(RunLoopTest, AProfileGoneByThatNameWarnsAndSelectsAgain) {
    const std::string id = add_profile("Eski Ad");
    // The rename runs after the dialog has listed "Eski Ad" and before the row is accepted, so the
    // loop looks up a name that no longer exists. The second turn then closes the dialog that
    // follows the warning.
    turns_ = {pick("Eski Ad", [&] { db().execute("UPDATE profiles SET name = 'Yeni Ad' WHERE id = %s", {id}); }),
              close_dialog()};
    varnek::test::LogCapture log;

    EXPECT_EQ(run_application(options()), 0);
    EXPECT_EQ(dialogs_, 2);
    expect_one_box("warning", "Profil Bulunamadı", "Profile not found: Eski Ad");
    EXPECT_TRUE(log.has("core.config", LogLevel::Warning, "Seçilen profil yüklenemedi: Profile not found: Eski Ad"));
}

TEST_F(RunLoopTest, SignOutRestartsOnlyAfterTheDatabaseStopped) {
    add_profile("Merkez");
    {
        // The temporary stream is closed at the end of the statement, so the record is on disk
        // before the run starts.
        std::ofstream(default_cloud_account_file()) << "{}";
    }
    turns_ = {pick("Merkez")};
    // Code 4 is the sign-out: the account record is removed, the database stopped and the program
    // started again, while this run itself still returns 0.
    window_codes_ = {4};
    varnek::test::LogCapture log;

    EXPECT_EQ(run_application(options()), 0);
    // Offline with a stored record but no session token.
    EXPECT_TRUE(log.has("core.config", LogLevel::Warning,
                        "Cloud session is unavailable. App will continue in offline mode and sync will be deferred."));
    ASSERT_EQ(relaunches_.size(), 1u);
    EXPECT_EQ(relaunches_[0].program, QCoreApplication::applicationFilePath());
    EXPECT_EQ(relaunches_[0].args, (QStringList{"/opt/varnek/varnek", "--bir"}));
    // The directory depends on where the tests are started, so it is checked only for being set.
    EXPECT_FALSE(relaunches_[0].cwd.isEmpty());
    EXPECT_FALSE(adapter_connected_at_relaunch_);
    EXPECT_FALSE(std::filesystem::exists(default_cloud_account_file()));
    EXPECT_TRUE(log.has("core.config", LogLevel::Info, kClosingLine));
    // The factory forgot the adapter: the next call builds a new one.
    EXPECT_NE(&get_database_adapter(), process_adapter_);
}

// Log Out on the settings page of the real window, with an account record
// stored but no session token: the window ends the run with the sign-out
// code, the record is dropped and the program is started anew.
TEST_F(RunLoopTest, LogOutOnTheSettingsPageEndsTheRunAndStartsTheProgramAnew) {
    add_profile("Merkez");
    {
        std::ofstream(default_cloud_account_file()) << R"({"customer_username": "altinevi"})";
    }
    turns_ = {pick("Merkez")};
    RunLoopOptions o = options();
    std::string shown_account;
    bool clicked = false;
    // This replaces the scripted factory, so window_codes_ plays no part here. The lambda refers
    // to locals of the test, which live until run_application has returned.
    o.make_window = [&](const MainWindowRequest& r) {
        QMainWindow* w = ui::make_main_window(r);
        // The click waits for the event loop, since the sign-out has to end a loop that is already
        // running. w is captured by value because it is a local of the factory, which has returned
        // by the time the timer fires.
        QTimer::singleShot(0, w, [&, w] {
            ui::SettingsPage* page = qobject_cast<ui::VaridorAzazuZav*>(w)->page_set.settings;
            // Without the page or its button the run is ended with 0, so the test fails at the
            // check of `clicked` instead of waiting forever.
            if (!page || !page->logout_user_btn) return QCoreApplication::exit(0);
            shown_account = page->current_username_display->text().toStdString();
            // Queued before the click, because click() runs its handlers before it returns and the
            // question is asked in there.
            prompter_.answers.push_back(true);  // the sign-out question
            clicked = true;
            page->logout_user_btn->click();
        });
        return w;
    };
    varnek::test::LogCapture log;

    EXPECT_EQ(run_application(std::move(o)), 0);
    ASSERT_TRUE(clicked) << "the passwordless admin's window has the settings page";
    EXPECT_EQ(shown_account, "altinevi");
    ASSERT_EQ(relaunches_.size(), 1u);
    EXPECT_EQ(relaunches_[0].program, QCoreApplication::applicationFilePath());
    EXPECT_EQ(relaunches_[0].args, (QStringList{"/opt/varnek/varnek", "--bir"}));
    EXPECT_FALSE(adapter_connected_at_relaunch_);
    EXPECT_FALSE(std::filesystem::exists(default_cloud_account_file()));
    EXPECT_TRUE(log.has("core.config", LogLevel::Info, kClosingLine));
}

TEST_F(RunLoopTest, FailedRestartIsLoggedAndStillEndsWithZero) {
    add_profile("Merkez");
    turns_ = {pick("Merkez")};
    window_codes_ = {4};
    auto o = options();
    // Throws in place of starting a process. The exit code stays 0, and the exception's text ends
    // up behind the fixed log prefix.
    o.relaunch = [](const QString&, const QStringList&, const QString&) { throw VarnekError("yok"); };
    varnek::test::LogCapture log;

    EXPECT_EQ(run_application(std::move(o)), 0);
    EXPECT_TRUE(log.has("core.config", LogLevel::Error, "Uygulama yeniden başlatılamadı: yok"));
}

TEST_F(RunLoopTest, AnErrorWhileTheWindowIsBuiltEndsWithOne) {
    add_profile("Merkez");
    turns_ = {pick("Merkez")};  // no window code: the factory throws
    varnek::test::LogCapture log;

    // An exception inside the loop takes the same way out as a normal end: the closing line is
    // logged and the adapter disconnected, with exit code 1 as the difference. The box shows the
    // exception's text below the fixed sentence.
    EXPECT_EQ(run_application(options()), 1);
    expect_one_box("critical", "Kritik Hata", "Beklenmeyen bir hata oluştu ve program kapatılıyor:\npencere kurulamadı");
    EXPECT_TRUE(log.has("core.config", LogLevel::Info, kClosingLine));
    EXPECT_FALSE(process_adapter_->is_connected());
}

TEST_F(RunLoopTest, ADatabaseThatCannotStartEndsWithOneBeforeTheLoop) {
    Map config = varnek::test::test_db_config();
    // A loopback port that was just found free has no server behind it, so connecting fails on any
    // machine.
    config.set("port", varnek::test::free_loopback_port());
    // Takes the place of the adapter from SetUp. process_adapter_ still refers to that earlier one
    // and says nothing about this run.
    _inject_database_adapter_for_tests(std::make_unique<db::MySQLAdapter>(config, schema_));
    varnek::test::LogCapture log;

    EXPECT_EQ(run_application(options()), 1);
    EXPECT_EQ(dialogs_, 0);
    ASSERT_EQ(prompter_.shown.size(), 1u);
    EXPECT_EQ(prompter_.shown[0].kind, "critical");
    EXPECT_EQ(prompter_.shown[0].title, "Başlatma Hatası");
    // rfind with position 0 tests for a prefix. What follows "Detay: " comes from the database
    // client and may vary, so it is left open.
    EXPECT_EQ(prompter_.shown[0].text.rfind("Kritik Hata: Veritabanı başlatılamadı!\n\nDetay: ", 0), 0u)
        << prompter_.shown[0].text;
    // The run ended before the loop was entered, so the shutdown message that belongs to the loop
    // must be absent.
    EXPECT_FALSE(log.has("core.config", LogLevel::Info, kClosingLine));
}

// The box names what actually failed under the adapter's own message.
TEST_F(RunLoopTest, TheStartUpBoxCarriesTheCauseOfAFailedServerStart) {
    // Stands in for the embedded server and fails on start with a known text. Its directory is
    // made up, yet it matters, because the adapter's message quotes it.
    class FailingServer : public db::EmbeddedServer {
    public:
        void start() override {
            throw ConnectionError("MariaDB baslatilamadi. Detay:\nPort 3308 baska bir program tarafindan kullaniliyor");
        }
        void stop() override {}
        std::string mariadb_dir() const override { return "/srv/shop/mariadb"; }
    };
    _inject_database_adapter_for_tests(std::make_unique<db::MariaDBAdapter>(
        varnek::test::test_db_config(), schema_, "/srv/shop", [] { return std::make_unique<FailingServer>(); }));

    EXPECT_EQ(run_application(options()), 1);
    EXPECT_EQ(dialogs_, 0);
    // The text is built from three layers: the run loop's heading, the adapter's own message with
    // the server directory, and the error thrown by start().
    expect_one_box("critical", "Başlatma Hatası",
                   "Kritik Hata: Veritabanı başlatılamadı!\n\nDetay: Gomulu MariaDB baslatilamadi. /srv/shop/mariadb "
                   "klasorunu kontrol edin.\nMariaDB baslatilamadi. Detay:\nPort 3308 baska bir program tarafindan "
                   "kullaniliyor");
}

TEST_F(RunLoopTest, OnMacOSWithoutBrewTheStartGoesOn) {
    ScopedSystemNames mac("Darwin", "arm64");
    // Copied into a string at once, because the pointer from getenv() may become invalid when
    // setenv() changes the variable.
    const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // With a search path that leads nowhere the start command cannot be found, even on a machine
    // that has it.
    setenv("PATH", "/nonexistent-varnek-path", 1);
    varnek::test::LogCapture log;
    const int status = run_application(options());
    // Restored before the first assertion, so a failing check cannot leave later tests with the
    // broken path.
    setenv("PATH", saved_path.c_str(), 1);

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(log.has("core.config", LogLevel::Info, "macOS detected, Local-First mode: starting local MySQL..."));
    // The rest of the message depends on the system, so only the fixed beginning is looked for.
    EXPECT_TRUE(log.any_contains("MySQL startup command failed: "));
    EXPECT_EQ(dialogs_, 1);  // the start went on to profile selection
}

TEST_F(RunLoopTest, ClosingTheProfileDialogEndsWithZero) {
    add_profile("Merkez");
    varnek::test::LogCapture log;
    // No turn is scripted, so the callback answers Rejected at once. Closing the selection is a
    // normal end: no window is made, and the database is still stopped with the closing line.
    EXPECT_EQ(run_application(options()), 0);
    EXPECT_EQ(dialogs_, 1);
    EXPECT_TRUE(requests_.empty());
    EXPECT_TRUE(log.has("core.config", LogLevel::Info, kClosingLine));
}

}  // namespace
}  // namespace varnek::app::test
