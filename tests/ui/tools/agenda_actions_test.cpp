// The agenda's actions over the tools page of the fake host: saving with
// and without the reminder, deleting under the delete rule, the marks of
// the shown month and the four formatting controls.

#include <QTextCharFormat>

#include "support/fake_prompter.h"
#include "tools_fixture.h"
#include "ui/tools/agenda_actions.h"

namespace varnek::test {
namespace {

// Drives AgendaActions through the widgets of the fake tools page and reads the outcome from the
// calendar's day formats, the stored notes, the status list and the prompts shown. The actions
// take no arguments: select() and write_note() set the day, text and reminder box first, and the
// action picks them up from there. Saving leaves the day selected, so a delete called straight
// after acts on that same note. Bold stands for a day with a note and red for a reminder.
class AgendaTest : public ToolsTest {
protected:
    void SetUp() override {
        ToolsTest::SetUp();
        agenda = std::make_unique<ui::AgendaActions>(win->screen);
        calendar = win->w<QCalendarWidget>("calendar");
        editor = win->w<QTextEdit>("notes_text");
        reminder = win->w<QCheckBox>("agenda_reminder_checkbox");
        // A fixed month keeps the start of each test independent of today's date.
        calendar->setCurrentPage(2026, 12);
    }
    // The agenda was built on win->screen, so it goes before the base class takes its part down.
    void TearDown() override {
        agenda.reset();
        ToolsTest::TearDown();
    }
    void select(const QDate& day) {
        calendar->setCurrentPage(day.year(), day.month());
        calendar->setSelectedDate(day);
    }
    void write_note(const QDate& day, const QString& text, bool remind) {
        select(day);
        editor->setPlainText(text);
        reminder->setChecked(remind);
        agenda->_save_calendar_note();
    }
    QTextCharFormat look(const QDate& day) const { return calendar->dateTextFormat(day); }
    // A day with no format of its own has normal weight and a black foreground, so this check and
    // bold() are both false for it.
    static bool red(const QTextCharFormat& f) { return f.foreground().color() == QColor("red"); }
    static bool bold(const QTextCharFormat& f) { return f.fontWeight() == QFont::Bold; }

    FakePrompter prompter;
    std::unique_ptr<ui::AgendaActions> agenda;
    QCalendarWidget* calendar = nullptr;
    QTextEdit* editor = nullptr;
    QCheckBox* reminder = nullptr;
};

TEST_F(AgendaTest, SavingMarksTheDayRedForAReminderAndBoldOtherwise) {
    const QDate day(2026, 12, 10);
    write_note(day, "Altın teslimi", true);
    EXPECT_TRUE(bold(look(day)));
    EXPECT_TRUE(red(look(day)));
    const Map stored = win->managers.calendar.get_note_data("10.12.2026");
    EXPECT_TRUE(stored.get("is_reminder").truthy());
    EXPECT_NE(stored.get("html").to_text().find("Altın teslimi"), std::string::npos);
    EXPECT_EQ(win->statuses.back(), "note_saved");

    // Saving the same day again with the box cleared has to take the red away and keep the bold.
    write_note(day, "Altın teslimi", false);
    EXPECT_TRUE(bold(look(day)));
    EXPECT_FALSE(red(look(day)));
    EXPECT_FALSE(bold(look(day.addDays(1))));
}

TEST_F(AgendaTest, DeletingRestoresTheNormalLookAndEmptiesTheEditor) {
    const QDate day(2026, 12, 3);
    write_note(day, "Kira", true);
    agenda->_delete_calendar_note();
    EXPECT_FALSE(bold(look(day)));
    EXPECT_FALSE(red(look(day)));
    EXPECT_TRUE(editor->toPlainText().isEmpty());
    EXPECT_FALSE(reminder->isChecked());
    EXPECT_TRUE(win->managers.calendar.get_note_data("03.12.2026").empty());
    EXPECT_EQ(win->statuses.back(), "note_deleted");
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(AgendaTest, StaffWithoutTheDeleteRightAreRefusedAndTheNoteStays) {
    const QDate day(2026, 12, 4);
    write_note(day, "Tamir", false);
    // This user holds perm_agenda but not delete_all, and the refusal leaves editor, stored note
    // and mark as they were.
    win->user_ = Map{{"role", "employee"}, {"permissions", List{"perm_agenda"}}};
    agenda->_delete_calendar_note();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "Yetki Hatası");
    EXPECT_EQ(prompter.shown[0].text, "Bu kaydı silmeye yetkiniz yok.\n(Yönetici onayı gerekir)");
    EXPECT_EQ(editor->toPlainText(), "Tamir");
    EXPECT_FALSE(win->managers.calendar.get_note_data("04.12.2026").empty());
    EXPECT_TRUE(bold(look(day)));

    // The role is still employee, so it is delete_all that lets the delete through. The day is
    // still selected from above.
    win->user_ = Map{{"role", "employee"}, {"permissions", List{"delete_all"}}};
    agenda->_delete_calendar_note();
    EXPECT_TRUE(win->managers.calendar.get_note_data("04.12.2026").empty());
}

TEST_F(AgendaTest, TheShownMonthsLastDaysAndOlderEntriesAreMarked) {
    utils::CalendarManager& notes = win->managers.calendar;
    // Entries are put straight into the data, with no save to mark them, so the marks have to come
    // from a pass over the shown month. The 31st and the leap day would go unmarked if that pass
    // stopped a day short.
    notes.data().set("31.01.2027", Map{{"html", "<p>ay sonu</p>"}, {"is_reminder", true}});
    notes.data().set("29.02.2028", Map{{"html", "<p>artık yıl</p>"}, {"is_reminder", false}});
    // An older entry is bare text without a reminder flag; it counts as a plain note, bold but not
    // red.
    notes.data().set("05.01.2027", "<p>eski not</p>");
    // Blank html counts as no note, even with the reminder flag set.
    notes.data().set("06.01.2027", Map{{"html", "   "}, {"is_reminder", true}});
    calendar->setCurrentPage(2027, 1);
    agenda->_update_calendar_markers();
    EXPECT_TRUE(red(look(QDate(2027, 1, 31))));
    EXPECT_TRUE(bold(look(QDate(2027, 1, 5))));
    EXPECT_FALSE(red(look(QDate(2027, 1, 5))));
    EXPECT_FALSE(bold(look(QDate(2027, 1, 6))));
    calendar->setCurrentPage(2028, 2);
    agenda->_update_calendar_markers();
    EXPECT_TRUE(bold(look(QDate(2028, 2, 29))));
}

TEST_F(AgendaTest, FormattingActsOnWhatIsTypedNextAndACancelledColourChangesNothing) {
    win->w<QComboBox>("font_size_combo")->setCurrentText("14");
    agenda->_apply_font_size();
    EXPECT_EQ(editor->fontPointSize(), 14);
    win->w<QPushButton>("bold_btn")->setChecked(true);
    agenda->_apply_bold_style();
    EXPECT_EQ(editor->fontWeight(), QFont::Bold);
    win->w<QPushButton>("bold_btn")->setChecked(false);
    agenda->_apply_bold_style();
    EXPECT_EQ(editor->fontWeight(), QFont::Normal);
    win->w<QFontComboBox>("font_combo")->setCurrentFont(QFont("DejaVu Serif"));
    agenda->_apply_font_family();
    // Compared with the font the box really took, as DejaVu Serif may not be installed.
    EXPECT_EQ(editor->currentFont().family(), win->w<QFontComboBox>("font_combo")->currentFont().family());

    const QColor before = editor->textColor();
    // Replaces the colour dialog, so no window waits for an answer; an invalid QColor is what
    // QColorDialog returns on cancel.
    agenda->choose_colour = [](const QColor&, QWidget*) { return QColor(); };
    agenda->_apply_font_color();
    EXPECT_EQ(editor->textColor(), before);
    agenda->choose_colour = [](const QColor&, QWidget*) { return QColor("#D32F2F"); };
    agenda->_apply_font_color();
    EXPECT_EQ(editor->textColor(), QColor("#D32F2F"));
}

}  // namespace
}  // namespace varnek::test
