// The shop zakat page of the real window: the saved start date, the four
// cards, the detail table with its units and colours, the closing box, the
// year status, a second press and a failing report.

#include <QHeaderView>
#include <QLabel>
#include <QStatusBar>
#include <QTableWidget>

#include "core/config/formats.h"
#include "core/db/records.h"
#include "core/json.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/financial_transaction_manager.h"
#include "modules/crm/debt_manager.h"
#include "main_window_fixture.h"
#include "modules/zakat/zakat_calculator.h"
#include "ui/tools/tools_page.h"
#include "support/screenshots.h"
#include "ui/tools/zakat_actions.h"

namespace varnek::ui::test {
namespace {

// Drives the zakat page of a real main window and reads the outcome back from its widgets. SetUp
// builds the window and swaps in fixed currency rates; a test then books cash or a debt through
// the window's own managers, sets the start date and starts the calculation. Results are checked
// on the cards, in the detail table, in the prompter's recorded messages and in the stored
// settings. Bookings have to come before the press, because the page keeps showing the last
// finished calculation.
class ShopZakatTest : public MainWindowTest {
protected:
    // The window has to exist before its tools page and currency manager can be reached, so both
    // follow make_window(). Buy and sell are equal for each rate, which makes a valuation
    // independent of the side it uses.
    void SetUp() override {
        MainWindowTest::SetUp();
        make_window();
        tools = window->page_set.tools;
        cash::CurrencyManager& cm = *window->currency_manager_;
        // The cache path is moved to a temporary folder before anything is written, so the test's
        // rates do not land in the manager's configured cache file.
        cm.cache_file = varnek::test::make_temp_dir("rates") + "/rates_cache.json";
        varnek::test::write_file(cm.cache_file,
                                 json::dump(Value(Map{{"USD", Map{{"buy", 34.0}, {"sell", 34.0}}},
                                                      {"gram-altin", Map{{"buy", 3000.0}, {"sell", 3000.0}}},
                                                      {"gumus", Map{{"buy", 30.0}, {"sell", 30.0}}}})));
        cm._load_rates_from_disk();
        // With a fetch time of now and a duration of 24 hours, the rates just loaded stay well
        // within their age limit while a test runs.
        cm.last_fetch_time = DateTime::now();
        cm.cache_duration = std::chrono::hours(24);
    }
    // Books an income on the first cash manager. The amount goes into base_amount unconverted, so
    // 1500 USD is stored with a base amount of 1500; the currency field is what marks it as
    // dollars.
    void book(double amount, const std::string& currency) {
        window->services().cash_managers.begin()->second->add_item(
            db::records::FinancialTransaction().make({{"transaction_date", "01.12.2026"},
                                                      {"transaction_type", "Income"},
                                                      {"original_amount", amount},
                                                      {"currency", currency},
                                                      {"base_amount", amount},
                                                      {"description", "kasa"}}));
    }
    // Records a debt the shop owes, with the same figure as original and base amount, so the
    // expected deduction equals the amount passed in.
    void payable(const std::string& person, double amount) {
        window->services().debt_manager.add_item(db::records::DebtRecord().make({{"record_type", "Payable"},
                                                                                 {"person_full_name", person},
                                                                                 {"transaction_date", "01.12.2026"},
                                                                                 {"debt_type", "Cash"},
                                                                                 {"original_amount", amount},
                                                                                 {"total_amount_base", amount}}));
    }
    // The three card readers find the label by its object name inside the card. findChild gives
    // null for an unknown name, so renaming these labels crashes the tests instead of failing a
    // comparison.
    std::string title(QFrame* card) { return card->findChild<QLabel*>("cardTitle")->text().toStdString(); }
    std::string value(QFrame* card) { return card->findChild<QLabel*>("cardValue")->text().toStdString(); }
    std::string style(QFrame* card) { return card->findChild<QLabel*>("cardValue")->styleSheet().toStdString(); }
    // Reads the six cells of a row as text. Each cell must hold an item, since item() returns null
    // for an unset one.
    std::vector<std::string> row(int r) {
        std::vector<std::string> out;
        for (int c = 0; c < 6; ++c) out.push_back(tools->zakat_table->item(r, c)->text().toStdString());
        return out;
    }
    // Gives the first row whose column 0 equals the group, or -1, so callers check the result
    // before using it as an index.
    int row_of(const std::string& group) {
        for (int r = 0; r < tools->zakat_table->rowCount(); ++r)
            if (tools->zakat_table->item(r, 0)->text().toStdString() == group) return r;
        return -1;
    }

    ToolsPage* tools = nullptr;
};

TEST_F(ShopZakatTest, CalculateSavesTheDateAndLaysOutTheReport) {
    book(1500, "USD");
    book(400000, "TRY");
    payable("Tedarikçi", 10000);
    // A start date 355 days back lies just past the 354 day period that the next test sees
    // counting down, so the year is complete.
    tools->zakat_start_date->setDate(QDate::currentDate().addDays(-355));
    window->_safe_ui_call(Step::calculate_zakat);

    EXPECT_EQ(window->settings_manager->get_setting("zakat_nisap_date").to_text(),
              QDate::currentDate().addDays(-355).toString("dd.MM.yyyy").toStdString());
    // The expected figures come from the calculator itself, run with the same date text, so this
    // test pins how the page presents them and not the zakat formula.
    const Map report = window->zakat_calculator->calculate_report(
        QDate::currentDate().addDays(-355).toString("dd.MM.yyyy").toStdString());
    const auto money = [&](double v) { return config::format_number(v) + " TRY"; };
    const double net = report.get("net_asset_value").as_double();
    EXPECT_EQ(title(tools->lbl_zakat_assets), "Brüt Varlık");
    // The gross card is the net value with the single 10,000 debt added back.
    EXPECT_EQ(value(tools->lbl_zakat_assets), money(net + 10000));
    EXPECT_EQ(value(tools->lbl_zakat_debts), "-10,000 TRY");
    EXPECT_EQ(title(tools->lbl_zakat_net), "Net Zekât Matrahı");
    EXPECT_EQ(value(tools->lbl_zakat_net), money(net));
    EXPECT_EQ(title(tools->lbl_zakat_result), "Ödenecek (Yıl Doldu (Farz))");
    EXPECT_EQ(value(tools->lbl_zakat_result), money(report.get("zakat_due").as_double()));
    EXPECT_EQ(style(tools->lbl_zakat_result), "font-size: 16px; color: #D32F2F; font-weight: bold;");
    EXPECT_EQ(style(tools->lbl_zakat_net), "font-size: 16px; color: #1976D2; font-weight: bold;");

    const int usd = row_of("Nakit"), debt = row_of("Borç");
    ASSERT_GE(usd, 0);
    ASSERT_GE(debt, 0);
    const int rows = tools->zakat_table->rowCount();
    // Two cash entries were booked and row_of() stops at the first match, so the dollar line is
    // found by its unit in column 2 instead.
    for (int r = 0; r < rows; ++r)
        if (tools->zakat_table->item(r, 2)->text() == "USD") {
            EXPECT_EQ(row(r)[3], "1,500 USD");
        }
    // A debt carries no unit or weight: those cells show placeholders, and the amount is negative.
    EXPECT_EQ(row(debt), (std::vector<std::string>{"Borç", "Tedarikçi", "-", "0 gr", "-", "-10,000 TRY"}));
    EXPECT_EQ(tools->zakat_table->item(debt, 5)->foreground().color(), QColor("red"));

    // Calling back() on an empty vector is undefined, hence the fatal check first.
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().title, "Hesaplama Tamamlandı");
    EXPECT_EQ(prompter.shown.back().text, "ZEKÂT FARZDIR.\n\nDetaylı döküm tabloya yansıtılmıştır.");

    // A second press replaces the rows.
    window->_safe_ui_call(Step::calculate_zakat);
    EXPECT_EQ(tools->zakat_table->rowCount(), rows);
}

TEST_F(ShopZakatTest, BelowTheNisabAndAYearJustStarted) {
    book(100, "TRY");
    tools->zakat_start_date->setDate(QDate::currentDate());
    // Calls the action directly instead of going through _safe_ui_call, so an exception would
    // reach the test and not be turned into a message.
    window->zakat_actions->_save_zakat_date_and_calc();
    // Starting today leaves the full 354 days. The title reports the year while the value reports
    // the nisab, so both states show at once.
    EXPECT_EQ(title(tools->lbl_zakat_result), "Ödenecek (354 gün kaldı)");
    EXPECT_EQ(value(tools->lbl_zakat_result), "NİSAP ALTI");
    EXPECT_EQ(style(tools->lbl_zakat_result), "font-size: 16px; color: gray; font-weight: bold;");
    EXPECT_EQ(prompter.shown.back().text, "Nisap sınırının altındasınız.\n\nDetaylı döküm tabloya yansıtılmıştır.");
    EXPECT_EQ(window->statusBar()->currentMessage().toStdString(), "Nisap tarihi kaydedildi ve hesaplandı.");
}

TEST_F(ShopZakatTest, AFailingReportIsShownAndLeavesThePreviousResult) {
    book(100, "TRY");
    window->_safe_ui_call(Step::calculate_zakat);
    const std::string before = value(tools->lbl_zakat_net);
    const int rows = tools->zakat_table->rowCount();
    // With the debt table renamed away, queries on it fail, which makes the report break partway
    // through the action.
    db().execute_non_query("RENAME TABLE debt_records TO debt_records_away");
    tools->zakat_start_date->setDate(QDate(2026, 1, 2));
    window->_safe_ui_call(Step::calculate_zakat);
    // The table gets its name back before the checks, so the later reads and tests find the schema
    // whole.
    db().execute_non_query("RENAME TABLE debt_records_away TO debt_records");
    // The date is stored before the report runs, so it stays saved although the calculation
    // failed. Day 2 of month 1 also proves the day comes first.
    EXPECT_EQ(window->settings_manager->get_setting("zakat_nisap_date").to_text(), "02.01.2026");
    EXPECT_EQ(prompter.shown.back().kind, "critical");
    EXPECT_EQ(prompter.shown.back().title, "Hata");
    // The cards and rows are still those of the first press: a failure must not leave the page
    // half filled.
    EXPECT_EQ(value(tools->lbl_zakat_net), before);
    EXPECT_EQ(tools->zakat_table->rowCount(), rows);
}

}  // namespace
}  // namespace varnek::ui::test

namespace varnek::ui::test {
namespace {

// A picture of the page after a calculation; only with VARNEK_SCREENSHOT_DIR
// (under xvfb-run -a with QT_QPA_PLATFORM=xcb), filtered to Screenshots*.
class ScreenshotsZakat : public ShopZakatTest {};

// Main tab 6 holds the tools; its zakat page is then looked up by object name, so the picture does
// not depend on the order of the sub-tabs. The size is set before the capture to give the image
// fixed dimensions.
TEST_F(ScreenshotsZakat, ShopZakatAfterACalculation) {
    const auto dir = varnek::test::screenshot_folder();
    if (!dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
    book(1500, "USD");
    book(400000, "TRY");
    payable("Tedarikçi", 10000);
    window->resize(1400, 850);
    window->tabs->setCurrentIndex(6);
    for (int i = 0; i < tools->count(); ++i)
        if (tools->widget(i)->objectName() == "perm_zakat") tools->setCurrentIndex(i);
    tools->zakat_start_date->setDate(QDate::currentDate().addDays(-355));
    window->_safe_ui_call(Step::calculate_zakat);
    ASSERT_TRUE(varnek::test::save_screenshot(*window, *dir, "shop_zakat.png"));
}

}  // namespace
}  // namespace varnek::ui::test
