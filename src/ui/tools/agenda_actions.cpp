/*
 * Carries out the agenda steps of the tools page: saving and deleting the note of the selected
 * day, marking days in the calendar and formatting the note text. register_steps() binds each
 * action to a step of the page set. Each action fetches the page anew and returns silently when
 * the page, or a widget or service it cannot do without, is missing. Saving and deleting both
 * change the notes first and then redraw the markers, which are read back from the calendar
 * manager.
 */
#include "ui/tools/agenda_actions.h"

#include <QColorDialog>
#include <QTextCharFormat>

#include "modules/utils/calendar_manager.h"
#include "ui/host/delete_rule.h"
#include "ui/host/page_set.h"
#include "ui/tools/tools_page.h"

namespace varnek::ui {

namespace {

// Saving, deleting and marking must build the day key from this same format, or a stored note
// would not be found again. Capital MM is the month; in Qt formats mm means minutes.
const char* const DAY_KEY = "dd.MM.yyyy";

}  // namespace

AgendaActions::AgendaActions(ScreenHost& host) : host_(host) {
    // Set here so that _apply_font_color() has something to call from the start.
    choose_colour = [](const QColor& initial, QWidget* parent) { return QColorDialog::getColor(initial, parent); };
}

void AgendaActions::register_steps(PageSet& pages) {
    // Steps are called with an argument list; these actions take none, so the wrapper drops it.
    // The bound lambdas hold this object's address, so it must live as long as the steps can be
    // called.
    const auto plain = [](std::function<void()> call) { return [call](const List&) { call(); }; };
    pages.provide(Step::save_calendar_note, plain([this] { _save_calendar_note(); }));
    pages.provide(Step::delete_calendar_note, plain([this] { _delete_calendar_note(); }));
    pages.provide(Step::update_calendar_markers, plain([this] { _update_calendar_markers(); }));
    pages.provide(Step::apply_font_family, plain([this] { _apply_font_family(); }));
    pages.provide(Step::apply_font_size, plain([this] { _apply_font_size(); }));
    pages.provide(Step::apply_font_color, plain([this] { _apply_font_color(); }));
    pages.provide(Step::apply_bold_style, plain([this] { _apply_bold_style(); }));
}

void AgendaActions::_save_calendar_note() {
    ToolsPage* p = host_.shell.pages().tools;
    utils::CalendarManager* notes = host_.services.calendar_manager;
    if (!p || !p->calendar || !p->notes_text || !notes) return;
    const std::string day = p->calendar->selectedDate().toString(DAY_KEY).toStdString();
    // Without a reminder check box the note is saved as a plain one.
    const bool reminder = p->agenda_reminder_checkbox && p->agenda_reminder_checkbox->isChecked();
    notes->save_note(day, p->notes_text->toHtml().toStdString(), reminder);
    _update_calendar_markers();
    host_.shell._show_status_message(host_.shell.lang()["note_saved"].to_text());
}

void AgendaActions::_delete_calendar_note() {
    // The permission question comes before anything is touched; a refusal leaves note, editor and
    // markers as they are.
    if (!may_delete_records(host_.shell, host_.shell.window())) return;
    ToolsPage* p = host_.shell.pages().tools;
    utils::CalendarManager* notes = host_.services.calendar_manager;
    if (!p || !p->calendar || !notes) return;
    notes->delete_note(p->calendar->selectedDate().toString(DAY_KEY).toStdString());
    // The editor and the check box are reset too, so that the deleted text does not linger on
    // screen and get stored again by the next save.
    if (p->notes_text) p->notes_text->clear();
    if (p->agenda_reminder_checkbox) p->agenda_reminder_checkbox->setChecked(false);
    _update_calendar_markers();
    host_.shell._show_status_message(host_.shell.lang()["note_deleted"].to_text());
}

void AgendaActions::_update_calendar_markers() {
    ToolsPage* p = host_.shell.pages().tools;
    utils::CalendarManager* notes = host_.services.calendar_manager;
    if (!p || !p->calendar || !notes) return;
    QCalendarWidget* calendar = p->calendar;
    QTextCharFormat reminder_format;
    reminder_format.setFontWeight(QFont::Bold);
    reminder_format.setForeground(QColor("red"));
    QTextCharFormat note_format;
    note_format.setFontWeight(QFont::Bold);
    const QTextCharFormat default_format;
    const QDate first(calendar->yearShown(), calendar->monthShown(), 1);
    // One month on and one day back gives the last day for any month length: from 1 February to 1
    // March, then to 28 or 29 February. The month is the one shown, which need not hold the
    // selected day.
    const QDate last = first.addMonths(1).addDays(-1);
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        const Map note = notes->get_note_data(day.toString(DAY_KEY).toStdString());
        const Value& html = note.get("html");
        const bool has_note = !QString::fromStdString(html.is_null() ? std::string() : html.to_text()).trimmed().isEmpty();
        // The calendar keeps a day's format until another is set, so days without a note are reset
        // explicitly; otherwise a deleted note would stay marked. Reminders are bold red, other
        // notes only bold.
        if (!has_note) calendar->setDateTextFormat(day, default_format);
        else calendar->setDateTextFormat(day, note.get("is_reminder").truthy() ? reminder_format : note_format);
    }
}

void AgendaActions::_apply_font_family() {
    ToolsPage* p = host_.shell.pages().tools;
    if (!p || !p->font_combo || !p->notes_text) return;
    p->notes_text->setCurrentFont(p->font_combo->currentFont());
}

void AgendaActions::_apply_font_size() {
    ToolsPage* p = host_.shell.pages().tools;
    if (!p || !p->font_size_combo || !p->notes_text) return;
    bool ok = false;
    const int size = p->font_size_combo->currentText().toInt(&ok);
    // Text that is no whole number, such as "12.5", clears ok, and zero or negative sizes are
    // refused as well; the current size then stays.
    if (ok && size > 0) p->notes_text->setFontPointSize(size);
}

void AgendaActions::_apply_font_color() {
    ToolsPage* p = host_.shell.pages().tools;
    if (!p || !p->notes_text) return;
    // The choice starts from the text colour at the cursor; cancelling gives an invalid colour and
    // changes nothing.
    const QColor chosen = choose_colour(p->notes_text->textColor(), host_.shell.window());
    if (chosen.isValid()) p->notes_text->setTextColor(chosen);
}

void AgendaActions::_apply_bold_style() {
    ToolsPage* p = host_.shell.pages().tools;
    if (!p || !p->bold_btn || !p->notes_text) return;
    // The weight follows the button's checked state as it is now, so the button must have toggled
    // before this step runs.
    p->notes_text->setFontWeight(p->bold_btn->isChecked() ? QFont::Bold : QFont::Normal);
}

}  // namespace varnek::ui
