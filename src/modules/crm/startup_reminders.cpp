/*
 * Builds the reminder text from two sources: the day's agenda note and the unpaid debts due within
 * the reminder window. The class fetches both and passes them to startup_reminder_text, which
 * filters the debts again and joins everything as HTML. The note is reduced to plain text first
 * and escaped on the way out. When neither source gives a line, the result is empty.
 */
#include "modules/crm/startup_reminders.h"

#include <QString>
#include <QTextDocument>

#include "core/config/formats.h"
#include "core/text.h"
#include "modules/cash/currency_manager.h"
#include "modules/crm/debt_manager.h"
#include "modules/utils/calendar_manager.h"

namespace varnek::crm {

namespace {

// Names, notes and amounts are plain text going into HTML; unescaped, a "<" in them would be read
// as markup. The labels are inserted as given.
std::string escaped(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped().toStdString(); }

// What is left of a debt, as the reminder shows it; none when its amounts
// are not numbers.
std::optional<std::string> remainder_text(const db::Record& debt, const std::string& display_currency,
                                          const cash::CurrencyManager& currency) {
    const auto number = [&](const char* field) { return debt.get(field).to_number(); };
    if (debt.text("debt_type") == "Cash") {
        const auto total = number("total_amount_base");
        const auto paid = number("paid_amount_base");
        if (!total || !paid) return std::nullopt;
        // The remainder is taken in the base currency and converted once, after the subtraction.
        const double shown = currency._convert_to_display_currency(*total - *paid, display_currency);
        return currency.format_currency(Value(shown), display_currency);
    }
    const auto quantity = number("product_quantity");
    const auto paid = number("paid_quantity");
    if (!quantity || !paid) return std::nullopt;
    // Any debt type other than "Cash" is counted in goods: a quantity of 10 with 4 paid leaves 6,
    // followed by the product type.
    return config::format_number(*quantity - *paid, 3) + " " + debt.text("product_type");
}

}  // namespace

std::string agenda_reminder_text(const Value& note) {
    if (!note.is_map()) return "";
    const Map& m = note.as_map();
    if (!m.get("is_reminder").truthy()) return "";
    const std::string html = m.get("html").is_null() ? "" : m.get("html").to_text();
    if (text::strip(html).empty()) return "";
    // A note holding only tags passes the check above but has no visible text; it comes out empty
    // here, so no agenda heading is written.
    QTextDocument document;
    document.setHtml(QString::fromStdString(html));
    return document.toPlainText().trimmed().toStdString();
}

std::string startup_reminder_text(const std::string& agenda_text, const std::vector<db::Record>& debts,
                                  const Date& today, const std::string& display_currency,
                                  const cash::CurrencyManager& currency, const ReminderLabels& labels) {
    std::vector<std::string> lines;
    if (!agenda_text.empty()) {
        lines.push_back("<b>" + labels.agenda_heading + "</b>");
        lines.push_back("- " + escaped(agenda_text));
    }

    const Date last = today.add_days(kReminderDays);
    // Collected apart from the other lines so that the heading appears only when at least one debt
    // survives the filters.
    std::vector<std::string> debt_lines;
    for (const db::Record& debt : debts) {
        const std::string due_text = debt.text("due_date");
        if (due_text.empty() || debt.flag("is_paid")) continue;
        const auto due = parse_with_format(due_text, "%d.%m.%Y");
        // Both ends are included: a debt due today or exactly on the last day stays, while an
        // overdue one or one with an unreadable date is left out.
        if (!due || due->date < today || last < due->date) continue;
        const auto amount = remainder_text(debt, display_currency, currency);
        if (!amount) continue;
        debt_lines.push_back("- " + escaped(debt.text("person_full_name")) + ": " + escaped(*amount) + " (" +
                             labels.due_date + ": " + escaped(due_text) + ")");
    }
    if (!debt_lines.empty()) {
        // The leading break adds to the one from the join, which leaves a blank line after the
        // agenda part.
        lines.push_back("<br><b>" + labels.debts_heading + "</b>");
        lines.insert(lines.end(), debt_lines.begin(), debt_lines.end());
    }
    return text::join(lines, "<br>");
}

StartupReminders::StartupReminders(utils::CalendarManager* calendar, DebtManager& debts,
                                   const cash::CurrencyManager& currency)
    : calendar_(calendar), debts_(debts), currency_(currency) {}

std::string StartupReminders::text(const Date& today, const std::string& display_currency,
                                   const ReminderLabels& labels) {
    const std::string note =
        calendar_ ? agenda_reminder_text(Value(calendar_->get_note_data(today.format("%d.%m.%Y")))) : "";
    // The window is the same as the one startup_reminder_text applies; widening only one of them
    // would show no further debts.
    const auto due = debts_.get_unpaid_due_between(today, today.add_days(kReminderDays));
    return startup_reminder_text(note, due, today, display_currency, currency_, labels);
}

}  // namespace varnek::crm
