// Delivering a service job or a repair against its fee on the real server:
// what each kind of payment writes, the free delivery, the refusals and
// failures that must leave nothing behind, and two deliveries of one job
// at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <latch>
#include <thread>

#include "core/db/aggregate_data_manager.h"
#include "core/db/data_manager.h"
#include "core/errors.h"
#include "delivery_fixture.h"

namespace varnek::services::test {
namespace {

// Takes a copy, so the caller's list keeps its order. Used for rows whose reading order does not
// matter; the change events are compared unsorted.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Adds a reset to the shared fixture so that one test can run many deliveries on the same job and
// the same repair record. Without it the second delivery would be answered as already delivered.
class DeliveryBooking : public DeliveryDbTest {
protected:
    // Back to an undelivered job and record with nothing booked.
    void reset() {
        // Only rows of this profile are removed, straight from the tables.
        for (const char* t :
             {"customer_history_events", "financial_transactions", "debt_records", "stock_items", "barcode_history"})
            db().execute(std::string("DELETE FROM ") + t + " WHERE profile_id = %s", {profile_});
        // The two kinds use different status words: Hazir and Teslim Edildi for a service job,
        // Ready and Delivered for a repair.
        db().execute("UPDATE service_jobs SET status = 'Hazir', delivery_date = NULL WHERE id = %s", {job_});
        db().execute("UPDATE repair_records SET status = 'Ready', delivery_date = NULL WHERE id = %s", {repair_});
        // Comes last, so that new_events() reports only what happens after the reset.
        mark_events();
    }
};

struct Expected {
    // One text for each row, its fields joined by " | ", which lets a whole row be compared and
    // printed at once. An empty list means the delivery must write nothing to that table.
    std::vector<std::string> lines, incomes, receivables, stock, histories;
    // The change events in writing order.
    std::vector<std::string> events;
};

// Runs each payment mix for both kinds of job and checks every table a delivery can touch. The
// money columns of an account line are read as debit and then credit, so the fee stands as 500.0 |
// 0.0 and a payment as 0.0 | 300.0.
TEST_F(DeliveryBooking, EachKindOfPaymentBooksItsRowsAndMarksTheJobDelivered) {
    // The last field names what the line points to: the fee line refers to the job, a cash or card
    // line to its income row, and a gold line to nothing, shown as a dash.
    const std::string service_fee = "Hizmet (Borclandirma) | 500.0 | 0.0 | TRY | Hizmet Bedeli (Saat Bakımı) - Pil değişimi | job";
    const std::string repair_fee = "Tamir Hizmeti (Borç) | 500.0 | 0.0 | TRY | Tamir Hizmet Bedeli - Altın kolye | job";
    const std::string service_cash_line = "Hizmet Tahsilati | 0.0 | 300.0 | TRY | Hizmet Tahsilati (Saat Bakımı) (Kasa) | income";
    const std::string repair_cash_line = "Tamir Tahsilatı | 0.0 | 300.0 | TRY | Tamir ödemesi Alındı (Kasa) | income";
    const std::string service_income = " | Hizmet Tahsilati (Saat Bakımı) - Ayşe Demir | Ayşe Demir";
    const std::string repair_income = " | Tamir Tahsilatı - Ayşe Demir | Ayşe Demir";
    // Short names for the events, so that the expected orders below can be read as a sequence.
    const std::string h = "customer_history_events ADD", f = "financial_transactions ADD",
                      s = "stock_items ADD", b = "barcode_history ADD", d = "debt_records ADD";
    const std::string service_done = "service_jobs UPDATE", repair_done = "repair_records UPDATE";
    // The second piece has blanks around its karat, yet the barcode history expected below says 22
    // for both pieces, so the value must be trimmed on the way.
    const List two_pieces{piece("BLZ-001", 10.5), piece("BLZ-002", 12.25, " 22 ")};

    // The event lists share one pattern: the fee line comes first, each money part writes its
    // income and then its account line, each gold piece writes its stock row and then its barcode
    // history with one account line for the whole part, and the job is marked last. Cash with card
    // therefore gives h, f, h, f, h and the job. A gold part of two pieces makes two stock rows of
    // quantity 1.0, not one row of 2.0.
    const struct Case {
        const char* name;
        List parts;
        Expected service, repair;
    } cases[] = {
        {"one cash part",
         {cash_part(500)},
         {{service_fee, "Hizmet Tahsilati | 0.0 | 500.0 | TRY | Hizmet Tahsilati (Saat Bakımı) (Kasa) | income"},
          {"cash | Income | 500.0 | TRY | 500.0" + service_income},
          {}, {}, {},
          {h, f, h, service_done}},
         {{repair_fee, "Tamir Tahsilatı | 0.0 | 500.0 | TRY | Tamir ödemesi Alındı (Kasa) | income"},
          {"cash | Income | 500.0 | TRY | 500.0" + repair_income},
          {}, {}, {},
          {h, f, h, repair_done}}},
        {"cash and card",
         {cash_part(300), card_part(200)},
         {{service_fee, service_cash_line,
           "Hizmet Tahsilati | 0.0 | 200.0 | TRY | Hizmet Tahsilati (Saat Bakımı) (Banka) | income"},
          {"cash | Income | 300.0 | TRY | 300.0" + service_income, "card | Income | 200.0 | TRY | 200.0" + service_income},
          {}, {}, {},
          {h, f, h, f, h, service_done}},
         {{repair_fee, repair_cash_line, "Tamir Tahsilatı | 0.0 | 200.0 | TRY | Tamir ödemesi Alındı (Banka) | income"},
          {"cash | Income | 300.0 | TRY | 300.0" + repair_income, "card | Income | 200.0 | TRY | 200.0" + repair_income},
          {}, {}, {},
          {h, f, h, f, h, repair_done}}},
        // The service job's remainder stays the open part of its fee line;
        // the repair's becomes a receivable in the fee currency.
        {"cash with the credit box",
         {cash_part(300), credit_part(200)},
         {{service_fee, service_cash_line}, {"cash | Income | 300.0 | TRY | 300.0" + service_income}, {}, {}, {},
          {h, f, h, service_done}},
         {{repair_fee, repair_cash_line},
          {"cash | Income | 300.0 | TRY | 300.0" + repair_income},
          {"Receivable | Ayşe Demir | Cash | 200.0 | 200.0 | TRY | Tamir Bakiyesi (Veresiye) - Altın kolye | Active | -"},
          {}, {},
          {h, f, h, d, repair_done}}},
        {"everything on credit",
         {credit_part(500)},
         {{service_fee}, {}, {}, {}, {}, {h, service_done}},
         {{repair_fee},
          {},
          {"Receivable | Ayşe Demir | Cash | 500.0 | 500.0 | TRY | Tamir Bakiyesi (Veresiye) - Altın kolye | Active | -"},
          {}, {},
          {h, d, repair_done}}},
        // The income and its line keep the dollars; the base amount is the
        // dialog's conversion.
        {"a part in another currency",
         {cash_part(15, "USD", 510)},
         {{service_fee, "Hizmet Tahsilati | 0.0 | 15.0 | USD | Hizmet Tahsilati (Saat Bakımı) (Kasa) | income"},
          {"cash | Income | 15.0 | USD | 510.0" + service_income}, {}, {}, {},
          {h, f, h, service_done}},
         {{repair_fee, "Tamir Tahsilatı | 0.0 | 15.0 | USD | Tamir ödemesi Alındı (Kasa) | income"},
          {"cash | Income | 15.0 | USD | 510.0" + repair_income}, {}, {}, {},
          {h, f, h, repair_done}}},
        {"two barcoded gold pieces",
         {gold_part("22 Ayar Bilezik", 2, 500, "Vitrin", two_pieces)},
         {{service_fee,
           "Hizmet Tahsilati (Takas) | 0.0 | 500.0 | TRY | Hizmet Tahsilati (Saat Bakımı) - 2.0 22 Ayar Bilezik alindi | -"},
          {}, {},
          {"22 Ayar Bilezik | 1.0 | 10.5 | BLZ-001 | Vitrin | 2000.0", "22 Ayar Bilezik | 1.0 | 12.25 | BLZ-002 | Vitrin | 2000.0"},
          {"BLZ-001 | 22 Ayar Bilezik | 10.5 | 22 | Ayşe Demir | 2000.0 | Hizmet Tahsilatı (Takas)",
           "BLZ-002 | 22 Ayar Bilezik | 12.25 | 22 | Ayşe Demir | 2000.0 | Hizmet Tahsilatı (Takas)"},
          {h, s, b, s, b, h, service_done}},
         {{repair_fee, "Tamir Tahsilatı (Takas) | 0.0 | 500.0 | TRY | 2.000 22 Ayar Bilezik alındı (Vitrin) | -"},
          {}, {},
          {"22 Ayar Bilezik | 1.0 | 10.5 | BLZ-001 | Vitrin | 2000.0", "22 Ayar Bilezik | 1.0 | 12.25 | BLZ-002 | Vitrin | 2000.0"},
          {"BLZ-001 | 22 Ayar Bilezik | 10.5 | 22 | Ayşe Demir | 2000.0 | Tamir Tahsilatı (Takas)",
           "BLZ-002 | 22 Ayar Bilezik | 12.25 | 22 | Ayşe Demir | 2000.0 | Tamir Tahsilatı (Takas)"},
          {h, s, b, s, b, h, repair_done}}},
        // No depot chosen: the default depot; no definition: no cost.
        {"gold without pieces into the default depot",
         {gold_part("Hurda 14 Ayar", 3, 450, "", List{})},
         {{service_fee,
           "Hizmet Tahsilati (Takas) | 0.0 | 450.0 | TRY | Hizmet Tahsilati (Saat Bakımı) - 3.0 Hurda 14 Ayar alindi | -"},
          {}, {}, {"Hurda 14 Ayar | 3.0 | 0.0 |  | default | 0.0"}, {},
          {h, s, h, service_done}},
         {{repair_fee, "Tamir Tahsilatı (Takas) | 0.0 | 450.0 | TRY | 3.000 Hurda 14 Ayar alındı (" +
                           config::get_default_depot_name() + ") | -"},
          {}, {}, {"Hurda 14 Ayar | 3.0 | 0.0 |  | default | 0.0"}, {},
          {h, s, h, repair_done}}},
    };

    for (const Case& c : cases) {
        // Both kinds take the same parts, so any difference between their expected rows comes from
        // the kind alone.
        for (JobKind kind : {JobKind::service, JobKind::repair}) {
            SCOPED_TRACE(std::string(c.name) + " (" + kind_name(kind) + ")");
            // Needed on every pass, because the previous one left the job delivered and its rows
            // in the tables.
            reset();
            const Expected& want = kind == JobKind::service ? c.service : c.repair;
            EXPECT_EQ(deliver(kind, c.parts), DeliveryOutcome::delivered);

            EXPECT_EQ(sorted(lines(kind)), sorted(want.lines));
            EXPECT_EQ(sorted(incomes()), sorted(want.incomes));
            // Compared without sorting, since no case expects more than one receivable.
            EXPECT_EQ(receivables(), want.receivables);
            EXPECT_EQ(sorted(stock()), sorted(want.stock));
            EXPECT_EQ(sorted(histories()), sorted(want.histories));
            // The order is checked here, not just the set. An income must exist before the account
            // line that refers to it, and the job's update must close the list.
            EXPECT_EQ(new_events(), want.events);
            EXPECT_EQ(job_state(kind), std::string(kind == JobKind::service ? "Teslim Edildi" : "Delivered") + " | " +
                                           today_);

            // One clock reading for the whole delivery.
            const Rows history = of("customer_history_events");
            // front() is evaluated only inside the loop, so an empty history would not reach it.
            // Equal times on all lines show that the clock was not read again for each part.
            for (const Row& r : history) EXPECT_EQ(r.get("event_date"), history.front().get("event_date"));
            // The first ten characters are the date; the time after them is left out of the
            // comparison.
            for (const Row& r : of("financial_transactions"))
                EXPECT_EQ(std::string(r.get("transaction_date").to_text()).substr(0, 10),
                          Date::today().format("%Y-%m-%d"));
            for (const Row& r : of("debt_records"))
                EXPECT_EQ(std::string(r.get("transaction_date").to_text()).substr(0, 10),
                          Date::today().format("%Y-%m-%d"));
        }
    }
}

TEST_F(DeliveryBooking, AJobWithoutAFeeIsOnlyMarkedDelivered) {
    for (JobKind kind : {JobKind::service, JobKind::repair}) {
        SCOPED_TRACE(kind_name(kind));
        reset();
        // A cash part is passed along on purpose. With collecting switched off it must be ignored,
        // so the zero incomes below are a real check.
        Delivery free = delivery_of(kind, List{cash_part(500)}, /*collect=*/false);
        free.fee = 0;
        EXPECT_EQ(deliver(kind, free), DeliveryOutcome::delivered);
        // The event count is filled in from the current queue because earlier deliveries in this
        // test have left events there; the number of new ones is checked on the next line.
        EXPECT_EQ(footprint(), "customer_history_events=0 financial_transactions=0 debt_records=0 stock_items=0 "
                               "barcode_history=0 events=" + std::to_string(events().size()));
        // The one event is the job's own update. A free delivery writes no fee line, not even one
        // of zero.
        EXPECT_EQ(new_events().size(), 1u);
        EXPECT_EQ(job_state(kind), std::string(kind == JobKind::service ? "Teslim Edildi" : "Delivered") + " | " +
                                       today_);
    }
}

TEST_F(DeliveryBooking, AJobDeliveredMeanwhileIsAnsweredAlreadyDeliveredAndBooksNothing) {
    // Written directly to the tables, as if someone else had delivered both while this cashier had
    // the dialog open.
    db().execute("UPDATE service_jobs SET status = 'Teslim Edildi', delivery_date = '2026-11-30' WHERE id = %s",
                 {job_});
    db().execute("UPDATE repair_records SET status = 'Delivered', delivery_date = '2026-11-30' WHERE id = %s",
                 {repair_});
    for (JobKind kind : {JobKind::service, JobKind::repair}) {
        SCOPED_TRACE(kind_name(kind));
        const std::string before = footprint();
        EXPECT_EQ(deliver(kind, List{cash_part(500)}), DeliveryOutcome::already_delivered);
        // A free delivery goes through the same check, so it gets the same answer and cannot
        // overwrite the date.
        EXPECT_EQ(deliver(kind, delivery_of(kind, {}, false)), DeliveryOutcome::already_delivered);
        EXPECT_EQ(footprint(), before);
        // The first delivery's date stays.
        EXPECT_NE(job_state(kind).find("30.11.2026"), std::string::npos) << job_state(kind);
    }
}

// Refusals found before the first write.
TEST_F(DeliveryBooking, APartTheBookingCannotHonourRefusesTheWholeDelivery) {
    // This depot exists and belongs to the profile. The staff user's refusal further down is
    // therefore about permission, and differs from the case of a depot name that cannot be found.
    const std::string other_depot = new_id();
    insert_row("depots", {{"id", other_depot}, {"profile_id", profile_}, {"name", "Kasa Odası"}});
    // An employee limited to one cash account and one depot. The empty card list means no card
    // account at all, not all of them, as the refused card part shows.
    const Map staff{{"username", "kasiyer"},
                    {"role", "employee"},
                    {"allowed_cash_accounts", List{cash_}},
                    {"allowed_card_accounts", List{}},
                    {"allowed_depots", List{vitrin_}}};
    // An account id for which no ledger is registered, used once as a cash account and once as a
    // card account.
    const std::string orphan = new_id();
    // Some cases put a good part before the bad one: 300 in cash before the unknown card, and a
    // sound piece before the one with a blank barcode. They fail if the booking writes the first
    // part before it has looked at the second.
    const struct {
        const char* name;
        List parts;
        Map user;
        std::string message;
    } cases[] = {
        {"a cash account without its ledger", {money_part("cash", orphan, "Eski Kasa", 500, "TRY", -1)}, admin(),
         "No transaction manager for the cash account: " + orphan},
        {"a card account without its ledger", {cash_part(300), money_part("card", orphan, "X", 200, "TRY", -1)},
         admin(), "No transaction manager for the card account: " + orphan},
        {"a piece without a barcode",
         {gold_part("22 Ayar Bilezik", 2, 500, "Vitrin", List{piece("BLZ-9", 4), piece("  ", 5)})}, admin(),
         "Takas parçası barkod ve gram olmadan alınamaz: 22 Ayar Bilezik"},
        {"a piece of no weight", {gold_part("22 Ayar Bilezik", 1, 500, "Vitrin", List{piece("BLZ-9", 0)})}, admin(),
         "Takas parçası barkod ve gram olmadan alınamaz: 22 Ayar Bilezik"},
        {"a depot that does not exist", {gold_part("Hurda 14 Ayar", 1, 500, "Yok Böyle", List{})}, admin(),
         "Depo bulunamadı: Yok Böyle"},
        {"a card account outside the staff user's scope", {card_part(500)}, staff, "Bu hesabı kullanma yetkiniz yok."},
        {"a depot outside the staff user's scope", {gold_part("Hurda 14 Ayar", 1, 500, "Kasa Odası", List{})},
         staff, "Bu depoyu kullanma yetkiniz yok: Kasa Odası"},
    };
    for (const auto& c : cases) {
        for (JobKind kind : {JobKind::service, JobKind::repair}) {
            SCOPED_TRACE(std::string(c.name) + " (" + kind_name(kind) + ")");
            const std::string before = footprint();
            try {
                deliver(kind, delivery_of(kind, c.parts), c.user);
                // Reached only if the delivery was accepted.
                ADD_FAILURE() << "delivered";
            } catch (const std::exception& e) {
                // The full text is compared, so a refusal for some other reason does not pass for
                // the expected one.
                EXPECT_EQ(std::string(e.what()), c.message);
            }
            EXPECT_EQ(footprint(), before);
            // The dash stands for no delivery date, so the job can still be delivered once the
            // payment is corrected.
            EXPECT_EQ(job_state(kind), std::string(kind == JobKind::service ? "Hazir" : "Ready") + " | -");
        }
    }
    // The staff user's own cash account goes through.
    EXPECT_EQ(deliver(JobKind::repair, delivery_of(JobKind::repair, {cash_part(500)}), staff),
              DeliveryOutcome::delivered);
}

// A fault the database raises at each write of a delivery in turn.
TEST_F(DeliveryBooking, AFailureAtAnyWriteLeavesNoRowOfTheDelivery) {
    // Chosen so that a repair writes to every table in the list below: cash for the income, a
    // barcoded piece for stock and barcode history, loose scrap, and credit for the receivable.
    // The amounts 200 + 100 + 100 + 100 cover the fee of 500.
    const List parts{cash_part(200), gold_part("22 Ayar Bilezik", 1, 100, "Vitrin", List{piece("BLZ-7", 3.5)}),
                     gold_part("Hurda 14 Ayar", 2, 100, "Vitrin", List{}), credit_part(100)};
    // Two faults apply to repairs only. A service job's credit part writes no receivable, and its
    // delivery does not update repair_records, so those triggers would not fire for it.
    const struct {
        const char* write;
        const char* table;
        const char* event;
        bool repair_only;
    } faults[] = {
        {"account line", "customer_history_events", "INSERT", false},
        {"income row", "financial_transactions", "INSERT", false},
        {"stock row", "stock_items", "INSERT", false},
        {"barcode history", "barcode_history", "INSERT", false},
        {"receivable", "debt_records", "INSERT", true},
        {"change event", "local_sync_queue", "INSERT", false},
        {"job marked delivered (service)", "service_jobs", "UPDATE", false},
        {"record marked delivered (repair)", "repair_records", "UPDATE", true},
    };
    for (const auto& f : faults) {
        for (JobKind kind : {JobKind::service, JobKind::repair}) {
            if (f.repair_only && kind == JobKind::service) continue;
            SCOPED_TRACE(std::string(f.write) + " (" + kind_name(kind) + ")");
            // Has to run before the trigger is created: the reset updates both job tables itself
            // and would trip over a fault placed on them.
            reset();
            const std::string before = footprint();
            // SIGNAL makes the database refuse the statement from inside the trigger, so the error
            // arrives at the same point as a real failed write would.
            db().execute(std::string("CREATE TRIGGER delivery_fault BEFORE ") + f.event + " ON `" + f.table +
                         "` FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected fault'");
            bool failed = false;
            try {
                deliver(kind, parts);
            } catch (const std::exception& e) {
                failed = true;
                // Shows that the delivery failed on this trigger and that the message reached the
                // caller, not that it was refused earlier for another reason.
                EXPECT_NE(std::string(e.what()).find("injected fault"), std::string::npos) << e.what();
            }
            // Stands after the catch, so it runs whether the delivery failed or not. A trigger
            // left behind would break the next reset or the next CREATE TRIGGER, which uses the
            // same name.
            db().execute("DROP TRIGGER delivery_fault");
            // The service job's trigger does not touch a repair: that one goes through.
            if (std::string(f.table) == "service_jobs" && kind == JobKind::repair) {
                EXPECT_FALSE(failed);
                continue;
            }
            // Without this check, a trigger that did not fire would show up only as a confusing
            // difference in the row counts.
            EXPECT_TRUE(failed);
            // The later the fault, the more there is to undo. When marking the job fails, the fee
            // line, income, stock and history rows have all been written in the same delivery and
            // must all be gone.
            EXPECT_EQ(footprint(), before);
            EXPECT_EQ(job_state(kind), std::string(kind == JobKind::service ? "Hazir" : "Ready") + " | -");
        }
    }
}

TEST_F(DeliveryBooking, AJobGoneMeanwhileIsRefused) {
    // The two ways a job can vanish: the service job's row is really deleted, while the repair
    // record only gets its deleted flag. Both must be answered as not found.
    db().execute("DELETE FROM service_jobs WHERE id = %s", {job_});
    db().execute("UPDATE repair_records SET is_deleted = 1 WHERE id = %s", {repair_});
    for (JobKind kind : {JobKind::service, JobKind::repair}) {
        SCOPED_TRACE(kind_name(kind));
        const std::string before = footprint();
        EXPECT_THROW(deliver(kind, List{cash_part(500)}), NotFoundError);
        EXPECT_EQ(footprint(), before);
    }
}

TEST_F(DeliveryBooking, TheAllBranchesViewWritesNothing) {
    // An aggregate over just this one profile, so the refusal cannot be blamed on a second branch;
    // the kind of the context alone decides it.
    db::AggregateDataManager all({profile_}, {{profile_, profile_name_}}, &db());
    for (JobKind kind : {JobKind::service, JobKind::repair}) {
        for (bool collect : {true, false}) {
            SCOPED_TRACE(std::string(kind_name(kind)) + (collect ? " collected" : " free"));
            const std::string before = footprint();
            DeliveryBooks b = books();
            // Only the data manager is exchanged. The histories, ledgers and stock are the
            // ordinary ones of the profile and could still write, so the refusal has to come from
            // how the delivery uses its context.
            DeliveryBooks over_all{all,       b.history,  b.debts,    b.currency,        b.cash_ledgers,
                                   b.card_ledgers, b.stock, b.products, b.barcode_history, b.depots};
            const Delivery d = delivery_of(kind, List{cash_part(500)}, collect);
            // Calls the delivery functions directly, because the deliver() helper takes no books
            // of its own choosing. The free delivery is refused too, since marking the job is also
            // a write.
            EXPECT_THROW(kind == JobKind::service ? deliver_service_job(over_all, manager_->job_manager(), admin(), d)
                                                  : deliver_repair(over_all, m_->repairs, admin(), d),
                         PermissionError);
            EXPECT_EQ(footprint(), before);
        }
    }
}

// Two cashiers deliver the same job at once: one books, the other is told
// it was delivered, and the fee is booked once.
TEST_F(DeliveryBooking, TwoDeliveriesOfOneJobAtOnceBookTheFeeOnce) {
    for (JobKind kind : {JobKind::service, JobKind::repair}) {
        SCOPED_TRACE(kind_name(kind));
        reset();
        constexpr int kCashiers = 2;
        // Each cashier gets a separate context, set of managers and service manager, as two tills
        // would have, and they meet only in the database. The managers refer to their context, so
        // the contexts are declared first and are destroyed last.
        std::vector<std::unique_ptr<db::DataManager>> contexts;
        std::vector<std::unique_ptr<varnek::test::ProfileManagers>> managers;
        std::vector<std::unique_ptr<ServiceManager>> services;
        for (int i = 0; i < kCashiers; ++i) {
            contexts.push_back(std::make_unique<db::DataManager>(profile_, &db()));
            managers.push_back(std::make_unique<varnek::test::ProfileManagers>(*contexts.back()));
            // Without its registered ledger the cash part would be refused with an error before
            // the two deliveries could compete.
            managers.back()->add_ledger("cash", cash_);
            services.push_back(std::make_unique<ServiceManager>(*contexts.back()));
        }
        // The first booking holds its row lock a while, so the second waits on it.
        db().execute("CREATE TRIGGER slow_income BEFORE INSERT ON financial_transactions FOR EACH ROW DO SLEEP(0.3)");
        // Atomic because both threads add to them. An outcome other than delivered is counted as
        // refused.
        std::atomic<int> delivered{0}, refused{0};
        // Counts both cashiers, so neither starts its delivery until the other is ready too.
        std::latch start(kCashiers);
        std::vector<std::thread> cashiers;
        for (int i = 0; i < kCashiers; ++i) {
            // The index is captured by value because the loop goes on changing it; everything else
            // is shared by reference and lives until the threads are joined.
            cashiers.emplace_back([&, i] {
                auto& m = *managers[i];
                const DeliveryBooks b{*contexts[i], m.history, m.debts,    m.currency,        m.cash_managers,
                                      m.card_managers, m.stock, m.products, m.barcode_history, m.depots};
                const Delivery d = delivery_of(kind, List{cash_part(500)});
                // Books and delivery are prepared before this point, so what follows the latch is
                // the booking alone and the two really overlap.
                start.arrive_and_wait();
                const DeliveryOutcome o = kind == JobKind::service
                                              ? deliver_service_job(b, services[i]->job_manager(), admin(), d)
                                              : deliver_repair(b, m.repairs, admin(), d);
                // The conditional yields one of the two counters itself, so the increment reaches
                // the chosen one.
                ++(o == DeliveryOutcome::delivered ? delivered : refused);
            });
        }
        // Both threads must have finished before the trigger is dropped and the counters are read,
        // and before the managers they use are destroyed.
        for (auto& c : cashiers) c.join();
        db().execute("DROP TRIGGER slow_income");
        EXPECT_EQ(delivered.load(), 1);
        EXPECT_EQ(refused.load(), 1);
        // The fee line and its cash line. A delivery booked twice would leave four lines here and
        // two incomes below, even if the job's own state looked right.
        EXPECT_EQ(of("customer_history_events").size(), 2u);
        EXPECT_EQ(of("financial_transactions").size(), 1u);
    }
}

}  // namespace
}  // namespace varnek::services::test
