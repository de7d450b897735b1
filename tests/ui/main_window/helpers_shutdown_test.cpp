// Permission and scope helpers as tables, validators, the number and date
// readers, icons, and the shutdown of timers and workers with the close
// question.

#include <QCloseEvent>
#include <QDateEdit>
#include <QLineEdit>
#include <memory>

#include "main_window_fixture.h"
#include "modules/cash/account_managers.h"
#include "modules/stock/depot_manager.h"

namespace varnek::ui::test {
namespace {

// Checks the window's small helpers through tables of input and expected result, then the way it
// shuts down. The permission and scope tests swap the window's user map in place, so one window
// serves a whole table; the reader tests compare the returned value together with the box that was
// shown. For the shutdown, the window's worker pointers are set to fakes that log their calls into
// one shared list, which makes the order across workers visible. Those workers are locals of the
// test, so the pointers have to be null again before it ends.
class HelpersTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        make_window();
    }
    void as_user(Map user) { window->current_user_ = std::move(user); }
};

// The role "admin", in exactly this spelling, may do everything, as may a user whose permissions
// are the plain text "ALL". A list is searched for the exact name, so "ALL" inside a list grants
// only the name "ALL". Any other text, a null, or no entry grants nothing.
TEST_F(HelpersTest, PermissionTable) {
    struct Case {
        Map user;
        std::string perm;
        bool expected;
    } cases[] = {
        {Map{{"role", "admin"}, {"permissions", List{"perm_x"}}}, "perm_other", true},
        {Map{{"role", "employee"}, {"permissions", "ALL"}}, "perm_unused_anywhere", true},
        {Map{{"role", "employee"}, {"permissions", List{"ALL"}}}, "perm_repair", false},
        {Map{{"role", "employee"}, {"permissions", List{"ALL"}}}, "ALL", true},
        {Map{{"role", "employee"}, {"permissions", List{"perm_repair"}}}, "perm_repair", true},
        {Map{{"role", "employee"}, {"permissions", List{"perm_repair"}}}, "Perm_repair", false},
        {Map{{"role", "employee"}, {"permissions", Value()}}, "perm_repair", false},
        {Map{{"role", "employee"}}, "perm_repair", false},
        {Map{{"role", "employee"}, {"permissions", "perm_repair"}}, "perm_repair", false},
        {Map{{"role", "Admin"}, {"permissions", List{}}}, "perm_repair", false},
        {Map{{"permissions", List{}}}, "perm_repair", false},
    };
    for (const Case& c : cases) {
        as_user(c.user);
        EXPECT_EQ(window->has_permission(c.perm), c.expected) << c.user.get("role").to_text() << " " << c.perm;
    }
}

TEST_F(HelpersTest, DepotScope) {
    auto& depots = *window->depot_manager_;
    const auto all = depots.get_depot_names();
    ASSERT_FALSE(all.empty());  // the container made the default depot
    // A user's allowed depots are listed by id while the helper answers with names, so the id
    // behind the first name is looked up.
    std::string first_id;
    for (const db::Record& d : depots.get_all())
        if (d.get("name").to_text() == all.front()) first_id = d.get("id").to_text();
    // For an employee a missing list means the same as an empty one: no depots. An id that matches
    // no depot is passed over, and the others in the list still count.
    struct Case {
        Map user;
        std::vector<std::string> expected;
    } cases[] = {
        {Map{{"role", "admin"}}, all},
        {Map{{"role", "employee"}}, {}},
        {Map{{"role", "employee"}, {"allowed_depots", List{}}}, {}},
        {Map{{"role", "employee"}, {"allowed_depots", List{first_id, "missing"}}}, {all.front()}},
    };
    for (const Case& c : cases) {
        as_user(c.user);
        EXPECT_EQ(window->_get_accessible_depots(), c.expected);
    }
}

TEST_F(HelpersTest, CashAccountScope) {
    const auto all = window->services().cash_account_manager.get_all();
    ASSERT_FALSE(all.empty());
    const std::string id = all.front().get("id").to_text();
    // As with depots, an employee without a list gets no accounts, not all of them.
    const std::pair<Map, std::size_t> cases[] = {{Map{{"role", "admin"}}, all.size()},
                                                 {Map{{"role", "employee"}}, 0},
                                                 {Map{{"role", "employee"}, {"allowed_cash_accounts", List{id}}}, 1}};
    for (const auto& [user, count] : cases) {
        as_user(user);
        EXPECT_EQ(window->host()._get_accessible_cash_accounts().size(), count);
    }
}

TEST_F(HelpersTest, FloatValidator) {
    // Either separator is taken, and the digits after it may be none ("12.") or as many as the
    // precision. A sign, a space or a missing leading digit is refused, and precision 0 takes no
    // separator. With precision 3, "1,234" passes as a number with three decimals.
    struct Case {
        int precision;
        const char* text;
        bool acceptable;
    } cases[] = {{2, "", true},     {2, "12", true},  {2, "12,5", true}, {2, "12.50", true}, {2, "12.", true},
                 {2, "12.505", false}, {2, "-1", false}, {2, ".5", false}, {2, "1 000", false}, {0, "", true},
                 {0, "123", true},  {0, "1.5", false}, {3, "1,234", true}};
    for (const Case& c : cases) {
        // The factory hands over a bare pointer; the unique_ptr frees the validator after each
        // case.
        std::unique_ptr<QRegularExpressionValidator> v(VaridorAzazuZav::_create_float_validator(c.precision));
        QString text = c.text;
        int pos = 0;
        // A validator can also answer "intermediate". Here that counts as not acceptable, just
        // like "invalid".
        EXPECT_EQ(v->validate(text, pos) == QValidator::Acceptable, c.acceptable) << c.precision << " " << c.text;
    }
}

TEST_F(HelpersTest, FloatReader) {
    // When both separators occur, the last one marks the decimals, so "1.234,56" and "1,234.56"
    // are the same number. Rounding to two places gives 2.67 for 2.675, because the nearest double
    // lies just below it, and 0.12 for 0.125, an exact tie that goes to the even digit.
    struct Case {
        const char* typed;
        bool allow_zero;
        std::optional<int> precision;
        std::optional<double> expected;
    } cases[] = {{"12,5", true, std::nullopt, 12.5},       {"1.234,56", true, std::nullopt, 1234.56},
                 {"1,234.56", true, std::nullopt, 1234.56}, {" 7 ", true, std::nullopt, 7.0},
                 {"0", true, std::nullopt, 0.0},           {"0", false, std::nullopt, std::nullopt},
                 {"-3", true, std::nullopt, std::nullopt},  {"1e3", true, std::nullopt, std::nullopt},
                 {"abc", true, std::nullopt, std::nullopt}, {"1000000000", true, std::nullopt, std::nullopt},
                 {"2.675", true, 2, 2.67},                 {"0.125", true, 2, 0.12}};
    QLineEdit edit;
    for (const Case& c : cases) {
        // Each case must find only its own box, as the prompter keeps adding to the list.
        prompter.shown.clear();
        edit.setText(c.typed);
        const auto got = window->get_float_from_entry(&edit, "Tutar", c.allow_zero, c.precision);
        // Has to stop the test on a mismatch, since the lines below read both values.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.typed;
        if (got) {
            EXPECT_NEAR(*got, *c.expected, 1e-9) << c.typed;
            EXPECT_TRUE(prompter.shown.empty());
        } else {
            ASSERT_EQ(prompter.shown.size(), 1u);
            EXPECT_EQ(prompter.shown[0].kind, "critical");
            EXPECT_NE(prompter.shown[0].text.find(". Geçerli bir sayı giriniz.\n(Girdiğiniz: "), std::string::npos);
        }
    }
    // A blank field is told apart from an unreadable one: it brings a warning instead of a
    // critical box, and with an empty field name it brings no box at all.
    edit.setText("  ");
    prompter.shown.clear();
    EXPECT_FALSE(window->get_float_from_entry(&edit, ""));
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_FALSE(window->get_float_from_entry(&edit, "Tutar"));
    EXPECT_EQ(prompter.shown.at(0).kind, "warning");
}

TEST_F(HelpersTest, DateReader) {
    // The text comes back as typed, "1.2.2024" without added zeros, but it must be a real date:
    // 29.02.2024 exists, 31.02.2024 does not. An optional blank gives an empty text, which is a
    // value, while a required blank gives no value and a warning.
    struct Case {
        const char* typed;
        bool optional;
        std::optional<std::string> expected;
        const char* box;
    } cases[] = {{"1.2.2024", false, "1.2.2024", ""},       {"29.02.2024", false, "29.02.2024", ""},
                 {"31.02.2024", false, std::nullopt, "critical"}, {"2024-01-01", false, std::nullopt, "critical"},
                 {"", true, "", ""},                         {"", false, std::nullopt, "warning"}};
    QLineEdit edit;
    for (const Case& c : cases) {
        prompter.shown.clear();
        edit.setText(c.typed);
        EXPECT_EQ(window->get_date_from_entry(&edit, "Tarih", c.optional), c.expected) << c.typed;
        EXPECT_EQ(prompter.shown.empty() ? std::string() : prompter.shown[0].kind, c.box) << c.typed;
    }
    // The same reader takes a date widget. There is no typed text to keep here, so day and month
    // come padded to two digits.
    QDateEdit date_edit(QDate(2025, 3, 7));
    EXPECT_EQ(window->get_date_from_entry(&date_edit, "Tarih"), "07.03.2025");
}

TEST_F(HelpersTest, IconsFromFilesStandardPixmapsOrNone) {
    EXPECT_FALSE(window->_get_icon("cash").isNull());
    EXPECT_FALSE(window->_get_icon("SP_DialogSaveButton").isNull());
    // An unknown name, with or without the SP_ prefix, has to give an empty icon and not an error.
    EXPECT_TRUE(window->_get_icon("SP_NoSuchPixmap").isNull());
    EXPECT_TRUE(window->_get_icon("nothing").isNull());
}

// ---- shutdown -------------------------------------------------------------------

struct FakeWorker : RuntimeWorker {
    std::string name;
    // Shared by the fakes of one test and not owned, so the list has to outlive them.
    std::vector<std::string>* calls;
    bool running = true;
    bool ends_when_asked = true;   // ends within the first wait once interrupted
    bool ends_by_itself = false;   // ends within the first wait without being asked
    bool interrupted = false;
    FakeWorker(std::string n, std::vector<std::string>* c) : name(std::move(n)), calls(c) {}
    // The check itself is logged too, which is how a second shutdown can be shown to do nothing
    // more.
    bool isRunning() const override {
        calls->push_back(name + ".isRunning");
        return running;
    }
    // Only notes the request, as a real thread also runs on until it looks at it. The end comes in
    // wait().
    void requestInterruption() override {
        calls->push_back(name + ".requestInterruption");
        interrupted = true;
    }
    // Does not really wait, so the long timeouts cost the test no time. The result follows
    // QThread: true once the thread has ended, false when the time ran out.
    bool wait(int msecs) override {
        calls->push_back(name + ".wait(" + std::to_string(msecs) + ")");
        if ((interrupted && ends_when_asked) || ends_by_itself) running = false;
        return !running;
    }
    void terminate() override {
        calls->push_back(name + ".terminate");
        running = false;
    }
};

TEST_F(HelpersTest, ShutdownStopsWorkersInOrderWithinTheirTimeouts) {
    std::vector<std::string> calls;
    FakeWorker dashboard("dashboard", &calls), booking("booking", &calls), sync("sync", &calls);
    // The shutdown sends the booking worker no interruption request, so without this flag the fake
    // would run on and be terminated.
    booking.ends_by_itself = true;
    sync.ends_when_asked = false;  // never ends by itself
    window->_dashboard_worker = &dashboard;
    window->_tx_worker = &booking;
    window->_sync_worker = &sync;
    window->_shutdown_runtime_services();
    // Three ways to end: the dashboard stops when asked, the booking is only waited for, and sync
    // ignores the request and is terminated. The wait of 1000 after that is needed because
    // terminating a thread does not mean it has already ended.
    EXPECT_EQ(calls, (std::vector<std::string>{"dashboard.isRunning", "dashboard.requestInterruption",
                                               "dashboard.wait(5000)", "booking.isRunning", "booking.wait(5000)",
                                               "sync.isRunning", "sync.requestInterruption", "sync.wait(5000)",
                                               "sync.terminate", "sync.wait(1000)"}));
    EXPECT_TRUE(logs.any_contains("Sync worker did not stop in time. Terminating thread."));
    EXPECT_FALSE(logs.any_contains("Dashboard worker did not stop"));

    // Emptied so that the next list holds only what the second shutdown does.
    calls.clear();
    window->_shutdown_runtime_services();  // again: only the running check
    EXPECT_EQ(calls, (std::vector<std::string>{"dashboard.isRunning", "booking.isRunning", "sync.isRunning"}));
    window->_dashboard_worker = window->_tx_worker = window->_sync_worker = nullptr;
}

TEST_F(HelpersTest, BookingThatRunsOnIsTerminatedOnlyAfterItsWait) {
    std::vector<std::string> calls;
    FakeWorker booking("booking", &calls);
    booking.ends_when_asked = false;
    window->_tx_worker = &booking;
    window->_shutdown_runtime_services();
    // The booking gets its full wait before it is terminated and is not asked to break off, so a
    // booking under way has time to finish.
    EXPECT_EQ(calls, (std::vector<std::string>{"booking.isRunning", "booking.wait(5000)", "booking.terminate",
                                               "booking.wait(1000)"}));
    EXPECT_FALSE(booking.interrupted);
    window->_tx_worker = nullptr;
}

TEST_F(HelpersTest, RealThreadStopsOnItsInterruptionRequest) {
    struct Loop : QThread {
        void run() override {
            while (!isInterruptionRequested()) msleep(5);
        }
    } thread;
    // Uses a real thread to check what the fakes only assume: that the request reaches run(),
    // which looks for it about every 5 ms and returns.
    thread.start();
    QThreadWorker worker(&thread);
    window->_dashboard_worker = &worker;
    window->_shutdown_runtime_services();
    // Has to hold before the thread object goes out of scope, since Qt aborts the program when a
    // running QThread is destroyed.
    EXPECT_TRUE(thread.isFinished());
    EXPECT_FALSE(logs.any_contains("did not stop in time"));
    window->_dashboard_worker = nullptr;
}

TEST_F(HelpersTest, CloseAsksAndOnlyYesStops) {
    // Needs a running window, because the timer checks below compare an active timer with a
    // stopped one.
    auto& w = make_running_window();
    prompter.answers = {false};
    QCloseEvent no;
    // sendEvent delivers at once, so the question is already answered and the event decided when
    // it returns.
    QCoreApplication::sendEvent(&w, &no);
    EXPECT_FALSE(no.isAccepted());
    // A "no" must leave the window fully working, not half shut down.
    EXPECT_TRUE(w.datetime_timer->isActive());
    EXPECT_EQ(prompter.shown.back().kind, "question");
    EXPECT_EQ(prompter.shown.back().title, w.lang()["confirm_exit"].to_text());

    prompter.answers = {true};
    // A fresh event, so that the refusal of the first one cannot carry over.
    QCloseEvent yes;
    QCoreApplication::sendEvent(&w, &yes);
    EXPECT_TRUE(yes.isAccepted());
    EXPECT_FALSE(w.datetime_timer->isActive());
    EXPECT_TRUE(logs.any_contains("Application closing gracefully."));
}

TEST_F(HelpersTest, CloseDuringLogoutAsksNothing) {
    // The user has already chosen to leave, so with this flag the close goes through without the
    // question and logs a different message from a normal exit.
    window->_is_logging_out = true;
    QCloseEvent event;
    QCoreApplication::sendEvent(window.get(), &event);
    EXPECT_TRUE(event.isAccepted());
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_TRUE(logs.any_contains("User logged out. Returning to login screen."));
}

}  // namespace
}  // namespace varnek::ui::test
