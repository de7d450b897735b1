// The currency converter and the agenda note loader.

#include <gtest/gtest.h>


#include "core/db/data_manager.h"
#include "core/logging.h"
#include "modules/utils/calendar_manager.h"
#include "support/fake_prompter.h"
#include "tools_fixture.h"

namespace varnek::ui {
namespace {

using test::ToolsTest;

class ConverterTest : public ToolsTest {
protected:
    // Not handed to the controller; messages raised during a test are collected in its list of
    // shown prompts.
    test::FakePrompter prompter;

    // A combo box that is not editable ignores a text it does not list, so the currencies must be
    // among the fixture's entries: empty, TRY, USD and EUR.
    void enter(const char* amount, const char* from, const char* to) {
        win->w<QLineEdit>("amount_entry")->setText(amount);
        win->w<QComboBox>("from_currency_combo")->setCurrentText(from);
        win->w<QComboBox>("to_currency_combo")->setCurrentText(to);
    }
    std::string result() { return win->w<QLabel>("result_label")->text().toStdString(); }
};

TEST_F(ConverterTest, ConvertsThroughTheRatesAndReportsInTheStatusBar) {
    win->lang_ = config::SafeLangDict(Map{{"amount", "Tutar"}});
    // The comma is read as the decimal sign. With USD at 40 and EUR at 50 the result is 1250.5 *
    // 40 / 50 = 1000.4, shown with a comma for thousands and two decimals.
    enter("1250,5", "USD", "EUR");
    tools->convert_currency();
    // The entry reader is given the translated field name, which it can then use in its own
    // message.
    EXPECT_EQ(win->float_fields, (std::vector<std::string>{"Tutar"}));
    EXPECT_EQ(result(), "1,000.40 EUR");
    ASSERT_EQ(win->statuses.size(), 1u);
    EXPECT_EQ(win->statuses[0], "1,250.50 USD = 1,000.40 EUR");
    EXPECT_EQ(win->status_timeouts[0], 5000);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ConverterTest, UnreadableAmountOrMissingCurrencyStops) {
    // The currencies are valid here, so the empty amount alone stops the conversion.
    enter("", "USD", "EUR");
    tools->convert_currency();
    EXPECT_EQ(result(), "");
    // Only the entry reader told the user; the converter itself shows
    // nothing more.
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "warning");
    EXPECT_EQ(prompter.shown[0].text, "'amount' missing_info.");
    // Cleared so that the count below covers the second attempt alone.
    prompter.shown.clear();

    win->lang_ = config::SafeLangDict(Map{{"warning", "Uyarı"}});
    // The empty text is itself an entry of the box, so this really selects "no currency". The
    // amount is readable, which leads past the entry reader to the converter's own warning.
    enter("10", "USD", "");
    tools->convert_currency();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "warning");
    EXPECT_EQ(prompter.shown[0].title, "Uyarı");
    EXPECT_EQ(prompter.shown[0].text, "select_currencies");  // a missing key shows as itself
    EXPECT_EQ(result(), "");
    // Neither stopped attempt may report to the status bar.
    EXPECT_TRUE(win->statuses.empty());
}

class AgendaLoaderTest : public ToolsTest {
protected:
    void SetUp() override {
        ToolsTest::SetUp();
        // The base SetUp creates the host, so the pointer can be taken only after it. It points
        // into the host and is dead once TearDown has reset that.
        store_ = &win->managers.calendar;
    }

    // Selects the day and then calls the loader itself, so the tests do not depend on a signal
    // connection from the calendar.
    void choose(const QDate& date) {
        win->w<QCalendarWidget>("calendar")->setSelectedDate(date);
        tools->_load_calendar_note();
    }
    QTextEdit* editor() { return win->w<QTextEdit>("notes_text"); }
    QCheckBox* reminder() { return win->w<QCheckBox>("agenda_reminder_checkbox"); }

    utils::CalendarManager* store_ = nullptr;
};

TEST_F(AgendaLoaderTest, LoadsTheNoteOfTheChosenDay) {
    // Notes are keyed by day.month.year with leading zeros, so this is the note of QDate(2025, 3,
    // 5).
    store_->save_note("05.03.2025", "<p><b>Altın</b> teslimi</p>", true);
    choose(QDate(2025, 3, 5));
    EXPECT_EQ(editor()->toPlainText().toStdString(), "Altın teslimi");
    EXPECT_TRUE(reminder()->isChecked());

    // Another day replaces the editor at once; unsaved edits are dropped.
    editor()->setPlainText("kaydedilmedi");
    // No note is stored for this day, so both the text and the reminder tick left from the day
    // before must be cleared.
    choose(QDate(2025, 3, 6));
    EXPECT_EQ(editor()->toPlainText().toStdString(), "");
    EXPECT_FALSE(reminder()->isChecked());
    // Coming back shows the stored note, which proves that the typed text was dropped and not
    // saved on the way.
    choose(QDate(2025, 3, 5));
    EXPECT_EQ(editor()->toPlainText().toStdString(), "Altın teslimi");
}

TEST_F(AgendaLoaderTest, FormatControlsFollowTheEditor) {
    // The loaded note leaves the cursor at its start, where the editor's
    // own font applies.
    QFont font = editor()->font();
    // The box lists whole sizes and starts at 12. A size of 10.5 must therefore select "10", which
    // also shows that the selection moved.
    font.setPointSizeF(10.5);
    editor()->setFont(font);
    // Checked beforehand, so that the load has to clear it for a note that is not bold.
    win->w<QPushButton>("bold_btn")->setChecked(true);
    store_->save_note("07.03.2025", "<p>not</p>", false);
    choose(QDate(2025, 3, 7));
    EXPECT_EQ(win->w<QComboBox>("font_size_combo")->currentText().toStdString(), "10");
    EXPECT_FALSE(win->w<QPushButton>("bold_btn")->isChecked());
    EXPECT_EQ(win->w<QFontComboBox>("font_combo")->currentFont().family(), editor()->currentFont().family());

    // A size the box does not list leaves its selection as it was.
    font.setPointSize(13);
    editor()->setFont(font);
    // The box keeps the 10 from the previous load; it neither falls back to the initial 12 nor
    // goes blank.
    choose(QDate(2025, 3, 8));
    EXPECT_EQ(win->w<QComboBox>("font_size_combo")->currentText().toStdString(), "10");
}

TEST_F(AgendaLoaderTest, WithoutACalendarNothingHappensAndErrorsAreLogged) {
    // A missing calendar makes the loader return before it touches the editor, so the text set
    // below must remain.
    win->drop_widget("calendar");
    editor()->setPlainText("kalır");
    tools->_load_calendar_note();
    EXPECT_EQ(editor()->toPlainText().toStdString(), "kalır");

    // A second host is needed because the first has lost its calendar. This one keeps it, so the
    // loader gets past that check and fails at the missing editor. The host is declared before its
    // controller and so is destroyed after it.
    auto other = test::make_tools_host(*data_);
    UtilityManager other_tools{other->screen};
    other->drop_widget("notes_text");
    std::vector<LogRecord> logged;
    const int sink = logging::add_sink([&](const LogRecord& r) { logged.push_back(r); });
    other_tools._load_calendar_note();
    logging::remove_sink(sink);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].level, LogLevel::Error);
    // Finding the prefix at position 0 is a "starts with" test; the rest of the message is left
    // open.
    EXPECT_EQ(logged[0].message.rfind("Ajanda notu yüklenirken hata: ", 0), 0u);
}

}  // namespace
}  // namespace varnek::ui
