#pragma once
// What the shop is reminded of when a profile opens: the day's agenda note
// when it was saved as a reminder, and the unpaid debts (receivables and
// payables alike) that fall due from today to seven days on. Debts already
// overdue are not among them.
//
// The text is rich text for an information box; every piece of data in it
// (the note's text, names, product kinds, dates, currency codes) is
// HTML-escaped, so a name holding "<b>" shows as it was typed.

#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/db/record.h"
#include "core/value.h"

namespace varnek::cash {
class CurrencyManager;
}
namespace varnek::utils {
class CalendarManager;
}

namespace varnek::crm {

class DebtManager;

// Days after today that still count as "falling due this week".
inline constexpr int kReminderDays = 7;

// The interface texts of the reminder.
struct ReminderLabels {
    std::string agenda_heading;  // bold heading of the note
    std::string debts_heading;   // bold heading of the debts
    std::string due_date;        // label inside each debt line
};

// The plain text of a day's note (a map {html, is_reminder}, as the agenda
// keeps it) when it counts as a reminder: flagged, and holding more than
// white space once its HTML is turned into text; "" otherwise. A note kept
// as bare text never counts.
std::string agenda_reminder_text(const Value& note);

// The box text of the reminders, "" when there is nothing to tell. The
// agenda part: the heading and "- " with the note's text. The debts part,
// when a debt qualifies: "<br><b>heading</b>" and one line per debt in the
// given order, "- <name>: <remainder> (<label>: <due date>)". A debt
// qualifies when it is unpaid and its due date reads as "%d.%m.%Y" and
// lies from `today` to `today` + 7 days, both included. A money debt
// ("Cash") shows what is left of its base amount in the display currency,
// a goods debt the quantity left with three decimals and its product kind;
// a debt whose amounts are not numbers is left out.
std::string startup_reminder_text(const std::string& agenda_text, const std::vector<db::Record>& debts,
                                  const Date& today, const std::string& display_currency,
                                  const cash::CurrencyManager& currency, const ReminderLabels& labels);

class StartupReminders {
public:
    // `calendar` may be null (the profile has no agenda store): no note.
    StartupReminders(utils::CalendarManager* calendar, DebtManager& debts, const cash::CurrencyManager& currency);

    // Today's reminder text ("" for nothing to tell): the note saved under
    // today's "%d.%m.%Y" key and the unpaid debts due in the week, read by
    // query. Database errors pass to the caller.
    std::string text(const Date& today, const std::string& display_currency, const ReminderLabels& labels);

private:
    utils::CalendarManager* calendar_;
    DebtManager& debts_;
    const cash::CurrencyManager& currency_;
};

}  // namespace varnek::crm
