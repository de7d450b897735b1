// What feeds the dashboard: the gathering from the real ledgers, the
// refresh cycle with at most one worker and one re-run, the handlers bound
// to their worker, a failing gathering and the clock line.

#include <QElapsedTimer>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>

#include "core/db/records.h"
#include "modules/cash/account_managers.h"
#include "modules/cash/financial_transaction_manager.h"
#include "main_window_fixture.h"
#include "ui/dashboard/dashboard_page.h"
#include "ui/main_window/dashboard_worker.h"

namespace varnek::ui::test {
namespace {

// Drives the window's background refresh against real ledgers and checks what is gathered, which
// worker may draw and what happens on failure. Tests open a window on the dashboard tab, book
// entries with chosen creation times, and then either call the gathering directly or request a
// refresh and let the event loop run until it settles. The window's _dashboard_thread and
// _dashboard_refresh_pending are the shared state: the first names the worker in charge, the
// second remembers requests that came while it ran. Locking the ledger table keeps a worker busy
// for as long as a test needs to look at that state.
class DashboardFeedTest : public MainWindowTest {
protected:
    // Fetches page again with each new window, since the pointer belongs to the window that was
    // just made. Without a user the choice is left to make_window.
    void open(std::optional<Map> user = std::nullopt) {
        make_window(std::move(user));
        window->tabs->setCurrentIndex(0);
        page = window->page_set.dashboard;
    }
    std::shared_ptr<cash::FinancialTransactionManager> first_ledger() {
        return window->services().cash_managers.begin()->second;
    }
    void add_transaction(cash::FinancialTransactionManager& ledger, const std::string& description,
                         const std::string& created_at, double amount = 10) {
        ledger.add_item(db::records::FinancialTransaction().make({{"transaction_date", "01.12.2026"},
                                                                  {"transaction_type", "Income"},
                                                                  {"original_amount", amount},
                                                                  {"currency", "TRY"},
                                                                  {"base_amount", amount},
                                                                  {"description", description}}));
        // The creation time is overwritten after the insert because the newest-first order is
        // tested on it. The match is by description alone, across the whole table, so descriptions
        // must be unique within a test.
        db().execute_non_query("UPDATE financial_transactions SET created_at = %s WHERE description = %s",
                               {Value(created_at), Value(description)});
    }
    // Runs the event loop until the cycle is idle (no worker and none
    // scheduled), noting every worker it saw; false after 10 s.
    bool settle(std::vector<DashboardWorker*>& seen) {
        QElapsedTimer t;
        t.start();
        int idle_turns = 0;
        while (t.elapsed() < 10000) {
            // Noted before events are processed, since processing them can end the worker and
            // clear the pointer. The search keeps a worker seen over many turns, or put into the
            // list by the caller, from counting twice.
            if (DashboardWorker* w = window->_dashboard_thread)
                if (std::find(seen.begin(), seen.end(), w) == seen.end()) seen.push_back(w);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // A re-run may start a few turns after the first worker is gone, so one idle turn
            // proves nothing. A worker resets the count, and only 21 idle turns in a row count as
            // settled.
            idle_turns = window->_dashboard_thread ? 0 : idle_turns + 1;
            if (idle_turns > 20) return true;
        }
        return false;
    }
    // Holds the money table locked from another session while `during`
    // runs, so a worker's first read waits.
    void with_ledgers_locked(const std::function<void()>& during) {
        // The lock belongs to this session, so a worker reading through another one waits until
        // UNLOCK TABLES. A failed ASSERT inside `during` returns from that lambda only, and the
        // unlock still runs.
        db().transaction_scope([&](db::Cursor& cursor) {
            cursor.execute("LOCK TABLES financial_transactions WRITE");
            during();
            cursor.execute("UNLOCK TABLES");
        });
    }

    DashboardPage* page = nullptr;
};

TEST_F(DashboardFeedTest, ARequestOnAnotherTabStartsNoWorkerAndKeepsThePendingFlag) {
    open();
    window->tabs->setCurrentIndex(1);
    // Set by hand, so the check at the end shows that a request refused for the wrong tab leaves
    // the flag alone rather than clearing it.
    window->_dashboard_refresh_pending = true;
    window->_request_dashboard_refresh();
    EXPECT_EQ(window->_dashboard_thread, nullptr);
    EXPECT_EQ(window->_dashboard_worker, nullptr);
    EXPECT_TRUE(window->_dashboard_refresh_pending);
}

TEST_F(DashboardFeedTest, RequestsDuringARunGiveOneReRunAndNoneAfterTheTabChanged) {
    // Staying on the dashboard gives two workers and a cleared flag; leaving it gives one worker
    // and a flag that stays set.
    for (const bool stay_on_dashboard : {true, false}) {
        open();
        std::vector<DashboardWorker*> seen;
        with_ledgers_locked([&] {
            window->_request_dashboard_refresh();
            ASSERT_NE(window->_dashboard_thread, nullptr);
            seen.push_back(window->_dashboard_thread);
            // The first worker is held by the lock, so these three requests can only set the flag.
            // They collapse into one re-run, not three.
            for (int i = 0; i < 3; ++i) window->_request_dashboard_refresh();
            EXPECT_EQ(window->_dashboard_thread, seen[0]);
            EXPECT_TRUE(window->_dashboard_refresh_pending);
            // Changed while the lock is held, so the tab is already another one when the first
            // worker finishes and the re-run is decided.
            if (!stay_on_dashboard) window->tabs->setCurrentIndex(2);
        });
        ASSERT_TRUE(settle(seen));
        EXPECT_EQ(seen.size(), stay_on_dashboard ? 2u : 1u) << stay_on_dashboard;
        EXPECT_EQ(window->_dashboard_refresh_pending, !stay_on_dashboard);
        EXPECT_EQ(window->_dashboard_worker, nullptr);
        if (stay_on_dashboard) {
            EXPECT_FALSE(page->dashboard_widgets.empty());
        }
    }
}

TEST_F(DashboardFeedTest, TheSnapshotHoldsTheUsersAccountsAndTheNewestFifteen) {
    open();
    cash::FinancialTransactionManager& kasa = *first_ledger();
    const std::string kasa_id = window->services().cash_managers.begin()->first;
    db::Record bank = db::records::CardAccount().make({{"name", "Banka"}});
    window->services().card_account_manager.add_item(bank);
    // Writes to the card account's ledger without registering it in the window's card_managers,
    // which is what the first gathering below depends on.
    cash::FinancialTransactionManager bank_ledger(*data_, "card_transactions_" + bank.text("id"));
    for (int i = 0; i < 40; ++i) {
        const std::string stamp = "2026-12-01 10:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ":00";
        // Odd numbers go to the cash ledger and even ones to the bank, 20 each, with the number as
        // the minute. Order by time is therefore order by number, whichever ledger holds the
        // entry.
        add_transaction(i % 2 ? kasa : bank_ledger, "kayıt " + std::to_string(i), stamp);
    }
    // The card account has no ledger in the window: a card without balances,
    // and none of its movements.
    const auto snapshot = cash::gather_dashboard(window->_dashboard_input(), [] { return false; });
    ASSERT_TRUE(snapshot);
    const List& cards = snapshot->get("cards").as_list();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].as_map().get("id").to_text(), "cash_" + kasa_id);
    // 20 odd entries of 10 TRY each. The bank's 20 would show up here or on the second card if
    // they were read.
    EXPECT_EQ(cards[0].as_map().get("balances"), Value(Map{{"TRY", 200.0}}));
    EXPECT_EQ(cards[1].as_map().get("id").to_text(), "card_" + bank.text("id"));
    EXPECT_EQ(cards[1].as_map().get("subtitle").to_text(), "Kart");
    EXPECT_EQ(cards[1].as_map().get("balances"), Value(Map{}));
    const List& recent = snapshot->get("recent_transactions").as_list();
    ASSERT_EQ(recent.size(), 15u);
    EXPECT_EQ(recent.front().as_map().get("description").to_text(), "kayıt 39");
    // Only odd numbers are visible, so the 15 newest run 39, 37, 35 and so on down to 11.
    EXPECT_EQ(recent.back().as_map().get("description").to_text(), "kayıt 11");

    // Once the window holds both ledgers, the 15 newest of all 40.
    window->services().card_managers[bank.text("id")] =
        std::make_shared<cash::FinancialTransactionManager>(*data_, "card_transactions_" + bank.text("id"));
    const auto both = cash::gather_dashboard(window->_dashboard_input(), [] { return false; });
    const List& newest = both->get("recent_transactions").as_list();
    ASSERT_EQ(newest.size(), 15u);
    for (std::size_t i = 0; i < 15; ++i)
        EXPECT_EQ(newest[i].as_map().get("description").to_text(), "kayıt " + std::to_string(39 - i));
    EXPECT_EQ(both->get("display_currency").to_text(), "TRY");

    // A missing amount and description read as 0.0 and "".
    db().execute_non_query("UPDATE financial_transactions SET amount = NULL, description = NULL WHERE description = %s",
                           {Value("kayıt 39")});
    const auto blank = cash::gather_dashboard(window->_dashboard_input(), [] { return false; });
    const Map& top = blank->get("recent_transactions").as_list().front().as_map();
    EXPECT_EQ(top.get("original_amount"), Value(0.0));
    EXPECT_EQ(top.get("description"), Value(""));

    // An interruption before the second account ends the gathering.
    int checks = 0;
    // The first check answers false and the second true, so the gathering has begun when it is
    // stopped. It then returns no snapshot at all, not a partial one.
    EXPECT_FALSE(cash::gather_dashboard(window->_dashboard_input(), [&] { return ++checks > 1; }));
}

TEST_F(DashboardFeedTest, AStaffUserWithoutAccountsGetsNoCardsAndNoMovements) {
    open(Map{{"role", "employee"}, {"permissions", "ALL"}, {"allowed_cash_accounts", List{}}});
    // Booked in the window's own ledger, so the empty lists below come from the user's empty
    // account list and not from an empty table. The "ALL" permission does not open the accounts.
    add_transaction(*first_ledger(), "gizli", "2026-12-01 10:00:00");
    const auto snapshot = cash::gather_dashboard(window->_dashboard_input(), [] { return false; });
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(snapshot->get("cards").as_list().empty());
    EXPECT_TRUE(snapshot->get("recent_transactions").as_list().empty());
}

TEST_F(DashboardFeedTest, OnlyTheCurrentWorkersPayloadIsDrawnAndARendererFailureIsLogged) {
    open();
    const Map payload{{"cards", List{Map{{"id", "cash_x"}, {"title", "Kasa"}, {"subtitle", "Nakit"},
                                         {"balances", Map{{"TRY", 5.0}}}}}}};
    // Neither worker is started. Their addresses are enough, since the handlers compare the sender
    // with _dashboard_thread.
    DashboardWorker stale(cash::DashboardInput{}), current(cash::DashboardInput{});
    window->_dashboard_thread = &current;
    window->_on_dashboard_data_ready(&stale, Value(payload));
    EXPECT_TRUE(page->dashboard_widgets.empty());

    // Without a page the renderer fails, which must end in the log and not in the caller. The same
    // worker's payload is drawn once the page is back.
    window->page_set.dashboard = nullptr;
    window->_on_dashboard_data_ready(&current, Value(payload));
    EXPECT_TRUE(logs.any_contains("Dashboard UI render failed: "));
    window->page_set.dashboard = page;
    window->_on_dashboard_data_ready(&current, Value(payload));
    EXPECT_EQ(page->dashboard_widgets.count("cash_x"), 1u);

    window->_on_dashboard_worker_error(&stale, "eski");
    EXPECT_FALSE(logs.any_contains("Dashboard background refresh error: eski"));
    window->_on_dashboard_worker_error(&current, "yeni");
    EXPECT_TRUE(logs.any_contains("Dashboard background refresh error: yeni"));
    // Cleared before `current` goes out of scope, as the window outlives this test body and would
    // keep a pointer to a destroyed worker.
    window->_dashboard_thread = nullptr;
}

TEST_F(DashboardFeedTest, AFailingGatheringEmitsItsErrorAndNoSnapshot) {
    open();
    int snapshots = 0;
    QString failure;
    // Made outside the window's refresh cycle, so the window's handlers are not connected and the
    // test owns the worker. The input is collected while the table still has its name.
    auto* worker = new DashboardWorker(window->_dashboard_input());
    // A connection without a receiver object runs the lambda in the emitting thread, so the
    // captured locals are read only after wait() has returned.
    QObject::connect(worker, &DashboardWorker::data_ready, [&](const Value&) { ++snapshots; });
    QObject::connect(worker, &DashboardWorker::error, [&](const QString& e) { failure = e; });
    db().execute_non_query("RENAME TABLE financial_transactions TO financial_transactions_away");
    worker->start();
    // The table gets its name back only after the worker has ended; otherwise the gathering could
    // still find it and succeed.
    worker->wait();
    db().execute_non_query("RENAME TABLE financial_transactions_away TO financial_transactions");
    QCoreApplication::processEvents();
    EXPECT_EQ(snapshots, 0);
    EXPECT_FALSE(failure.isEmpty());
    delete worker;
}

TEST_F(DashboardFeedTest, TheClockReadsInTurkishAndFallsBackToTheNumericForm) {
    open();
    window->dashboard_clock = [] { return QDateTime(QDate(2025, 3, 5), QTime(14, 3, 9)); };
    window->_write_dashboard_datetime();
    EXPECT_EQ(page->dashboard_date_label->text().toStdString(), "05 Mart 2025 Çarşamba - 14:03:09");
    EXPECT_EQ(page->dashboard_date_label->textFormat(), Qt::PlainText);
    // Only the formatting throws, while dashboard_clock still works, so the fallback shows the
    // same moment: 05.03.2025 14:03:09.
    window->dashboard_clock_text = [](const QDateTime&) -> QString { throw std::runtime_error("no locale"); };
    window->_write_dashboard_datetime();
    EXPECT_EQ(page->dashboard_date_label->text().toStdString(), "05.03.2025 14:03:09");
}

}  // namespace
}  // namespace varnek::ui::test
