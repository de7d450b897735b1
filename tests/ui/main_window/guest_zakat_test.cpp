// The customer zakat page of the real window: its asset rows (new, retyped,
// removed), and the result over rates served by a local HTTPS feed with a
// test certificate authority, below and above the nisab.

#include <QTextDocument>

#include "core/config/app_config.h"
#include "core/config/formats.h"
#include "modules/cash/currency_manager.h"
#include "modules/zakat/zakat_calculator.h"
#include "main_window_fixture.h"
#include "ui/main_window/interface_builder.h"
#include "modules/cash/rate_feed_client.h"
#include "support/https_test_server.h"
#include "support/screenshots.h"
#include "ui/tools/tools_page.h"
#include "ui/tools/zakat_actions.h"

namespace varnek::ui::test {
namespace {

// Drives the customer zakat form through the window's own steps and checks the text and HTML of
// its result label. Fixed rates are served over local HTTPS; the fixture points both rate host
// settings at that server and gives the window a client that accepts the test certificates, so
// server and settings have to be ready before a window is opened. Tests reach the asset rows by
// reference into the page's own list, and such a reference must not be used after a row is added
// or removed.
constexpr const char* kRatesPath = "/kurlar/kurlar.json";
// The results depend on these numbers. Changing the "alis" of "gram-altin" breaks the expected
// nisab text, 85 x 2450 = 208,250, and the gold value in the last calculation test.
constexpr const char* kRates = R"({
  "USD": {"alis": 34.5, "satis": 34.6},
  "gram-altin": {"alis": 2450, "satis": 2450.5},
  "gumus": {"alis": 30, "satis": 31}
})";

class GuestZakatTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Started first, because the settings below store the host and port it listens on.
        server.start();
        server.set_route(kRatesPath, 200, kRates);
        config::set_global_setting("rates_host", Value(server.host_port()));
        config::set_global_setting(cash::PUBLIC_RATES_HOST_SETTING, Value(server.host_port()));
        open();
    }
    // Also called again by a test that changes a setting and needs a page built with it. `tools`
    // is fetched each time because the page belongs to the window just made.
    void open() {
        auto client = std::make_shared<cash::RateFeedClient>();
        // Without the test authority the TLS handshake would fail and the window would get no
        // rates.
        client->add_ca_certificates(varnek::test::HttpsTestServer::ca_certificates());
        MainWindowOptions options;
        options.rate_client = client;
        make_window(std::nullopt, std::move(options));
        tools = window->page_set.tools;
    }
    std::vector<GuestAssetRow>& rows() { return tools->guest_asset_rows; }
    static std::vector<std::string> items(QComboBox* c) {
        std::vector<std::string> out;
        for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
        return out;
    }
    // `data` has to be the item data of one of the types. For an unknown one findData gives -1,
    // which leaves the combo with no choice at all.
    static void set_type(GuestAssetRow& r, const char* data) { r.type_combo->setCurrentIndex(r.type_combo->findData(data)); }
    void add_row() { window->_safe_ui_call(Step::add_guest_asset_row); }
    void calculate() { window->_safe_ui_call(Step::calculate_guest_zakat); }
    // The raw markup, for checks on colours and layout. shown() gives the same label as plain
    // text.
    std::string html() { return tools->guest_result_label->text().toStdString(); }
    // Passing the label through a document drops the tags and puts each table cell on a line of
    // its own, so a caption and its amount are matched as "caption:\namount".
    std::string shown() {
        QTextDocument doc;
        doc.setHtml(tools->guest_result_label->text());
        return doc.toPlainText().toStdString();
    }

    varnek::test::HttpsTestServer server;
    ToolsPage* tools = nullptr;
};

TEST_F(GuestZakatTest, RowsStartAsMoneyAndFollowTheirType) {
    ASSERT_EQ(rows().size(), 1u);  // the page opens with one row
    GuestAssetRow& r = rows()[0];
    EXPECT_EQ(r.type_combo->currentData().toString(), "cash");
    EXPECT_EQ(r.detail_combo->currentText(), "TRY");
    EXPECT_EQ(r.amount_spin->suffix(), "");
    EXPECT_EQ(r.amount_spin->decimals(), 2);
    EXPECT_EQ(r.amount_spin->maximum(), 999999999.0);
    EXPECT_EQ(r.remove_btn->objectName(), "dangerButton");
    // The expected style is built from the active theme's colour, so the check holds whichever
    // theme is set.
    const std::string colour = active_theme_colour(*window, "text_dark", "#111111");
    EXPECT_EQ(r.type_combo->styleSheet().toStdString(),
              "QComboBox { color: " + colour + "; }QComboBox QAbstractItemView { color: " + colour + "; }");
    EXPECT_EQ(r.amount_spin->styleSheet().toStdString(), "QDoubleSpinBox { color: " + colour + "; }");

    // The row still has two decimals here, so the spin box stores 12.35 at once. Going to three
    // decimals for gold and back does not bring the lost digits back.
    r.amount_spin->setValue(12.3456);
    set_type(r, "gold");
    EXPECT_EQ(items(r.detail_combo), (std::vector<std::string>{"24 Ayar (995)", "22 Ayar (916)", "21 Ayar (875)",
                                                               "18 Ayar (750)", "14 Ayar (585)", "8 Ayar (333)",
                                                               "Has 999", "Has 995"}));
    EXPECT_EQ(r.detail_combo->currentText(), "24 Ayar (995)");
    // The text is for reading, the data is the short code. Choosing by data does not depend on the
    // order of the list.
    EXPECT_EQ(r.detail_combo->itemData(1).toString(), "22");
    EXPECT_EQ(r.amount_spin->suffix(), " Gr");
    EXPECT_EQ(r.amount_spin->decimals(), 3);
    set_type(r, "silver");
    EXPECT_EQ(items(r.detail_combo), (std::vector<std::string>{"Has 1000", "925", "900", "800"}));
    // Moves off the first entry before the switch back to money. A row that kept the index would
    // show the third currency instead of TRY.
    r.detail_combo->setCurrentIndex(2);
    set_type(r, "cash");
    EXPECT_EQ(r.detail_combo->currentText(), "TRY");
    EXPECT_EQ(r.amount_spin->decimals(), 2);
    EXPECT_DOUBLE_EQ(r.amount_spin->value(), 12.35);  // the amount stays, rounded to the decimals

    // A display currency outside the list: the first currency.
    settings->settings.set("display_currency", "XAU");
    // A new window is needed, as the row under test is the one the page opens with.
    open();
    EXPECT_EQ(rows()[0].detail_combo->currentIndex(), 0);
}

TEST_F(GuestZakatTest, TheLastRowStaysWithZeroAndOthersGo) {
    rows()[0].amount_spin->setValue(5);
    rows()[0].remove_btn->click();
    ASSERT_EQ(rows().size(), 1u);
    // Removing the only row empties it instead, so the page is not left without a row to type in.
    EXPECT_EQ(rows()[0].amount_spin->value(), 0.0);

    add_row();
    add_row();
    ASSERT_EQ(rows().size(), 3u);
    EXPECT_EQ(tools->guest_asset_rows_layout->count(), 3);
    // QPointer turns null when its widget is destroyed, which lets the test see the deletion
    // without touching freed memory.
    const QPointer<QWidget> second = rows()[1].widget, third = rows()[2].widget;
    rows()[1].remove_btn->click();
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(rows()[1].widget, third);
    EXPECT_EQ(tools->guest_asset_rows_layout->count(), 2);
    // A widget given to deleteLater() is destroyed only when the event loop handles the request.
    // No loop runs in the test, so the pending deletions are carried out here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
    // The survivors' buttons still act on their own rows.
    set_type(rows()[1], "gold");
    // This row was the third when it was made and is now the second. A handler that remembered its
    // first position would change the wrong row or none.
    EXPECT_EQ(rows()[1].amount_spin->suffix(), " Gr");
    EXPECT_EQ(rows()[0].amount_spin->suffix(), "");
}

TEST_F(GuestZakatTest, BelowTheNisabADebtShowsInRedAndNoPayment) {
    tools->guest_debt_spin->setValue(1000);
    calculate();
    // At least one request and not exactly one, so the check allows the rates to be fetched more
    // than once.
    EXPECT_GE(server.request_count(kRatesPath), 1);
    EXPECT_NE(html().find("<h2 align='center' style='color: gray;'>NiSAP ALTINDA (Gerekmez)</h2>"), std::string::npos);
    EXPECT_NE(html().find("<td style='color: red;'><b>Düşülen Borç:</b></td><td align='right' style='color: red;'>"
                          "-1,000 TRY</td>"),
              std::string::npos)
        << html();
    // With no assets the net is 0 - 1000 = -1000, far below the nisab of 85 x 2450 = 208,250.
    EXPECT_EQ(shown(), "NiSAP ALTINDA (Gerekmez)\nAltın Değeri:\n0 TRY\nGümüş Değeri:\n0 TRY\nNakit Varlık:\n0 TRY\n"
                       "Düşülen Borç:\n-1,000 TRY\n\nNET VARLIK:\n-1,000 TRY\nNisap Sınırı (85g):\n208,250 TRY\n");
    EXPECT_EQ(html().find("Gereken Miktar"), std::string::npos);
}

TEST_F(GuestZakatTest, AboveTheNisabTheAmountDueIsShown) {
    GuestAssetRow& gold = rows()[0];
    set_type(gold, "gold");
    // Chosen by its code, since the list shows this entry as "Has 999".
    gold.detail_combo->setCurrentIndex(gold.detail_combo->findData("999"));
    gold.amount_spin->setValue(100);
    // The last use of `gold` is above: adding a row can move the list in memory and leave the
    // reference dangling.
    add_row();
    rows()[1].detail_combo->setCurrentText("USD");
    rows()[1].amount_spin->setValue(1000);
    add_row();  // a row of 0 is left out
    // The purity comes from the calculator itself, so this test checks the sum and its display,
    // not the purity table.
    const double gold_value = 100 * zakat::ZakatCalculator::_get_purity_factor("999", "Altın") * 2450;
    // The feed gives 34.5 and 34.6 for the dollar, so 1000 dollars come to 34,500 or 34,600. A
    // rate of 1.0 would give only 1000, which the last check rules out.
    const double money = 1000 * window->currency_manager_->get_exchange_rate("USD", "TRY");
    calculate();
    const double net = gold_value + money;
    const auto text = [](double v) { return config::format_number(v) + " TRY"; };
    EXPECT_NE(html().find("<h2 align='center' style='color: #2E7D32;'>ZEKAT FARZDIR</h2>"), std::string::npos);
    EXPECT_NE(shown().find("Altın Değeri:\n" + text(gold_value)), std::string::npos) << shown();
    EXPECT_NE(shown().find("Nakit Varlık:\n" + text(money)), std::string::npos) << shown();
    EXPECT_NE(shown().find("NET VARLIK:\n" + text(net)), std::string::npos);
    // 2.5 percent is one fortieth, hence net / 40.
    EXPECT_NE(html().find("ödenmesi Gereken Miktar (%2.5):</span><br><span style='font-size: 24px; font-weight: bold; "
                          "color: #D32F2F;'>" +
                          text(net / 40) + "</span>"),
              std::string::npos)
        << html();
    EXPECT_GT(money, 30000);  // the feed's rate, not the 1.0 of an empty cache
}

}  // namespace
}  // namespace varnek::ui::test

namespace varnek::ui::test {
namespace {

// A picture of the customer page after a calculation; only with
// VARNEK_SCREENSHOT_DIR (under xvfb-run -a with QT_QPA_PLATFORM=xcb),
// filtered to Screenshots*.
class ScreenshotsGuestZakat : public GuestZakatTest {};

TEST_F(ScreenshotsGuestZakat, GuestZakatAfterACalculation) {
    const auto dir = varnek::test::screenshot_folder();
    if (!dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
    window->resize(1400, 850);
    window->tabs->setCurrentIndex(6);
    // The page is looked for by its object name, so its place among the tabs may change.
    for (int i = 0; i < tools->count(); ++i)
        if (tools->widget(i)->objectName() == "perm_zakat") {
            tools->setCurrentIndex(i);
            // If the page is not a tab widget the cast gives null and the choice of the inner tab
            // is left out.
            if (auto* inner = qobject_cast<QTabWidget*>(tools->widget(i))) inner->setCurrentIndex(1);
        }
    // Gold, dollars, silver and a debt are all filled in, so no line of the pictured result stays
    // at zero.
    set_type(rows()[0], "gold");
    rows()[0].detail_combo->setCurrentIndex(1);
    rows()[0].amount_spin->setValue(120.5);
    add_row();
    rows()[1].detail_combo->setCurrentText("USD");
    rows()[1].amount_spin->setValue(2500);
    add_row();
    set_type(rows()[2], "silver");
    rows()[2].detail_combo->setCurrentIndex(1);
    rows()[2].amount_spin->setValue(850);
    tools->guest_debt_spin->setValue(15000);
    calculate();
    ASSERT_TRUE(varnek::test::save_screenshot(*window, *dir, "guest_zakat.png"));
}

}  // namespace
}  // namespace varnek::ui::test
