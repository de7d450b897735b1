// The reminders of a profile's opening: the day's agenda note saved as a
// reminder and the unpaid debts falling due within the week, as the text
// of one rich-text box whose data is escaped; read from the real server.

#include <gtest/gtest.h>

#include "core/db/records.h"
#include "crm_db_fixture.h"
#include "modules/cash/currency_manager.h"
#include "modules/crm/startup_reminders.h"
#include "modules/utils/calendar_manager.h"

namespace varnek::crm::test {
namespace {

// Checks reminder text at two levels. The plain functions agenda_reminder_text and
// startup_reminder_text get hand-made notes and debt records with a fixed day. StartupReminders is
// then run over a calendar store and debt rows in the test database, and must give text of the
// same shape. The debt helper builds in-memory records and insert_debt writes rows, so filtering,
// remainders and escaping can be told apart from what the store's query returns. Expected strings
// are compared whole, so a changed separator or order fails a test.
const ReminderLabels kLabels{"Bugünün ajandası", "Yaklaşan vadeler", "Vade"};

// The type decides where total and paid go. For "Cash" they fill the base amounts and the
// quantities stay 0; for another type such as "Gold" they fill the quantities and the amounts stay
// 0. Thus total 3 and paid 0.5 with "Gold" leave a remainder of 2.5 pieces of the product, not of
// money.
db::Record debt(const std::string& name, const std::string& due, const std::string& type, double total,
                double paid, bool is_paid = false, const std::string& product = "") {
    const bool money = type == "Cash";
    return db::records::DebtRecord().make({{"record_type", "Receivable"},
                                           {"person_full_name", name},
                                           {"transaction_date", "01.12.2026"},
                                           {"debt_type", type},
                                           {"total_amount_base", money ? total : 0.0},
                                           {"paid_amount_base", money ? paid : 0.0},
                                           {"product_quantity", money ? 0.0 : total},
                                           {"paid_quantity", money ? 0.0 : paid},
                                           {"product_type", product},
                                           {"due_date", due},
                                           {"is_paid", is_paid}});
}

TEST(StartupReminderText, TheAgendaNoteCountsOnlyWhenFlaggedAndNotBlank) {
    struct Case {
        std::string label;
        Value note;
        std::string expected;
    };
    // Paragraphs become lines and each is trimmed, so "  saat 18:00 " loses its blanks. A note
    // counts as blank by its text after the markup is removed, which is why an editor holding just
    // a break and spaces gives nothing. A bare string has no flag to read, so it gives nothing
    // either.
    const std::vector<Case> cases = {
        {"flagged, two paragraphs", Map{{"html", "<p>Kasa sayımı</p><p>  saat 18:00 </p>"}, {"is_reminder", true}},
         "Kasa sayımı\nsaat 18:00"},
        {"not flagged", Map{{"html", "<p>Kasa sayımı</p>"}, {"is_reminder", false}}, ""},
        {"blanks only", Map{{"html", "  \n\t "}, {"is_reminder", true}}, ""},
        {"an empty editor",
         Map{{"html", "<html><body><p><br /></p><p>   </p></body></html>"}, {"is_reminder", true}}, ""},
        {"no html", Map{{"is_reminder", true}}, ""},
        {"an older bare text", Value("<p>Kasa sayımı</p>"), ""},
        {"no note", Map{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(agenda_reminder_text(c.note), c.expected);
    }
}

TEST(StartupReminderText, DebtsDueWithinTheWeekWithTheirRemainders) {
    // A fixed day makes the window 19.12 to 26.12.2026, both ends included. 18.12 and 27.12 lie
    // one day outside it.
    const Date today{2026, 12, 19};
    cash::CurrencyManager currency;
    // The expected text keeps the order of this list: Ayşe, due on the 26th, stands before Mehmet,
    // due on the 20th. Paid debts are left out by their flag, not by their remainder, so Settled
    // is listed with 100 - 100 = 0. "Iso" is dropped because its date is not written
    // day.month.year. Later checks pick entries by index, so new ones belong at the end.
    const std::vector<db::Record> debts = {
        debt("Ali Veli", "19.12.2026", "Cash", 1250, 249.5),                    // today
        debt("Yesterday", "18.12.2026", "Cash", 10, 0),                         // overdue: not listed
        debt("Ayşe", "26.12.2026", "Gold", 3, 0.5, false, "Bilezik"),           // today + 7
        debt("Eighth", "27.12.2026", "Cash", 10, 0),                            // today + 8
        debt("Paid", "20.12.2026", "Cash", 10, 0, true),
        debt("Undated", "", "Cash", 10, 0),
        debt("Iso", "2026-12-20", "Cash", 10, 0),
        debt("<b>Mehmet</b> & Co", "20.12.2026", "Cash", 1250, 0),             // escaped
        debt("Settled", "21.12.2026", "Cash", 100, 100),                        // not marked paid: listed
        debt("Yüzük <i>", "22.12.2026", "Gold", 2, 0, false, "22<ayar>"),
    };
    // With no note the text still opens with a line break, the one that separates the two parts
    // when both exist. Ali Veli owes 1250 - 249.5 = 1,000.50; a whole amount such as 1,250 prints
    // without decimals, while quantities show three.
    const std::string text = startup_reminder_text("", debts, today, "TRY", currency, kLabels);
    EXPECT_EQ(text,
              "<br><b>Yaklaşan vadeler</b><br>"
              "- Ali Veli: 1,000.50 TRY (Vade: 19.12.2026)<br>"
              "- Ayşe: 2.500 Bilezik (Vade: 26.12.2026)<br>"
              "- &lt;b&gt;Mehmet&lt;/b&gt; &amp; Co: 1,250 TRY (Vade: 20.12.2026)<br>"
              "- Settled: 0 TRY (Vade: 21.12.2026)<br>"
              "- Yüzük &lt;i&gt;: 2.000 22&lt;ayar&gt; (Vade: 22.12.2026)");

    // A debt whose amounts are not numbers is left out, the rest still shown.
    db::Record broken = debt("Broken", "19.12.2026", "Cash", 0, 0);
    // A null total differs from 0: the Settled debt above has a remainder of 0 and is printed, but
    // here no remainder can be worked out.
    broken.set("total_amount_base", Value());
    EXPECT_EQ(startup_reminder_text("", {broken, debts[0]}, today, "USD", currency, kLabels),
              "<br><b>Yaklaşan vadeler</b><br>- Ali Veli: 1,000.50 USD (Vade: 19.12.2026)");

    // The note first, then the debts; the note's text is escaped too.
    EXPECT_EQ(startup_reminder_text("Kasa <sayımı>", {debts[0]}, today, "TRY", currency, kLabels),
              "<b>Bugünün ajandası</b><br>- Kasa &lt;sayımı&gt;<br><br><b>Yaklaşan vadeler</b><br>"
              "- Ali Veli: 1,000.50 TRY (Vade: 19.12.2026)");
    EXPECT_EQ(startup_reminder_text("Kasa", {}, today, "TRY", currency, kLabels), "<b>Bugünün ajandası</b><br>- Kasa");
    // These are the overdue, the too late and the paid debt. When none is left the heading goes
    // too, and the text is empty.
    EXPECT_EQ(startup_reminder_text("", {debts[1], debts[3], debts[4]}, today, "TRY", currency, kLabels), "");
}

// Adds debt rows to the database fixture. insert_debt leaves the paid amount out of the INSERT, so
// the expected remainder equals the total. An empty profile argument means the fixture's own
// profile, and a null due stores a debt without a date.
class StartupRemindersDb : public CrmDbTest {
protected:
    // A debt row written directly.
    void insert_debt(const std::string& name, const Value& due, double total, int is_paid = 0, int deleted = 0,
                     const std::string& profile = "") {
        db().execute(
            "INSERT INTO debt_records (id, profile_id, person_full_name, record_type, transaction_date, "
            "debt_category, total_amount_base, due_date, is_paid, is_deleted) "
            "VALUES (%s, %s, %s, 'Receivable', '2026-12-01', 'Cash', %s, %s, %s, %s)",
            {new_id(), profile.empty() ? profile_ : profile, name, total, due, is_paid, deleted});
    }
    cash::CurrencyManager currency;
};

TEST_F(StartupRemindersDb, TodaysNoteAndTheDebtsOfTheWeekAreRead) {
    // The day is taken once and passed to each call, so the rows, the note's key and the expected
    // text agree even if midnight passes during the test.
    const Date today = Date::today();
    utils::CalendarManager calendar(*data_);
    StartupReminders reminders(&calendar, *debts_, currency);
    EXPECT_EQ(reminders.text(today, "TRY", kLabels), "");

    // Seven is inserted before Today but expected after it. As the text function keeps the order
    // it is given, the order here has to come from the store's read.
    insert_debt("Seven", today.add_days(7), 70);
    insert_debt("Today", today, 10);
    insert_debt("Eight", today.add_days(8), 80);
    insert_debt("Yesterday", today.add_days(-1), 1);
    insert_debt("Paid", today.add_days(1), 1, 1);
    insert_debt("Deleted", today.add_days(1), 1, 0, 1);
    insert_debt("No date", Value(), 1);
    insert_debt("Elsewhere", today, 1, 0, 0, add_profile("Şube " + new_id()));
    const std::string key = today.format("%d.%m.%Y");
    const auto line = [&](const std::string& name, const std::string& amount, const Date& due) {
        return "- " + name + ": " + amount + " TRY (Vade: " + due.format("%d.%m.%Y") + ")";
    };
    const std::string debts_part = "<br><b>Yaklaşan vadeler</b><br>" + line("Today", "10", today) + "<br>" +
                                   line("Seven", "70", today.add_days(7));
    EXPECT_EQ(reminders.text(today, "TRY", kLabels), debts_part);

    // The note is found by its day.month.year key, so tomorrow's flagged note must not show up.
    // Saving today's key again with the flag off replaces the first note, and the reminder
    // disappears.
    calendar.save_note(key, "<p>Altın sayımı</p>", true);
    calendar.save_note(today.add_days(1).format("%d.%m.%Y"), "<p>Yarın</p>", true);
    EXPECT_EQ(reminders.text(today, "TRY", kLabels), "<b>Bugünün ajandası</b><br>- Altın sayımı<br>" + debts_part);
    calendar.save_note(key, "<p>Altın sayımı</p>", false);
    EXPECT_EQ(reminders.text(today, "TRY", kLabels), debts_part);

    // Without an agenda store only the debts are told.
    EXPECT_EQ(StartupReminders(nullptr, *debts_, currency).text(today, "TRY", kLabels), debts_part);
}

}  // namespace
}  // namespace varnek::crm::test
