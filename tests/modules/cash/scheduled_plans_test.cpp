// Scheduled incomes and expenses: which plans are due, the postponed date,
// the order of the plans' table, the question's text, and the plans'
// writes and postings against the real server (the plan's lock against a
// second posting, the account scope, whole rollbacks, change events).

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "cash_db_fixture.h"
#include "core/db/records.h"
#include "core/json.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/scheduled_plans.h"
#include "modules/cash/scheduled_transaction_manager.h"
#include "support/test_env.h"

namespace varnek::cash::test {
namespace {

// Checks the rules for scheduled plans at two levels. The first group calls plain functions with
// records built in memory: which plans are due, how a date is postponed, table order, value
// checks, question text and account scope. The second group runs ScheduledPlanService against the
// database, with plans mostly inserted by SQL, and then reads three places: the plan row, the
// transactions linked to it by id, and the queue of change events. A completed posting must show
// in all three and a refused or failed one in none, which is why most tests count events before
// they act.
db::Record plan_record(const std::string& due_date, const std::string& status = PLAN_PENDING,
                       const std::string& description = "") {
    // Without a description the due date is used as one, so a record can still be told apart in a
    // failed comparison.
    return db::records::ScheduledTransaction().make({{"due_date", due_date},
                                                     {"transaction_type", "Income"},
                                                     {"amount", 10.0},
                                                     {"currency", "TRY"},
                                                     {"description", description.empty() ? due_date : description},
                                                     {"target", "a"},
                                                     {"status", status}});
}

// Keeps the order of the records, so comparing the result checks order as well as content.
std::vector<std::string> field_of(const std::vector<db::Record>& records, const char* field) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.text(field));
    return out;
}

// Writes a date in the day-first text form that plan records carry.
std::string day(const Date& d) { return d.format("%d.%m.%Y"); }

TEST(ScheduledPlanRules, DuePlansAreThoseOfTodayAndEarlierInTheirOrder) {
    const Date today{2026, 12, 19};
    // Mixes dates that are due, not yet due and unreadable. "31.02.2026" has the right shape but
    // names no real day, so checking the pattern alone would not be enough.
    const std::vector<db::Record> pending = {
        plan_record("20.12.2026"),  // tomorrow
        plan_record("19.11.2026"),  // last month
        plan_record("2026-12-01"),  // another form: skipped
        plan_record(""),            // no date: skipped
        plan_record("19.12.2026"),  // today
        plan_record("31.02.2026"),  // no such day: skipped
        plan_record("01.01.0001"),
    };
    // The input order is kept and not sorted by date: "01.01.0001" is the oldest, yet it stays
    // last because it was last in the list.
    EXPECT_EQ(field_of(select_due_plans(pending, today), "due_date"),
              (std::vector<std::string>{"19.11.2026", "19.12.2026", "01.01.0001"}));
    EXPECT_TRUE(select_due_plans({}, today).empty());
}

TEST(ScheduledPlanRules, PostponementCountsDaysFromTheStoredDate) {
    struct Case {
        std::string due, days;
        // No value means the postponement is refused and the plan keeps its date.
        std::optional<std::string> expected;
    };
    // 31.01.2027 plus 28 days is 28.02.2027, and two more give 02.03.2027. In 2028 one day after
    // 28.02 is the 29th. 3000000 days are some 8200 years, which ends past 9999, while the
    // twenty-digit number does not even fit in 64 bits.
    const std::vector<Case> cases = {
        {"31.01.2027", "30", "02.03.2027"},
        {"31.01.2027", "0", "31.01.2027"},
        {"31.01.2027", "00", "31.01.2027"},
        {"09.12.2026", "3", "12.12.2026"},  // due ten days ago, still due after
        {"28.02.2028", "1", "29.02.2028"},
        {"31.12.9998", "365", "31.12.9999"},
        // Refused texts: nothing changes.
        {"31.01.2027", "3 ", std::nullopt},
        {"31.01.2027", " 3", std::nullopt},
        {"31.01.2027", "-3", std::nullopt},
        {"31.01.2027", "+3", std::nullopt},
        {"31.01.2027", "1.5", std::nullopt},
        {"31.01.2027", "", std::nullopt},
        {"31.01.2027", "\xd9\xa3", std::nullopt},  // an Arabic-Indic three
        // Past the years a date can hold.
        {"31.12.9999", "1", std::nullopt},
        {"31.01.2027", "99999999999999999999", std::nullopt},
        {"31.01.2027", "3000000", std::nullopt},
        // A stored date that does not read.
        {"2027-01-31", "1", std::nullopt},
        {"", "1", std::nullopt},
    };
    for (const auto& c : cases) {
        // The quotes make leading and trailing spaces visible in the failure text.
        SCOPED_TRACE("'" + c.due + "' + '" + c.days + "'");
        EXPECT_EQ(postponed_due_date(c.due, c.days), c.expected);
    }
}

TEST(ScheduledPlanRules, TableOrderIsStatusThenCalendarDateUndatedLast) {
    // Sorting the date texts would go wrong here: "01.06.2026" comes before "15.03.2026" as text,
    // and "05.01.2027" before "20.12.2026".
    const std::vector<db::Record> plans = {
        plan_record("20.12.2026", PLAN_PENDING, "p-dec"),
        plan_record("", PLAN_PENDING, "p-undated"),
        plan_record("05.01.2027", PLAN_PENDING, "p-jan"),
        plan_record("01.06.2026", PLAN_COMPLETED, "c-jun"),
        plan_record("20.12.2026", PLAN_PENDING, "p-dec-2"),  // ties keep their order
        plan_record("15.03.2026", PLAN_COMPLETED, "c-mar"),
        plan_record("unreadable", PLAN_PENDING, "p-unreadable"),
    };
    // Completed plans lead, then the pending ones by date. The undated and the unreadable plan
    // rank equally at the end, so they keep the order of the input.
    EXPECT_EQ(field_of(plans_in_table_order(plans), "description"),
              (std::vector<std::string>{"c-mar", "c-jun", "p-dec", "p-dec-2", "p-jan", "p-undated", "p-unreadable"}));
}

TEST(ScheduledPlanRules, UnfitValuesAndTheQuestionText) {
    struct Case {
        double amount;
        std::string description;
        PlanValueProblem problem;
    };
    // The amount is judged first: -5 with an empty description reports the amount. NaN needs its
    // own case because every ordering comparison with it is false, so a plain test for zero or
    // less would let it through. Blanks around a text are fine, blanks alone are not.
    for (const Case& c : std::vector<Case>{{10, "kira", PlanValueProblem::None},
                                           {0.01, " x ", PlanValueProblem::None},
                                           {0, "kira", PlanValueProblem::Amount},
                                           {-5, "", PlanValueProblem::Amount},
                                           {std::nan(""), "kira", PlanValueProblem::Amount},
                                           {10, "  \t", PlanValueProblem::Description}}) {
        SCOPED_TRACE(std::to_string(c.amount) + " '" + c.description + "'");
        EXPECT_EQ(check_plan_values(c.amount, c.description), c.problem);
    }

    // The description and the source are free text shown inside markup, so their angle brackets
    // and ampersands must come out escaped while the bold labels stay markup.
    const std::string text = due_plan_question_text({"Vade", "Tür", "Tutar", "Açıklama", "Kaynak"}, "19.12.2026",
                                                    "Gider", "1,250 USD", "<b>Kira</b> & aidat",
                                                    "Kart (A&B Bank)");
    // Each line starts with a line break and eight spaces, and the text ends with the same gap, so
    // the comparison is exact down to the white space.
    const std::string gap = "\n        ";
    EXPECT_EQ(text, gap + "<b>Vade:</b> 19.12.2026<br>" + gap + "<b>Tür:</b> Gider<br>" + gap +
                        "<b>Tutar:</b> 1,250 USD<br>" + gap + "<b>Açıklama:</b> &lt;b&gt;Kira&lt;/b&gt; &amp; aidat<br>" +
                        gap + "<b>Kaynak:</b> Kart (A&amp;B Bank)" + gap);
}

TEST(ScheduledPlanRules, AccountScopeAndTheLedgerOfATarget) {
    const Map admin{{"role", "admin"}};
    // Only the cash list names an account. The card list is present but empty, which allows no
    // card account.
    const Map staff{{"role", "employee"},
                    {"allowed_cash_accounts", List{Value("k1")}},
                    {"allowed_card_accounts", List{}}};
    // A user with no lists at all is allowed nothing; a missing list does not mean unlimited
    // access.
    const Map unscoped{{"role", "employee"}};
    EXPECT_TRUE(account_allowed(admin, "card", "anything"));
    EXPECT_TRUE(account_allowed(staff, "cash", "k1"));
    EXPECT_FALSE(account_allowed(staff, "card", "k1"));  // the scope of the account's own kind
    EXPECT_FALSE(account_allowed(staff, "cash", "k2"));
    // Only the admin role passes without a list.
    EXPECT_FALSE(account_allowed(unscoped, "cash", "k1"));

    AccountLedgers cash, card;
    cash["k1"] = nullptr;  // an account whose ledger went away
    card["b1"] = std::shared_ptr<FinancialTransactionManager>();
    // A key whose ledger is null counts the same as a key that is not there, so a caller that gets
    // an account also gets a usable ledger.
    EXPECT_FALSE(find_plan_account("k1", cash, card));
    EXPECT_FALSE(find_plan_account("zz", cash, card));
}

// ---- against the real server ------------------------------------------------

class ScheduledPlansDb : public CashDbTest {
protected:
    // The service is given the plan manager by reference to the object, so the manager is built
    // first. The ledgers go into two maps because an account's kind is decided by the map it is
    // found in.
    void SetUp() override {
        CashDbTest::SetUp();
        // The event checks need sync switched on. The switch is a free function and not part of
        // the fixture, so TearDown has to set it back.
        varnek::test::set_profile_sync(true);
        plans = std::make_unique<ScheduledTransactionManager>(*data_);
        service = std::make_unique<ScheduledPlanService>(*data_, *plans, currency);
        kasa = add_cash_account("Kasa");
        banka = add_card_account("Banka");
        cash_ledgers[kasa] = ledger(kasa);
        card_ledgers[banka] = ledger(banka, "card");
    }
    // Switches sync off before the base cleans up, so the setting does not carry over into other
    // tests.
    void TearDown() override {
        varnek::test::set_profile_sync(false);
        CashDbTest::TearDown();
    }

    // A plan row written directly.
    std::string insert_plan(const Value& due, const std::string& target, const std::string& status = PLAN_PENDING,
                            int deleted = 0, const std::string& type = "Income", double amount = 100,
                            const std::string& currency_code = "TRY", const Value& person = Value(),
                            const std::string& profile = "") {
        // The id is also put into the description, which lets a test recognise the text copied to
        // the posted transaction.
        const std::string id = new_id();
        // Goes around the service on purpose: completed, deleted, undated and foreign plans cannot
        // be made through add_plan. An empty profile argument means the fixture's own profile.
        db().execute(
            "INSERT INTO scheduled_transactions (id, profile_id, due_date, transaction_type, amount, currency, "
            "description, target, person_full_name, status, is_deleted) "
            "VALUES (%s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s)",
            {id, profile.empty() ? profile_ : profile, due, type, amount, currency_code, "plan " + id, target, person,
             status, deleted});
        return id;
    }
    // Reads a plan as the service's callers would. Deleted and completed plans are found too,
    // which the refusal test relies on. If nothing is found, a blank record lets the test go on
    // after the recorded failure.
    db::Record plan(const std::string& id) {
        auto p = plans->find_by_id(id);
        EXPECT_TRUE(p.has_value()) << id;
        return p.value_or(db::records::ScheduledTransaction().make({{"due_date", ""},
                                                                    {"transaction_type", ""},
                                                                    {"amount", 0.0},
                                                                    {"currency", ""},
                                                                    {"description", ""},
                                                                    {"target", ""}}));
    }
    // Looks in both maps as the application would. A miss is recorded as a failure and gives an
    // empty account, so the caller must not expect a ledger in it.
    PlanAccount account_of(const std::string& target) {
        auto a = find_plan_account(target, cash_ledgers, card_ledgers);
        EXPECT_TRUE(a.has_value()) << target;
        return a.value_or(PlanAccount{});
    }
    // Reads the stored row directly, so it shows the status and the deleted flag as they are on
    // the server, or an empty row if there is none.
    Row plan_row(const std::string& id) {
        return db().fetch_one("SELECT * FROM scheduled_transactions WHERE id = %s", {id}).value_or(Row{});
    }
    // A posted transaction carries the plan's id as its related record, and that link is the only
    // thing searched for here.
    Rows movements_of(const std::string& plan_id) {
        return db().fetch_all("SELECT * FROM financial_transactions WHERE related_record_id = %s", {plan_id});
    }
    // Returns the profile's queued changes in the order of their ids, with the JSON text also
    // parsed into "payload" so tests can reach into it by key. The profile filter keeps rows of
    // other profiles out of the counts.
    Rows events() {
        Rows rows = db().fetch_all(
            "SELECT * FROM local_sync_queue WHERE JSON_VALUE(payload_json, '$.profile_id') = %s ORDER BY id",
            {profile_});
        for (auto& row : rows) row.set("payload", json::parse(row.get("payload_json").to_text()));
        return rows;
    }
    // Makes the writes of one table fail until the guard ends.
    struct RefusedWrites {
        // Kept so that the destructor drops exactly the trigger that was created. It depends only
        // on the table, so two guards on one table cannot overlap.
        std::string name;
        // Takes the timing and event as SQL text, such as "BEFORE UPDATE". Identifiers and
        // keywords cannot be bound as parameters, so the statement is put together from strings.
        RefusedWrites(const std::string& when, const std::string& table) : name("refuse_" + table) {
            db().execute("CREATE TRIGGER " + name + " " + when + " ON " + table +
                         " FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'write refused'");
        }
        ~RefusedWrites() { db().execute("DROP TRIGGER IF EXISTS " + name); }
    };

    const Map admin{{"role", "admin"}};
    // Taken once for each test, so due dates and expectations agree even if midnight passes in
    // between.
    const Date today = Date::today();
    // Stands before the manager and the service, because members are destroyed in reverse order
    // and the service was given this object.
    CurrencyManager currency;
    std::unique_ptr<ScheduledTransactionManager> plans;
    std::unique_ptr<ScheduledPlanService> service;
    std::string kasa, banka;
    AccountLedgers cash_ledgers, card_ledgers;
};

TEST_F(ScheduledPlansDb, OnlyPendingLivePlansOfTheProfileDueByTodayAreDue) {
    const std::string due_today = insert_plan(today, kasa);
    const std::string last_month = insert_plan(today.add_days(-30), banka);
    insert_plan(today.add_days(1), kasa);                              // tomorrow
    insert_plan(today.add_days(-3), kasa, PLAN_COMPLETED);             // completed
    insert_plan(today.add_days(-3), kasa, PLAN_PENDING, 1);            // deleted
    insert_plan(Value(), kasa);                                        // no date
    // Pending and three days overdue, so only its profile keeps it out of the result.
    insert_plan(today.add_days(-3), kasa, PLAN_PENDING, 0, "Income", 5, "TRY", Value(), new_profile());

    const auto due = service->due_plans(today);
    // Both lists are sorted because the check is about which plans are due, not about the order in
    // which they come.
    std::vector<std::string> ids = field_of(due, "id");
    std::sort(ids.begin(), ids.end());
    std::vector<std::string> expected{due_today, last_month};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);
    // The date passed in decides, not the clock: 31 days back lies one day before the oldest live
    // plan.
    EXPECT_TRUE(service->due_plans(today.add_days(-31)).empty());
}

TEST_F(ScheduledPlansDb, CompletingAnExpenseOnACardPostsItAndMarksThePlan) {
    // The plan stores only a full name, so this person exists for the posting to find by that
    // name.
    const std::string person = add_person("Ayşe Kaya");
    // The card has no money, yet the expense of 250 USD is posted and takes the balance to -250.
    // The balance rule of a daily entry does not apply to a plan.
    const std::string id = insert_plan(today.add_days(-2), banka, PLAN_PENDING, 0, "Expense", 250, "USD", "Ayşe Kaya");
    // Counted after the plan is inserted, so the two events expected below come from the
    // completion alone.
    const std::size_t events_before = events().size();

    const std::string tx = service->complete(plan(id), account_of(banka), admin, today);

    const Rows rows = movements_of(id);
    ASSERT_EQ(rows.size(), 1u);
    const Row& row = rows[0];
    EXPECT_EQ(row.get("id").to_text(), tx);
    EXPECT_EQ(row.get("transaction_type").to_text(), "Expense");
    EXPECT_DOUBLE_EQ(row.get("amount").to_number().value_or(0), 250.0);
    EXPECT_DOUBLE_EQ(row.get("base_amount").to_number().value_or(0), 250.0);
    EXPECT_EQ(row.get("currency").to_text(), "USD");
    EXPECT_EQ(row.get("account_id").to_text(), banka);
    EXPECT_EQ(row.get("transaction_date"), Value(today));  // the day of posting, not the due date
    EXPECT_EQ(row.get("description").to_text(), "plan " + id);
    EXPECT_EQ(row.get("related_person_id").to_text(), person);
    EXPECT_EQ(plan_row(id).get("status").to_text(), PLAN_COMPLETED);
    EXPECT_DOUBLE_EQ(card_ledgers[banka]->calculate_balance().get("USD"), -250.0);

    const Rows all = events();
    // One event for the new transaction and one for the plan's status, in that order.
    ASSERT_EQ(all.size(), events_before + 2);
    const Row& add = all[events_before];
    const Row& update = all[events_before + 1];
    EXPECT_EQ(add.get("table_name").to_text(), "financial_transactions");
    EXPECT_EQ(add.get("action_type").to_text(), "ADD");
    EXPECT_EQ(add.get("record_id").to_text(), tx);
    EXPECT_EQ(add.get("payload")["meta"]["source"].to_text(), "BaseManager.add_item");
    EXPECT_EQ(update.get("table_name").to_text(), "scheduled_transactions");
    EXPECT_EQ(update.get("action_type").to_text(), "UPDATE");
    EXPECT_EQ(update.get("record_id").to_text(), id);
    // The update event holds the plan before and after the change, so both states are checked and
    // not just the new one.
    EXPECT_EQ(update.get("payload")["before"]["status"].to_text(), PLAN_PENDING);
    EXPECT_EQ(update.get("payload")["after"]["status"].to_text(), PLAN_COMPLETED);
    EXPECT_EQ(update.get("payload")["meta"]["source"].to_text(), "VaridorAzazuZav._complete_scheduled_transaction");
    // The two changes share one database transaction, but each event has an id of its own.
    EXPECT_NE(update.get("transaction_uuid").to_text(), add.get("transaction_uuid").to_text());

    // A name that matches no person posts without a person.
    const std::string stranger = insert_plan(today, kasa, PLAN_PENDING, 0, "Income", 40, "TRY", "Kimse Yok");
    service->complete(plan(stranger), account_of(kasa), admin, today);
    ASSERT_EQ(movements_of(stranger).size(), 1u);
    // The unknown name is no reason to refuse: the money is posted and the person is left null.
    EXPECT_TRUE(movements_of(stranger)[0].get("related_person_id").is_null());
}

TEST_F(ScheduledPlansDb, RefusedPostingsWriteNothingAndLeaveThePlanPending) {
    const std::string pending = insert_plan(today, kasa);
    const std::string completed = insert_plan(today, kasa, PLAN_COMPLETED);
    const std::string deleted = insert_plan(today, kasa, PLAN_PENDING, 1);
    const std::string foreign = insert_plan(today, kasa, PLAN_PENDING, 0, "Income", 5, "TRY", Value(), new_profile());
    // The ledger can still be found in the map, so the refusal has to come from looking for the
    // account row itself.
    const std::string gone_account = new_id();  // a ledger is still held, the row is gone
    cash_ledgers[gone_account] = ledger(gone_account);
    const std::string orphan = insert_plan(today, gone_account);
    // Kasa's id is listed among the card accounts although it is a cash account. A check that
    // ignored the kind would let this user through.
    const Map staff{{"role", "employee"},
                    {"allowed_cash_accounts", List{Value(gone_account)}},
                    {"allowed_card_accounts", List{Value(kasa)}}};  // kasa is a cash account

    struct Case {
        std::string label, plan_id;
        std::string target;
        Map user;
        std::string message;
    };
    // The stale record says "Pending" for every plan: the lock reads the
    // stored status.
    auto stale = [&](const std::string& id) {
        db::Record r = plan(id);
        r.set("status", PLAN_PENDING);
        return r;
    };
    // Each case breaks one rule and names its own message, so a refusal for a different reason
    // fails the test as well.
    const std::vector<Case> cases = {
        {"completed elsewhere", completed, kasa, admin, plan_not_pending_text(completed)},
        {"deleted", deleted, kasa, admin, plan_not_pending_text(deleted)},
        {"another profile", foreign, kasa, admin, PLAN_NOT_IN_PROFILE},
        {"account row gone", orphan, gone_account, admin, plan_account_missing_text(gone_account)},
        {"outside the user's scope", pending, kasa, staff, ACCOUNT_NOT_PERMITTED},
    };
    const std::size_t events_before = events().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The foreign plan's record is built by hand instead of being read through this profile's
        // manager. It looks complete and pending, so the stored profile has to give it away.
        db::Record record = c.label == "another profile"
                                ? db::records::ScheduledTransaction().make({{"id", c.plan_id},
                                                                            {"due_date", day(today)},
                                                                            {"transaction_type", "Income"},
                                                                            {"amount", 5.0},
                                                                            {"currency", "TRY"},
                                                                            {"description", "x"},
                                                                            {"target", kasa}})
                                : stale(c.plan_id);
        try {
            service->complete(record, account_of(c.target), c.user, today);
            ADD_FAILURE() << "posted";
        } catch (const std::exception& e) {
            // One side is a C string and the other a std::string, so this compares the text and
            // not the addresses.
            EXPECT_EQ(e.what(), c.message);
        }
        // Looked up by the plan's id, so a transaction on whichever account would be noticed.
        EXPECT_TRUE(movements_of(c.plan_id).empty());
    }
    EXPECT_EQ(plan_row(pending).get("status").to_text(), PLAN_PENDING);
    EXPECT_EQ(plan_row(orphan).get("status").to_text(), PLAN_PENDING);
    EXPECT_EQ(plan_row(deleted).get("status").to_text(), PLAN_PENDING);
    // Refusals must not queue anything either, otherwise other machines would be told of a change
    // that did not happen.
    EXPECT_EQ(events().size(), events_before);

    // A staff user posts to an account of the scope.
    const Map kasa_staff{{"role", "employee"}, {"allowed_cash_accounts", List{Value(kasa)}}};
    // Uses the same plan that was refused before, which also shows that the refusal left it free
    // to be completed.
    service->complete(plan(pending), account_of(kasa), kasa_staff, today);
    EXPECT_EQ(movements_of(pending).size(), 1u);
}

TEST_F(ScheduledPlansDb, AFailureAtTheStatusUpdateRollsTheWholePostingBack) {
    const std::string id = insert_plan(today, kasa);
    const std::size_t events_before = events().size();
    {
        // Only updates of the plans' table fail. The transaction row is inserted before that
        // update, so this is the point where a half-finished posting could remain.
        RefusedWrites refused("BEFORE UPDATE", "scheduled_transactions");
        EXPECT_THROW(service->complete(plan(id), account_of(kasa), admin, today), DatabaseError);
    }
    // The trigger is already gone here; the empty result comes from the rollback.
    EXPECT_TRUE(movements_of(id).empty());
    EXPECT_EQ(plan_row(id).get("status").to_text(), PLAN_PENDING);
    EXPECT_EQ(events().size(), events_before);
    EXPECT_TRUE(cash_ledgers[kasa]->calculate_balance().empty());
}

TEST_F(ScheduledPlansDb, TwoCompletionsAtOnceWriteOneTransaction) {
    const std::string id = insert_plan(today, kasa, PLAN_PENDING, 0, "Income", 75);
    // Each insert takes a moment, so the second posting waits on the plan's
    // lock while the first one holds it.
    db().execute("CREATE TRIGGER slow_leg BEFORE INSERT ON financial_transactions FOR EACH ROW DO SLEEP(0.3)");
    // Counters are atomic because both threads write them.
    std::atomic<int> posted{0}, refused{0};
    // Each thread writes only the slot of its own number, so the vector needs no lock.
    std::vector<std::string> messages(2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        // The loop counter is captured by value, since it changes while the thread is starting;
        // everything else is shared by reference.
        threads.emplace_back([&, t] {
            // Its own context, ledger and service: another machine's window.
            db::DataManager context(profile_, &db());
            ScheduledTransactionManager own_plans(context);
            ScheduledPlanService own_service(context, own_plans, currency);
            FinancialTransactionManager own_ledger(context, "cash_transactions_" + kasa);
            try {
                // The plan is read before the service takes its lock, so both threads may hold a
                // pending record. What counts is the status read under the lock.
                own_service.complete(*own_plans.find_by_id(id), {"cash", &own_ledger}, admin, today);
                ++posted;
            } catch (const std::exception& e) {
                messages[t] = e.what();
                ++refused;
            }
        });
    }
    // Both threads must be finished before the trigger is dropped and the results are read.
    for (auto& th : threads) th.join();
    db().execute("DROP TRIGGER IF EXISTS slow_leg");

    EXPECT_EQ(posted.load(), 1);
    EXPECT_EQ(refused.load(), 1);
    // The winner's slot stays empty, so joining the two gives the loser's message without knowing
    // which thread lost.
    EXPECT_EQ(messages[0] + messages[1], plan_not_pending_text(id));
    EXPECT_EQ(movements_of(id).size(), 1u);
    // 75 and not 150: the plan was booked once.
    EXPECT_DOUBLE_EQ(cash_ledgers[kasa]->calculate_balance().get("TRY"), 75.0);
}

TEST_F(ScheduledPlansDb, AddingChangingAndDeletingPlans) {
    // A plan with no person is stored with a null name, not with an empty text.
    const std::string id = service->add_plan({"26.12.2026", "Expense", 1500, "EUR", "Kira", kasa, std::nullopt});
    db::Record stored = plan(id);
    EXPECT_EQ(stored.text("status"), PLAN_PENDING);
    EXPECT_EQ(stored.text("due_date"), "26.12.2026");
    EXPECT_DOUBLE_EQ(stored.real("amount"), 1500.0);
    EXPECT_TRUE(stored.get("person_full_name").is_null());
    // Covers a plan that does name a person; no such person was added beforehand.
    EXPECT_EQ(service->add_plan({"26.12.2026", "Income", 5, "TRY", "Aidat", banka, "Yeni Biri"}).size(), 36u);

    // Unfit values are refused before anything is written.
    EXPECT_THROW(service->add_plan({"26.12.2026", "Income", 0, "TRY", "x", kasa, std::nullopt}), InvalidValueError);
    EXPECT_THROW(service->add_plan({"26.12.2026", "Income", 5, "TRY", " ", kasa, std::nullopt}), InvalidValueError);
    // An update may carry only some of the values, and each one present must be fit. In the last
    // map the amount is good but the description is empty, and the whole update is refused.
    for (const Map& unfit : {Map{{"amount", 0.0}}, Map{{"amount", -20.0}}, Map{{"description", "  "}},
                             Map{{"amount", 10.0}, {"description", ""}}}) {
        EXPECT_THROW(service->update_plan(id, unfit), InvalidValueError);
    }
    // Read back from the database to show that none of the refused updates got through.
    EXPECT_DOUBLE_EQ(plan(id).real("amount"), 1500.0);

    EXPECT_EQ(service->update_plan(id, Map{{"amount", 1750.0}, {"description", "Kira (yeni)"}}), PlanWrite::Changed);
    EXPECT_DOUBLE_EQ(plan(id).real("amount"), 1750.0);
    // Writing the value already stored is reported apart from a change, and apart from an unknown
    // id, which throws.
    EXPECT_EQ(service->update_plan(id, Map{{"amount", 1750.0}}), PlanWrite::Unchanged);
    EXPECT_THROW(service->update_plan(new_id(), Map{{"amount", 1.0}}), NotFoundError);
    {
        // A fault on the server must reach the caller as an exception and not be reported as an
        // unchanged plan.
        RefusedWrites refused("BEFORE UPDATE", "scheduled_transactions");
        EXPECT_THROW(service->update_plan(id, Map{{"amount", 1.0}}), DatabaseError);
    }
    {
        RefusedWrites refused("BEFORE INSERT", "scheduled_transactions");
        EXPECT_THROW(service->add_plan({"26.12.2026", "Income", 5, "TRY", "x", kasa, std::nullopt}), DatabaseError);
    }

    EXPECT_TRUE(service->delete_plan(id));
    EXPECT_EQ(plan_row(id).get("is_deleted").to_number(), 1.0);  // the row stays
    // The row still exists, but a plan already deleted gives the same answer as an id that never
    // existed.
    EXPECT_FALSE(service->delete_plan(id));
    EXPECT_FALSE(service->delete_plan(new_id()));
}

TEST_F(ScheduledPlansDb, PostponingMovesTheStoredDateOrNothing) {
    const std::string id = insert_plan(Date{2027, 1, 31}, kasa);
    const std::size_t events_before = events().size();
    // The result is empty when the text is refused, so the caller can tell a refusal from a date
    // that stayed the same.
    EXPECT_FALSE(service->postpone(plan(id), "-3"));
    EXPECT_FALSE(service->postpone(plan(id), ""));
    // Zero days is a valid request: it returns the unchanged date, and the count below shows that
    // it queues no event.
    EXPECT_EQ(service->postpone(plan(id), "0"), "31.01.2027");
    EXPECT_EQ(events().size(), events_before);  // nothing changed, nothing queued

    // Starts from the stored 31.01.2027 and not from today, which gives the same 02.03.2027 as the
    // plain rule above.
    EXPECT_EQ(service->postpone(plan(id), "30"), "02.03.2027");
    EXPECT_EQ(plan_row(id).get("due_date"), Value(Date{2027, 3, 2}));
    EXPECT_EQ(plan_row(id).get("status").to_text(), PLAN_PENDING);
    const Rows after = events();
    // One event for the one real change; the two refusals and the zero days added none.
    ASSERT_EQ(after.size(), events_before + 1);
    EXPECT_EQ(after.back().get("payload")["meta"]["source"].to_text(), "BaseManager.update_item");

    // This guard lives to the end of the test body. The read below is not affected, because the
    // trigger fires only on updates, and it is dropped before TearDown runs.
    RefusedWrites refused("BEFORE UPDATE", "scheduled_transactions");
    EXPECT_THROW(service->postpone(plan(id), "1"), DatabaseError);
    EXPECT_EQ(plan_row(id).get("due_date"), Value(Date{2027, 3, 2}));
}

}  // namespace
}  // namespace varnek::cash::test
