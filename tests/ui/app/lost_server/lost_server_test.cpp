// The program's own server lost under the open main window, offscreen with
// a real server of this binary's own: the watch notices it, shows one box
// and starts the server again; a sale tried meanwhile fails and writes
// nothing; a restart that fails offers to close.

#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMainWindow>
#include <QTimer>
#include <QUuid>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "core/db/data_manager.h"
#include "core/db/settings_manager.h"
#include "core/db_adapters/mariadb_adapter.h"
#include "core/db_factory.h"
#include "core/db_embedded/db_option_file.h"
#include "core/db_embedded/embedded_db_manager.h"
#include "core/db_embedded/server_fixture.h"
#include "core/errors.h"
#include "core/tenant_manager.h"
#include "modules/container/service_container.h"
#include "modules/sales/transaction_service.h"
#include "support/fake_prompter.h"
#include "support/log_capture.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui/app/profile_manager_dialog.h"
#include "ui/app/run_loop.h"
#include "ui/main_window/main_window.h"
#include "ui/server_watch.h"

namespace varnek::ui::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using varnek::test::server::process_alive;

// Runs the event loop until `done` or the time-out.
bool process_events_until(const std::function<bool()>& done, std::chrono::seconds timeout) {
    // The steady clock keeps the time-out right when the system time is changed. A condition that
    // stays false turns the call into a plain wait during which events are still handled, which
    // the tests use to show that no further box appears.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // processEvents returns at once when nothing is pending, so without this pause the loop
        // would keep a core busy.
        std::this_thread::sleep_for(10ms);
    }
    // Asked once more, so that a condition met in the last round still counts after the deadline.
    return done();
}

// The program's own server, as the adapter drives it; the test can see the
// manager of the latest start and make the next start fail.
struct ServerSlot {
    // Each new server is built from these same options, so a restart finds the same data directory
    // and port.
    db_embedded::EmbeddedDBOptions options;
    // Not owned. It is set after a start that worked and cleared when that server object goes, so
    // it is null while no started server exists.
    db_embedded::EmbeddedDBManager* current = nullptr;
    // Counts each call of start(), the failing one included.
    std::atomic<int> starts{0};
    // Works once: the start that fails also clears it, so the one after can succeed.
    bool fail_next_start = false;
};

// Passes everything on to a real manager and adds only the count, the planned failure and the note
// of the current manager. The slot is held by reference and must outlive each server made from it.
class WatchedServer : public db::EmbeddedServer {
public:
    explicit WatchedServer(ServerSlot& slot)
        : slot_(slot), manager_(std::make_unique<db_embedded::EmbeddedDBManager>(std::nullopt, slot.options)) {}
    ~WatchedServer() override {
        // Another server may have entered itself in the slot before this one is destroyed;
        // clearing without the comparison would lose the newer entry.
        if (slot_.current == manager_.get()) slot_.current = nullptr;
    }
    void start() override {
        ++slot_.starts;
        if (slot_.fail_next_start) {
            // Cleared before the throw, since nothing after the throw would run.
            slot_.fail_next_start = false;
            // The second line of this text is what the failed-restart test looks for in the box.
            throw ConnectionError("MariaDB baslatilamadi. Detay:\ntest: the runtime is gone");
        }
        manager_->start();
        // Comes after the start, so a start that throws leaves the slot as it was.
        slot_.current = manager_.get();
    }
    void stop() override { manager_->stop(); }
    std::string mariadb_dir() const override { return manager_->mariadb_dir(); }
    // The real manager answers, because the tests really kill the process and the loss has to be
    // found out from that.
    bool lost() const override { return manager_->lost(); }

private:
    ServerSlot& slot_;
    std::unique_ptr<db_embedded::EmbeddedDBManager> manager_;
};

// Tables whose row counts are taken before and after a failed sale.
const char* const kBookingTables[] = {"customer_history_events", "financial_transactions", "stock_items",
                                      "barcode_history",         "stock_movements",        "sales",
                                      "tax_applications"};

// One server and one adapter serve the whole suite, since starting a server is slow; each test
// gets its own profile, managers and window on top. Tests kill the server under them, so SetUp
// connects again where the one before left it down.
class LostServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string root = varnek::test::make_temp_dir("lost");
        slot_ = new ServerSlot;
        slot_->options.data_dir = root + "/mariadb/data";
        slot_->options.option_file = root + "/db.cnf";
        slot_->options.port = varnek::test::free_loopback_port();
        slot_->options.extra_server_args = {"--innodb-buffer-pool-size=64M", "--innodb-log-file-size=16M",
                                            "--skip-log-bin"};
        // Has to come before the adapter is built: it returns the user and password that go into
        // the config.
        const auto account = db_embedded::ensure_option_file(*slot_->options.option_file, *slot_->options.port);
        Map config{{"host", "127.0.0.1"},        {"port", *slot_->options.port}, {"user", account.user},
                   {"password", account.password}, {"database", "Varnk"},        {"autocommit", false},
                   {"charset", "utf8mb4"},         {"pool_name", "varnek_pool"}, {"pool_size", 10},
                   {"pool_reset_session", true},   {"connect_timeout", 5}};
        // The factory reads the static slot when it is called, not when it is made, and builds a
        // new WatchedServer each time the adapter asks for one.
        adapter_ = new db::MariaDBAdapter(config, "Varnk", root, [] { return std::make_unique<WatchedServer>(*slot_); });
        adapter_->connect();
    }
    static void TearDownTestSuite() {
        delete adapter_;  // closes the pool and stops the server
        // Only after the adapter, whose servers still reach into the slot when they are destroyed.
        delete slot_;
    }

    void SetUp() override {
        // A test that stopped early may have left the flag set, which would make the connect on
        // the next line fail.
        slot_->fail_next_start = false;
        if (!adapter_->is_connected()) adapter_->connect();
        const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        // The database is shared by the suite, so part of a fresh id keeps the name unique; one
        // test counts the profiles of this name and expects 1.
        profile_ = "Merkez " + id.substr(0, 8);
        adapter_->execute("INSERT INTO profiles (id, name) VALUES (%s, %s)", {id, profile_});
        // The settings are built on the data manager and the window takes plain pointers to both,
        // so they are made in this order and TearDown releases them in reverse.
        data_ = std::make_unique<db::DataManager>(profile_, adapter_);
        settings_ = std::make_unique<db::SettingsManager>(*data_);
        tenant_ = std::make_unique<TenantManager>(varnek::test::make_temp_dir("cloud") + "/cloud_account.json");
        MainWindowOptions options;
        options.start_runtime = false;
        window_ = std::make_unique<VaridorAzazuZav>(profile_, profile_, std::nullopt, data_.get(), settings_.get(),
                                                    tenant_.get(), false, std::move(options));
        window_->show();
    }
    void TearDown() override {
        window_.reset();
        settings_.reset();
        data_.reset();
    }

    long kill_server() {
        const long pid = slot_->current ? slot_->current->server_pid() : 0;
        EXPECT_GT(pid, 0);
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        // Waits at most 600 times 10 ms, six seconds, for the process to go, so that the caller's
        // next query cannot still reach the old server.
        for (int i = 0; i < 600 && process_alive(pid); ++i) std::this_thread::sleep_for(10ms);
        EXPECT_FALSE(process_alive(pid));
        return pid;
    }

    // Gives text such as "sales=0 tax_applications=0 ", so a failed comparison shows which table
    // grew. It counts the rows of all profiles and tells added or removed rows, not changed ones.
    // It needs a running server.
    std::string footprint() {
        std::string out;
        for (const char* table : kBookingTables)
            out += std::string(table) + "=" +
                   adapter_->fetch_one(std::string("SELECT COUNT(*) AS n FROM ") + table)->get("n").to_text() + " ";
        return out;
    }

    // One bangle sold for cash, as the counter screen would hand it over.
    Map sale() const {
        List lines{Map{{"type", "Bilezik"},
                       {"quantity", "1"},
                       {"unique_barcode", ""},
                       {"unit_price", 100.0},
                       {"currency", "TRY"},
                       {"subtotal", 100.0},
                       {"depot_name", "Vitrin"}}};
        // A single cash part of 100 covers the one line of 1 x 100, so the amounts of the sale
        // agree.
        List parts{Map{{"method_type", "cash"}, {"account_id", "kasa"}, {"account_name", "Kasa"}, {"amount", 100.0},
                       {"total_val", 100.0}, {"amount_base", 100.0}, {"base_amount", 100.0}, {"currency", "TRY"}}};
        return Map{{"cart", lines},          {"person_name", "Ayşe Yılmaz"}, {"stock_type", "Product"},
                   {"is_sale", true},        {"payment_breakdown", parts},   {"products_sold_data", lines},
                   {"display_currency", "TRY"}};
    }

    // Static because the suite's set-up and tear-down run without a test object; the members below
    // belong to a single test.
    static inline ServerSlot* slot_ = nullptr;
    static inline db::MariaDBAdapter* adapter_ = nullptr;
    std::string profile_;
    std::unique_ptr<db::DataManager> data_;
    std::unique_ptr<db::SettingsManager> settings_;
    std::unique_ptr<TenantManager> tenant_;
    std::unique_ptr<VaridorAzazuZav> window_;
    varnek::test::FakePrompter prompter_;
    varnek::test::LogCapture log_;
};

TEST_F(LostServerTest, KilledServerShowsOneBoxAndComesBackAndTheSaleMeanwhileWritesNothing) {
    ServerWatch watch(*adapter_, window_.get(), 200);
    // Taken while the server still runs, because counting needs it.
    const std::string before = footprint();
    const int starts = slot_->starts;
    const long old_pid = kill_server();

    // The cashier books a sale before anything has noticed.
    auto& booking = *window_->container->transaction_service;
    booking.current_user = Map{{"name", "Kasiyer Ali"}, {"role", "admin"}};
    try {
        booking.process_pos_transaction(sale());
        ADD_FAILURE() << "a sale was booked without a server";
    } catch (const std::exception& e) {
        // Failing is not enough: the error must be recognised as a lost connection, or the
        // cashier's case would not be told from an ordinary booking error.
        EXPECT_TRUE(is_lost_connection(e)) << e.what();
    }

    ASSERT_TRUE(process_events_until([&] { return !prompter_.shown.empty(); }, 15s));
    // A moment more: no second box follows the first.
    process_events_until([] { return false; }, 1s);
    ASSERT_EQ(prompter_.shown.size(), 1u);
    EXPECT_EQ(prompter_.shown[0].kind, "warning");
    EXPECT_EQ(prompter_.shown[0].title, kLostServerTitle);
    EXPECT_EQ(prompter_.shown[0].text, kLostServerRestoredText);
    EXPECT_EQ(watch.restart_attempts(), 1);

    // Exactly one start since the kill, the watch's own; the failed sale added none.
    EXPECT_EQ(slot_->starts, starts + 1);
    // Stops the test here on null, as the next lines read through the pointer.
    ASSERT_NE(slot_->current, nullptr);
    EXPECT_NE(slot_->current->server_pid(), old_pid);
    EXPECT_TRUE(process_alive(slot_->current->server_pid()));
    // The new server runs on the same data directory, so equal counts show that the sale left
    // nothing behind.
    EXPECT_EQ(footprint(), before);
    EXPECT_TRUE(log_.any_contains("Veritabani baglantisi koptu: "));
    // The window reads from the new server.
    EXPECT_EQ(adapter_->fetch_one("SELECT COUNT(*) AS n FROM profiles WHERE name = %s", {profile_})->get("n").to_text(),
              "1");
}

// The refresh wrapper hands what it catches to the watch: a lost
// connection with the server really gone brings the box, a lost connection
// the server has since got over (or another error) brings none.
TEST_F(LostServerTest, RefreshErrorsReachTheWatch) {
    ServerWatch watch(*adapter_, window_.get(), 3600 * 1000);  // no polling: only the refresh tells
    // The error is thrown inside the wrapper, which has to catch it; if it escaped, the test would
    // end here. The second of waiting gives a wrong box time to appear.
    const auto refresh_that_throws = [&](auto error) {
        window_->_safe_ui_call("probe", [&] { throw error; });
        process_events_until([] { return false; }, 1s);
    };
    refresh_that_throws(DatabaseError("1146 (42S02): Table 'x' doesn't exist", 1146));
    refresh_that_throws(ConnectionError("2013 (HY000): Lost connection to server during query", 2013));
    EXPECT_TRUE(prompter_.shown.empty());
    EXPECT_TRUE(log_.any_contains("UI refresh call failed (probe): 2013 (HY000)"));

    kill_server();
    // A real query against the dead server. With polling an hour away, the box that follows can
    // only come from this error.
    window_->_safe_ui_call("read the profiles", [&] { adapter_->fetch_all("SELECT id FROM profiles"); });
    ASSERT_TRUE(process_events_until([&] { return !prompter_.shown.empty(); }, 15s));
    ASSERT_EQ(prompter_.shown.size(), 1u);
    EXPECT_EQ(prompter_.shown[0].title, kLostServerTitle);
    EXPECT_EQ(prompter_.shown[0].text, kLostServerRestoredText);
    EXPECT_NO_THROW(adapter_->fetch_all("SELECT id FROM profiles"));

    // A worker's error reaches the watch on the window's thread.
    prompter_.shown.clear();
    kill_server();
    // The worker catches the error itself, because an exception that leaves a thread's function
    // ends the program.
    std::thread worker([&] {
        try {
            adapter_->fetch_all("SELECT id FROM profiles");
        } catch (const std::exception& e) {
            notice_database_error(e);
        }
    });
    // The window's thread is blocked here and handles no events, so the worker's notice must not
    // wait for it. The box can appear only once events run again below.
    worker.join();
    ASSERT_TRUE(process_events_until([&] { return !prompter_.shown.empty(); }, 15s));
    ASSERT_EQ(prompter_.shown.size(), 1u);
    EXPECT_EQ(prompter_.shown[0].text, kLostServerRestoredText);
    // One attempt for each of the two kills, both by the same watch.
    EXPECT_EQ(watch.restart_attempts(), 2);
}

// When the server cannot be started again the box says so and offers to
// close; the answer decides, and the watch does not try again.
TEST_F(LostServerTest, FailedRestartSaysSoAndOffersToClose) {
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "closes" : "stays open");
        prompter_.shown.clear();
        // The first round ends with a failed restart, and the kill below needs a running server.
        if (!adapter_->is_connected()) adapter_->connect();
        ServerWatch watch(*adapter_, window_.get(), 200);
        int closed = 0;
        // Replaces the real closing with a count, so the test program goes on.
        watch.close_program = [&] { ++closed; };
        prompter_.answers = {close};
        // Set only after the connect above, which would otherwise use up the failure; the next
        // start is then the watch's.
        slot_->fail_next_start = true;
        kill_server();

        ASSERT_TRUE(process_events_until([&] { return !prompter_.shown.empty(); }, 15s));
        process_events_until([] { return false; }, 1s);
        ASSERT_EQ(prompter_.shown.size(), 1u);
        EXPECT_EQ(prompter_.shown[0].kind, "question");
        EXPECT_EQ(prompter_.shown[0].title, kLostServerTitle);
        const std::string& text = prompter_.shown[0].text;
        // rfind from position 0 finds the text only at the very start, so this is a check of the
        // beginning. With the two below it fixes the order: the failure, its detail, then the
        // question.
        EXPECT_EQ(text.rfind(kLostServerFailedText, 0), 0u) << text;
        EXPECT_NE(text.find("test: the runtime is gone"), std::string::npos) << text;
        EXPECT_EQ(text.substr(text.size() - std::string(kLostServerCloseQuestion).size()), kLostServerCloseQuestion);
        EXPECT_EQ(closed, close ? 1 : 0);
        // The watch itself tries once; the window's own deferred loads may
        // still open a connection afterwards (any read starts the server on
        // demand), so the adapter's state is not the watch's to answer for.
        EXPECT_EQ(watch.restart_attempts(), 1);
    }
}

// The run loop watches the server while the main window is open.
TEST_F(LostServerTest, TheRunLoopWatchesTheServerUnderTheWindow) {
    // The run loop brings its own adapter, whose server uses the same data directory and port, so
    // this test's window and server have to go first. The config is still read from the closed
    // adapter.
    window_.reset();
    adapter_->close();
    const Map config = adapter_->db_config();
    _inject_database_adapter_for_tests(std::make_unique<db::MariaDBAdapter>(
        config, "Varnk", "/srv/shop", [] { return std::make_unique<WatchedServer>(*slot_); }));
    app::RunLoopOptions options;
    options.arguments = {"/opt/varnek/varnek"};
    int dialogs = 0;
    options.run_dialog = [&](QDialog& dialog) {
        auto& d = dynamic_cast<app::ProfileManagerDialog&>(dialog);
        // The first dialog falls through and picks this test's profile; a later one is rejected,
        // so the loop cannot start over without end.
        if (dialogs++) return static_cast<int>(QDialog::Rejected);
        const auto found = d.list_widget->findItems(QString::fromStdString(profile_), Qt::MatchExactly);
        if (!found.isEmpty()) d.list_widget->setCurrentItem(found.first());
        d.accept();
        return d.result();
    };
    options.login = [](db::SettingsManager&, const config::SafeLangDict&) -> std::optional<Map> {
        return Map{{"username", "admin"}, {"role", "admin"}, {"name", "Yönetici"}};
    };
    int starts_before_kill = 0;
    options.make_window = [&](const app::MainWindowRequest&) -> QMainWindow* {
        auto* w = new QMainWindow();
        // Fires once the event loop runs, so the server is killed while the window is open and not
        // while it is being made.
        QTimer::singleShot(0, w, [&, w] {
            // Read here because the run loop has made its own starts by now; the difference at the
            // end is the restart alone.
            starts_before_kill = slot_->starts;
            kill_server();
            process_events_until([&] { return !prompter_.shown.empty(); }, 15s);
            // Leaves the loop from a later event, after this handler has returned.
            QTimer::singleShot(0, w, [] { QCoreApplication::exit(0); });
        });
        return w;
    };
    EXPECT_EQ(app::run_application(std::move(options)), 0);
    // Comes before the ASSERT, which would return from the test and leave the injected adapter in
    // place.
    _reset_database_adapter_for_tests();
    ASSERT_EQ(prompter_.shown.size(), 1u);
    EXPECT_EQ(prompter_.shown[0].title, kLostServerTitle);
    EXPECT_EQ(prompter_.shown[0].text, kLostServerRestoredText);
    EXPECT_EQ(slot_->starts, starts_before_kill + 1);
}

}  // namespace
}  // namespace varnek::ui::test
