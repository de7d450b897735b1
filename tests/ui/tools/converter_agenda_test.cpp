// The currency converter and the agenda note loader.

#include <gtest/gtest.h>

#include <QUuid>

#include "core/db/data_manager.h"
#include "core/logging.h"
#include "modules/utils/calendar_manager.h"
#include "support/fake_prompter.h"
#include "support/test_database.h"
#include "support/test_server.h"
#include "tools_fixture.h"

namespace varnek::ui {
namespace {

using test::ToolsFixtureWindow;

class ConverterTest : public ::testing::Test {
protected:
    ToolsFixtureWindow win;
    UtilityManager tools{win};
    test::FakePrompter prompter;

    void enter(const char* amount, const char* from, const char* to) {
        win.get<QLineEdit>("amount_entry")->setText(amount);
        win.get<QComboBox>("from_currency_combo")->setCurrentText(from);
        win.get<QComboBox>("to_currency_combo")->setCurrentText(to);
    }
    std::string result() { return win.get<QLabel>("result_label")->text().toStdString(); }
};

TEST_F(ConverterTest, ConvertsThroughTheRatesAndReportsInTheStatusBar) {
    win.lang_table = config::SafeLangDict(Map{{"amount", "Tutar"}});
    enter("1250,5", "USD", "EUR");
    tools.convert_currency();
    EXPECT_EQ(win.float_fields, (std::vector<std::string>{"Tutar"}));
    EXPECT_EQ(result(), "1,000.40 EUR");
    ASSERT_EQ(win.status.size(), 1u);
    EXPECT_EQ(win.status[0], (std::pair<std::string, int>{"1,250.50 USD = 1,000.40 EUR", 5000}));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ConverterTest, UnreadableAmountOrMissingCurrencyStops) {
    enter("", "USD", "EUR");
    tools.convert_currency();
    EXPECT_EQ(result(), "");
    EXPECT_TRUE(prompter.shown.empty());  // the entry reader told the user

    win.lang_table = config::SafeLangDict(Map{{"warning", "Uyarı"}});
    enter("10", "USD", "");
    tools.convert_currency();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "warning");
    EXPECT_EQ(prompter.shown[0].title, "Uyarı");
    EXPECT_EQ(prompter.shown[0].text, "select_currencies");  // a missing key shows as itself
    EXPECT_EQ(result(), "");
    EXPECT_TRUE(win.status.empty());
}

class AgendaLoaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { adapter_ = test::make_test_adapter(test::unique_schema("tools_agenda")).release(); }
    static void TearDownTestSuite() {
        delete adapter_;
        adapter_ = nullptr;
    }
    void SetUp() override {
        const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        adapter_->execute("INSERT INTO profiles (id, name) VALUES (%s, %s)", {id, "Ajanda " + id});
        context_ = std::make_unique<db::DataManager>("Ajanda " + id, adapter_);
        store_ = std::make_unique<utils::CalendarManager>(*context_);
        win.calendar = store_.get();
    }

    void choose(const QDate& date) {
        win.get<QCalendarWidget>("calendar")->setSelectedDate(date);
        tools._load_calendar_note();
    }
    QTextEdit* editor() { return win.get<QTextEdit>("notes_text"); }
    QCheckBox* reminder() { return win.get<QCheckBox>("agenda_reminder_checkbox"); }

    static db::BaseDBAdapter* adapter_;
    std::unique_ptr<db::DataManager> context_;
    std::unique_ptr<utils::CalendarManager> store_;
    ToolsFixtureWindow win;
    UtilityManager tools{win};
};
db::BaseDBAdapter* AgendaLoaderTest::adapter_ = nullptr;

TEST_F(AgendaLoaderTest, LoadsTheNoteOfTheChosenDay) {
    store_->save_note("05.03.2025", "<p><b>Altın</b> teslimi</p>", true);
    choose(QDate(2025, 3, 5));
    EXPECT_EQ(editor()->toPlainText().toStdString(), "Altın teslimi");
    EXPECT_TRUE(reminder()->isChecked());

    // Another day replaces the editor at once; unsaved edits are dropped.
    editor()->setPlainText("kaydedilmedi");
    choose(QDate(2025, 3, 6));
    EXPECT_EQ(editor()->toPlainText().toStdString(), "");
    EXPECT_FALSE(reminder()->isChecked());
    choose(QDate(2025, 3, 5));
    EXPECT_EQ(editor()->toPlainText().toStdString(), "Altın teslimi");
}

TEST_F(AgendaLoaderTest, FormatControlsFollowTheEditor) {
    // The loaded note leaves the cursor at its start, where the editor's
    // own font applies.
    QFont font = editor()->font();
    font.setPointSizeF(10.5);
    editor()->setFont(font);
    win.get<QPushButton>("bold_btn")->setChecked(true);
    store_->save_note("07.03.2025", "<p>not</p>", false);
    choose(QDate(2025, 3, 7));
    EXPECT_EQ(win.get<QComboBox>("font_size_combo")->currentText().toStdString(), "10");
    EXPECT_FALSE(win.get<QPushButton>("bold_btn")->isChecked());
    EXPECT_EQ(win.get<QFontComboBox>("font_combo")->currentFont().family(), editor()->currentFont().family());

    // A size the box does not list leaves its selection as it was.
    font.setPointSize(13);
    editor()->setFont(font);
    choose(QDate(2025, 3, 8));
    EXPECT_EQ(win.get<QComboBox>("font_size_combo")->currentText().toStdString(), "10");
}

TEST_F(AgendaLoaderTest, WithoutACalendarNothingHappensAndErrorsAreLogged) {
    win.remove("calendar");
    editor()->setPlainText("kalır");
    tools._load_calendar_note();
    EXPECT_EQ(editor()->toPlainText().toStdString(), "kalır");

    ToolsFixtureWindow other;
    UtilityManager other_tools{other};
    other.remove("notes_text");
    std::vector<LogRecord> logged;
    const int sink = logging::add_sink([&](const LogRecord& r) { logged.push_back(r); });
    other_tools._load_calendar_note();
    logging::remove_sink(sink);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].level, LogLevel::Error);
    EXPECT_EQ(logged[0].message.rfind("Ajanda notu yüklenirken hata: ", 0), 0u);
}

}  // namespace
}  // namespace varnek::ui
