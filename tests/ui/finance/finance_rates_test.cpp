// The live-rates panel of the currency-exchange page, fed by a local HTTPS
// feed with a test certificate authority.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>

#include "support/https_test_server.h"
#include "ui/finance/finance_fixture.h"
#include "ui/finance/rates_feed.h"
#include "ui/finance/rates_table.h"

namespace varnek::finance::test {
namespace {


// Shows a JSON price feed in the rates table and checks the resulting text. The server is started
// and its address stored in both host settings before a client that knows the test certificate
// authority goes into a new window. A test then sets the body of the feed route, calls
// _update_exchange_rates_display and reads the cells, headers, date label and status list. The
// route must be set before the refresh, because a second refresh within the cache time sends no
// request.
class RatesTest : public FinanceTest {
protected:
    void SetUp() override {
        FinanceTest::SetUp();
        server.start();
        config::set_global_setting("rates_host", Value(server.host_port()));
        config::set_global_setting(cash::PUBLIC_RATES_HOST_SETTING, Value(server.host_port()));
        auto client = std::make_shared<cash::RateFeedClient>();
        // The server's certificate is signed by the test authority, so a client without this
        // authority would fail certificate checking before it read a price.
        client->add_ca_certificates(varnek::test::HttpsTestServer::ca_certificates());
        make_window(client);
    }
    // Reads the label, buy and sell cells of one row. The row must exist and be filled:
    // QTableWidget::item returns null for an empty cell, and the result is dereferenced.
    std::vector<std::string> row(int r) {
        auto* t = app->table("rates_table");
        return {t->item(r, 0)->text().toStdString(), t->item(r, 1)->text().toStdString(),
                t->item(r, 2)->text().toStdString()};
    }
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        auto* t = app->table("rates_table");
        for (int r = 0; r < t->rowCount(); ++r) out.push_back(t->item(r, 0)->text().toStdString());
        return out;
    }
    std::string header(int col) {
        return app->table("rates_table")->horizontalHeaderItem(col)->text().toStdString();
    }
    varnek::test::HttpsTestServer server;
};

// Dashes become spaces and each word gets a capital, while a plain currency code is put in
// capitals whole: "usd" gives "USD", not "Usd". The key's plain i is kept, so the label reads
// "Altini" without Turkish letters.
TEST(RateLabels, InstrumentKeysBecomeTitleCaseLabels) {
    EXPECT_EQ(instrument_label("gram-altin"), "Gram Altin");
    EXPECT_EQ(instrument_label("22-ayar-bilezik"), "22 Ayar Bilezik");
    EXPECT_EQ(instrument_label("cumhuriyet-altini"), "Cumhuriyet Altini");
    EXPECT_EQ(instrument_label("usd"), "USD");
    EXPECT_EQ(instrument_label("GBP"), "GBP");
}

TEST_F(RatesTest, InTryEveryInstrumentShowsItsFeedPrices) {
    server.set_route(kMirror, 200, kFeed);
    fm->_update_exchange_rates_display();
    // This compares order as well as content; the row numbers used below and in the later tests
    // rest on this order.
    EXPECT_EQ(labels(), (std::vector<std::string>{"USD", "EUR", "GBP", "Gram Altin", "Ceyrek Altin", "Yarim Altin",
                                                  "Tam Altin", "Cumhuriyet Altini", "22 Ayar Bilezik"}));
    EXPECT_EQ(row(0), (std::vector<std::string>{"USD", "34.50", "34.60"}));
    // Thousands are split by a comma. A whole price loses its decimals, while a fraction is shown
    // with two digits, so 2450.5 becomes "2,450.50".
    EXPECT_EQ(row(3), (std::vector<std::string>{"Gram Altin", "2,450", "2,450.50"}));
    EXPECT_EQ(header(0), "Unit (TRY)");
    EXPECT_EQ(header(1), "Buy");
    EXPECT_EQ(header(2), "Sell");
    const std::string label = app->w<QLabel>("rates_last_updated_label")->text().toStdString();
    EXPECT_EQ(label.rfind("Last Update: ", 0), 0u);
    // The time shown differs from run to run, so only the prefix and the total length are
    // compared: 13 characters of prefix and 19 of date and time make 32.
    EXPECT_EQ(label.size(), std::string("Last Update: 19.12.2026 10:15:02").size());
    EXPECT_EQ(app->statuses, (std::vector<std::string>{"updating_rates", "rates_updated"}));
}

TEST_F(RatesTest, AnotherDisplayCurrencyDividesByItsBuyPriceAndHasNoRow) {
    struct Case {
        std::string currency;
        std::string feed;
        std::vector<std::string> eur_row;
        std::size_t rows;
    };
    const std::string no_gbp = R"({"USD": {"buy": 34.5, "sell": 34.6}, "EUR": {"buy": 37.0, "sell": 37.2}})";
    // USD leaves 8 of the nine instruments because the display currency gets no row of its own.
    // With a USD buy price of 34.5, a EUR buy price of 37.0 gives 37.0 / 34.5 = 1.07. The short
    // feed holds two currencies, neither of them GBP, hence 2 rows.
    const std::vector<Case> cases = {
        {"USD", kFeed, {"EUR", "1.07", "1.08"}, 8},
        {"GBP", no_gbp, {"EUR", "37", "37.20"}, 2},  // no GBP rate: TRY prices under the GBP header
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.currency);
        server.set_route(kMirror, 200, c.feed);
        // Each case gets a new client and window. On one window the second refresh would fall
        // within the cache time and show the first case's feed again.
        auto client = std::make_shared<cash::RateFeedClient>();
        client->add_ca_certificates(varnek::test::HttpsTestServer::ca_certificates());
        make_window(client);
        app->display_currency_ = c.currency;
        fm->_update_exchange_rates_display();
        EXPECT_EQ(app->table("rates_table")->rowCount(), int(c.rows));
        for (const auto& l : labels()) EXPECT_NE(l, c.currency);
        // Stays -1 when there is no EUR row, and the assertion below then stops the test before
        // row(-1) dereferences a null item.
        int eur = -1;
        for (int r = 0; r < app->table("rates_table")->rowCount(); ++r)
            if (row(r)[0] == "EUR") eur = r;
        ASSERT_GE(eur, 0);
        EXPECT_EQ(row(eur), c.eur_row);
        EXPECT_EQ(header(0), "Unit (" + c.currency + ")");
    }
}

TEST_F(RatesTest, MissingInstrumentsAreLeftOutAndEmptyOnesShowZero) {
    std::string without_tam = kFeed;
    // Cuts the whole entry with its trailing comma, so the rest is still valid JSON. The literal
    // must match the feed's spelling exactly, since its length decides how much is removed; if the
    // key were not found, replace would throw std::out_of_range.
    without_tam.replace(without_tam.find("\"tam-altin\""), std::string(R"("tam-altin": {"alis": 16000, "satis": 16400},)").size(), "");
    server.set_route(kMirror, 200, without_tam);
    fm->_update_exchange_rates_display();
    EXPECT_EQ(app->table("rates_table")->rowCount(), 8);

    std::string empty_tam = kFeed;
    // Here the key stays and only its object becomes {}. An instrument without a key loses its
    // row, while one without prices keeps it and shows zeros.
    empty_tam.replace(empty_tam.find("{\"alis\": 16000"), std::string(R"({"alis": 16000, "satis": 16400})").size(), "{}");
    server.set_route(kMirror, 200, empty_tam);
    // Forgets the last fetch, so the next refresh asks the server again. Otherwise it would fall
    // within the cache time and the table would stay at 8 rows.
    app->managers.currency.last_fetch_time.reset();
    fm->_update_exchange_rates_display();
    ASSERT_EQ(app->table("rates_table")->rowCount(), 9);
    EXPECT_EQ(row(6), (std::vector<std::string>{"Tam Altin", "0", "0"}));
}

TEST_F(RatesTest, TwoRefreshesWithinTheCacheTimeSendOneRequest) {
    server.set_route(kMirror, 200, kFeed);
    fm->_update_exchange_rates_display();
    // Emptied by hand, so that the later check proves the second refresh wrote the label again
    // although it sent no request.
    app->w<QLabel>("rates_last_updated_label")->setText("");
    fm->_update_exchange_rates_display();
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_FALSE(app->w<QLabel>("rates_last_updated_label")->text().isEmpty());
}

TEST_F(RatesTest, AFailedFetchLeavesTheTableAsItWasEvenWithCachedRates) {
    // The cache file is written before the new window is made. As the feed answers 500, the 34.5
    // read at the end can only come from this file, while the empty table shows that the panel
    // does not fall back on it.
    varnek::test::write_file(
        (std::filesystem::path(config::get_app_data_directory()) / "rates_cache.json").string(), kFeed);
    server.set_route(kMirror, 500, "down", "text/plain");
    auto client = std::make_shared<cash::RateFeedClient>();
    client->add_ca_certificates(varnek::test::HttpsTestServer::ca_certificates());
    make_window(client);
    fm->_update_exchange_rates_display();
    EXPECT_EQ(app->table("rates_table")->rowCount(), 0);
    EXPECT_EQ(header(1), "Buy");  // the builder's headers stay
    EXPECT_TRUE(app->w<QLabel>("rates_last_updated_label")->text().isEmpty());
    EXPECT_EQ(app->statuses.back(), "rates_update_failed");
    EXPECT_EQ(app->status_timeouts.back(), 5000);
    // The cached rates still serve conversions elsewhere.
    EXPECT_DOUBLE_EQ(app->managers.currency.get_exchange_rate("USD", "TRY"), 34.5);
}

}  // namespace
}  // namespace varnek::finance::test
