// Exchange rates: value readers, conversions through TRY, the 15-minute
// cache, the cache file and the HTTPS feed (a local server with a test
// certificate authority; a refused loopback port stands for "offline").

#include <gtest/gtest.h>

#include <filesystem>
#include <atomic>
#include <mutex>
#include <thread>

#include "core/config/app_config.h"
#include "core/json.h"
#include "core/logging.h"
#include "modules/cash/currency_manager.h"
#include "support/https_test_server.h"
#include "support/test_env.h"
#include "support/test_server.h"

namespace varnek::cash {
namespace {

using test::HttpsTestServer;

// The mirror is asked first and the public feed second. Their paths differ, so one test server can
// play both and tell the requests apart.
constexpr const char* kMirrorPath = "/kurlar/kurlar.json";
constexpr const char* kPublicPath = "/today.json";

// Collects the log records sent while it lives. The sink keeps this object's address, so the
// object must stay where it was made. `records` is declared before `id` so that the vector exists
// by the time the sink is added, and the destructor removes the sink before the vector goes.
struct LogCapture {
    std::vector<LogRecord> records;
    int id;
    LogCapture() : id(logging::add_sink([this](const LogRecord& r) { records.push_back(r); })) {}
    ~LogCapture() { logging::remove_sink(id); }
    bool has(LogLevel level, const std::string& start) const {
        // Compares only the beginning of a message, since the error messages end in a cause whose
        // wording varies.
        for (const auto& r : records)
            if (r.level == level && r.message.rfind(start, 0) == 0) return true;
        return false;
    }
};

class CurrencyManagerTest : public ::testing::Test {
protected:
    // Settings and cache file live outside the fixture and would carry over from one test to the
    // next. So both are reset here: no cache file, and both sources pointing at this test's
    // server.
    void SetUp() override {
        server.start();
        std::filesystem::remove(cache_path());
        point_sources_at(server.host_port(), server.host_port());
    }

    static std::string cache_path() {
        return (std::filesystem::path(config::get_app_data_directory()) / "rates_cache.json").string();
    }
    static void point_sources_at(const std::string& mirror, const std::string& public_feed) {
        config::set_global_setting("rates_host", Value(mirror));
        config::set_global_setting(PUBLIC_RATES_HOST_SETTING, Value(public_feed));
    }
    // Nothing listens on a port that was just found free, so a connection is turned down at once
    // and the test need not wait for a timeout.
    static std::string refused() { return "127.0.0.1:" + std::to_string(test::free_loopback_port()); }
    void go_offline() { point_sources_at(refused(), refused()); }

    // Adds the test authority to the client. Without it the server's certificate is not accepted
    // and every fetch fails, as ServerCertificatesAreVerified shows.
    std::shared_ptr<RateFeedClient> trusting_client() {
        auto client = std::make_shared<RateFeedClient>();
        client->add_ca_certificates(HttpsTestServer::ca_certificates());
        return client;
    }
    std::unique_ptr<CurrencyManager> make_manager() { return std::make_unique<CurrencyManager>(trusting_client()); }

    // A manager whose cache holds `doc` (loaded from the file) and whose
    // sources are unreachable, so every fetch fails and the cache stays.
    std::unique_ptr<CurrencyManager> offline_with(const std::string& doc) {
        // The file must be written before the manager is made, because the manager reads it while
        // it is being constructed.
        test::write_file(cache_path(), doc);
        go_offline();
        return make_manager();
    }

    HttpsTestServer server;
};

TEST(RateValues, ParseRateReadsLooseNumberTexts) {
    struct Case {
        Value in;
        double want;
    };
    // With both marks the later one is the decimal mark; a single comma or point is always one, so
    // "1.234" is not a thousand. Signs such as % and letters such as TL are skipped, but "1.2.3"
    // and "5-3" give 0 and not a part of the number. The literal holding the Unicode minus is
    // split because the 2 after \x92 would otherwise be read as one more hex digit.
    const std::vector<Case> cases = {
        {Value(), 0.0},
        {Value(5), 5.0},
        {Value(2.25), 2.25},
        {Value(true), 1.0},
        {Value(""), 0.0},
        {Value("1.234,56"), 1234.56},
        {Value("1,234.56"), 1234.56},
        {Value("34,5"), 34.5},
        {Value("1,234"), 1.234},
        {Value("1.234"), 1.234},
        {Value("%1,5"), 1.5},
        {Value("\xE2\x88\x92" "2,5"), -2.5},
        {Value("  12 345,6  "), 12345.6},
        {Value("-"), 0.0},
        {Value("abc"), 0.0},
        {Value("1.2.3"), 0.0},
        {Value("5-3"), 0.0},
        {Value("TL 34,60"), 34.6},
        {Value("."), 0.0},
        {Value("-."), 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(CurrencyManager::_parse_rate(c.in), c.want) << "input: " << c.in.to_text();
}

TEST(RateValues, NormalizeRateKeyFoldsTurkishAndPunctuation) {
    // Case, Turkish letters, accents, blanks, underscores and hyphens all fold away, so one key
    // covers the many spellings a feed may use: "Alış_Fiyatı" becomes "alisfiyati". A number is
    // folded through its text, and null gives an empty key.
    const std::vector<std::pair<Value, std::string>> cases = {
        {Value("Alış"), "alis"},
        {Value("ALIŞ"), "alis"},
        {Value("Satış"), "satis"},
        {Value("  Buying Price  "), "buyingprice"},
        {Value("Alış_Fiyatı"), "alisfiyati"},
        {Value("İşlem-Günü"), "islemgunu"},
        {Value("café"), "cafe"},
        {Value(), ""},
        {Value(""), ""},
        {Value(12), "12"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(CurrencyManager::_normalize_rate_key(in), want) << in.to_text();
}

TEST(RateValues, ExtractBuySellFindsLooselyNamedMembers) {
    struct Case {
        std::string item;
        double buy, sell;
    };
    // Buy and sell are looked for separately. In {"AlisFiyat": 4, "alis": 5, "satis_x": 6} the buy
    // price is 5, because an exact key beats a prefix that stands earlier, while the sell price
    // has no exact key and comes from the prefix. A price that is not found is 0, and so are both
    // when the item is no object.
    const std::vector<Case> cases = {
        {R"({"Alış": "34,50", "Satış": "34,60"})", 34.5, 34.6},
        {R"({"buying": 1, "selling": 2})", 1.0, 2.0},
        {R"({"Bid": 1, "Buy": 2, "Ask": 3})", 1.0, 3.0},       // first exact match wins
        {R"({"alis_fiyati": "3"})", 3.0, 0.0},                  // prefix pass only
        {R"({"AlisFiyat": 4, "alis": 5, "satis_x": 6})", 5.0, 6.0},  // exact before prefix
        {R"("34,50")", 0.0, 0.0},
        {R"([1, 2])", 0.0, 0.0},
        {R"({})", 0.0, 0.0},
    };
    for (const auto& c : cases) {
        auto [buy, sell] = CurrencyManager::_extract_buy_sell(json::parse(c.item));
        EXPECT_DOUBLE_EQ(buy, c.buy) << c.item;
        EXPECT_DOUBLE_EQ(sell, c.sell) << c.item;
    }
}

TEST(RateValues, FormatCurrencyAndOneToOneConversions) {
    // This test does not use the fixture, so it writes the file itself: the manager would
    // otherwise load whatever an earlier test left there.
    test::write_file((std::filesystem::path(config::get_app_data_directory()) / "rates_cache.json").string(), "{}");
    CurrencyManager cm;
    struct Case {
        Value amount;
        std::string code;
        bool symbol;
        std::string want;
    };
    // Whole amounts are written without decimals, others with two. An empty code stands for EUR,
    // an unreadable amount counts as 0, and `symbol` false leaves the code out.
    const std::vector<Case> cases = {
        {Value(1234.5), "USD", true, "1,234.50 USD"},
        {Value(1000), "TRY", true, "1,000 TRY"},
        {Value(5), "", true, "5 EUR"},
        {Value(5), "TRY", false, "5"},
        {Value("abc"), "TRY", true, "0 TRY"},
        {Value(-20.5), "USD", true, "-20.50 USD"},
    };
    for (const auto& c : cases) EXPECT_EQ(cm.format_currency(c.amount, c.code, c.symbol), c.want);
    // Both conversions give the amount back unchanged, although the currencies named are not TRY.
    EXPECT_DOUBLE_EQ(cm._convert_to_base_currency(12.5, "USD"), 12.5);
    EXPECT_DOUBLE_EQ(cm._convert_to_display_currency(12.5, "EUR"), 12.5);
}

TEST_F(CurrencyManagerTest, ExchangeRatesGoThroughTry) {
    struct Case {
        std::string doc, from, to;
        double want;
    };
    const std::string usd_eur = R"({"USD": {"Alış": "34,50", "Satış": "34,60"}, "EUR": {"Alış": "37,00", "Satış": "37,20"}})";
    // Going to TRY uses the buy price and coming from TRY divides by the sell price, so EUR to USD
    // is 37.00 / 34.60. A buy price of 0 is replaced by the sell price. If neither can be read the
    // rate is 0, also where it would have been a divisor. A code the document lacks gives 1, and
    // codes are matched with their case, so "usd" is not found.
    const std::vector<Case> cases = {
        {usd_eur, "USD", "TRY", 34.5},
        {usd_eur, "TRY", "USD", 1.0 / 34.6},
        {usd_eur, "EUR", "USD", 37.0 / 34.6},
        {R"({"USD": {"Alış": "0", "Satış": "34,60"}})", "USD", "TRY", 34.6},
        {R"({"USD": {"Alış": "x", "Satış": "y"}})", "TRY", "USD", 0.0},
        {R"({"USD": {"Alış": "x", "Satış": "y"}})", "USD", "TRY", 0.0},
        {usd_eur, "XYZ", "TRY", 1.0},
        {usd_eur, "usd", "TRY", 1.0},
        {usd_eur, "TRY", "GBP", 1.0},
        {R"({"USD": {}, "EUR": {"buy": 2}})", "EUR", "USD", 1.0},  // empty member: no rate
        {R"({"USD": "34,5"})", "USD", "TRY", 0.0},                // not an object: prices 0
    };
    for (const auto& c : cases) {
        // A new manager for each case, since the document is read in at construction.
        auto cm = offline_with(c.doc);
        EXPECT_DOUBLE_EQ(cm->get_exchange_rate(c.from, c.to), c.want) << c.doc << " " << c.from << "->" << c.to;
    }
}

// Equal codes are answered with 1 before any source is asked, which also covers TRY, a currency
// the feed documents here never list.
TEST_F(CurrencyManagerTest, SameCurrencyNeedsNoRequestEvenWithEmptyCache) {
    auto cm = make_manager();
    EXPECT_DOUBLE_EQ(cm->get_exchange_rate("USD", "USD"), 1.0);
    EXPECT_DOUBLE_EQ(cm->get_exchange_rate("TRY", "TRY"), 1.0);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CurrencyManagerTest, OfflineWithEmptyCacheGivesOneAfterTryingBothSources) {
    go_offline();
    auto cm = make_manager();
    // The refused ports are picked while the test runs, so the addresses expected in the log have
    // to come from the manager.
    const auto [mirror, public_feed] = cm->source_urls();
    LogCapture log;
    // With no document at all the rate falls back to 1, not to 0 and not to an exception.
    EXPECT_DOUBLE_EQ(cm->get_exchange_rate("USD", "TRY"), 1.0);
    EXPECT_TRUE(log.has(LogLevel::Error, "Kur kaynagi hatasi (" + mirror + "): "));
    EXPECT_TRUE(log.has(LogLevel::Error, "Kur kaynagi hatasi (" + public_feed + "): "));
    // A failed fetch must not leave a file behind that the next start would load as rates.
    EXPECT_FALSE(std::filesystem::exists(cache_path()));
}

TEST_F(CurrencyManagerTest, MirrorErrorFallsBackToPublicFeedWhoseAnswerIsCachedAndWritten) {
    server.set_route(kMirrorPath, 404, "not here", "text/plain");
    server.set_route(kPublicPath, 200, R"({"USD": {"Alış": "34,50", "Satış": "34,60"}, "gram-altin": {"buy": 2450}})");
    auto cm = make_manager();
    LogCapture log;
    ASSERT_TRUE(cm->_fetch_all_rates());
    EXPECT_TRUE(log.has(LogLevel::Error, "Kur kaynagi hatasi (" + server.base_url() + kMirrorPath + "): "));
    EXPECT_TRUE(log.has(LogLevel::Info, "Kurlar kaynaktan güncellendi: " + server.base_url() + kPublicPath));
    // The document is kept as it came, in the order of the feed and with entries that are no
    // currency codes, such as gram-altin.
    EXPECT_EQ(cm->rates_cache()->keys(), (std::vector<std::string>{"USD", "gram-altin"}));
    ASSERT_TRUE(cm->last_fetch_time.has_value());

    // The file holds the answer itself, indented by four, Turkish letters kept.
    const std::string file = test::read_file(cache_path());
    EXPECT_NE(file.find("\n    \"USD\": {\n        \"Alış\": \"34,50\""), std::string::npos) << file;
    EXPECT_EQ(file.find("\\u"), std::string::npos);
    // What is on disk parses back to exactly what is in memory, so a later start begins with the
    // same rates.
    EXPECT_EQ(json::parse(file), Value(*cm->rates_cache()));
}

TEST_F(CurrencyManagerTest, EmptyOrNonObjectAnswerWarnsAndAsksTheNextSource) {
    // All five bodies are valid JSON, which is why they bring a warning; a body that cannot be
    // parsed brings an error, as in the next test.
    for (const std::string body : {"{}", "[]", "\"text\"", "null", "7"}) {
        server.clear_requests();
        server.set_route(kMirrorPath, 200, body);
        server.set_route(kPublicPath, 200, R"({"EUR": {"buy": 37}})");
        // Made anew in each round: a manager that has just fetched would count its answer as fresh
        // and not ask the sources again.
        auto cm = make_manager();
        LogCapture log;
        ASSERT_TRUE(cm->_fetch_all_rates()) << body;
        EXPECT_TRUE(log.has(LogLevel::Warning, "Kur kaynagi bos yanit döndürdü: " + server.base_url() + kMirrorPath))
            << body;
        EXPECT_EQ(server.request_count(kPublicPath), 1) << body;
        EXPECT_TRUE(cm->rates_cache()->contains("EUR"));
    }
}

TEST_F(CurrencyManagerTest, InvalidJsonIsAnErrorAndBothFailingKeepsEverything) {
    server.set_route(kMirrorPath, 200, "{not json");
    server.set_route(kPublicPath, 503, "busy", "text/plain");
    // Gives the manager something to lose: the failed fetch must leave the file, the loaded
    // document and the unset fetch time as they were.
    test::write_file(cache_path(), R"({"USD": {"buy": 30}})");
    auto cm = make_manager();
    LogCapture log;
    EXPECT_FALSE(cm->_fetch_all_rates());
    EXPECT_TRUE(log.has(LogLevel::Error, "Kur kaynagi hatasi (" + server.base_url() + kMirrorPath + "): "));
    EXPECT_TRUE(log.has(LogLevel::Error, "Kur kaynagi hatasi (" + server.base_url() + kPublicPath + "): "));
    EXPECT_FALSE(cm->last_fetch_time.has_value());
    EXPECT_EQ(test::read_file(cache_path()), R"({"USD": {"buy": 30}})");
    // This call tries both sources again, since no fetch has succeeded yet, and then answers from
    // the loaded file.
    EXPECT_DOUBLE_EQ(cm->get_exchange_rate("USD", "TRY"), 30.0);
}

TEST_F(CurrencyManagerTest, AFreshAnswerIsReusedForFifteenMinutes) {
    server.set_route(kMirrorPath, 200, R"({"USD": {"buy": 34.5, "sell": 34.6}})");
    auto cm = make_manager();
    EXPECT_DOUBLE_EQ(cm->get_exchange_rate("USD", "TRY"), 34.5);
    EXPECT_DOUBLE_EQ(cm->get_exchange_rate("TRY", "USD"), 1.0 / 34.6);
    // Two conversions, one request: the second is served from the answer the first one fetched.
    EXPECT_EQ(server.requests().size(), 1u);

    // Moves the fetch back by 895 seconds. The remaining 5 seconds leave room for a slow run, so
    // the answer still counts as fresh.
    cm->last_fetch_time = cm->last_fetch_time->add_seconds(-(15 * 60 - 5));
    EXPECT_TRUE(cm->_fetch_all_rates());
    EXPECT_EQ(server.requests().size(), 1u);

    // Brings the age to the full 900 seconds. The limit itself no longer counts as fresh, so a
    // second request goes out.
    cm->last_fetch_time = cm->last_fetch_time->add_seconds(-5);  // exactly 15 minutes old
    EXPECT_TRUE(cm->_fetch_all_rates());
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(CurrencyManagerTest, RequestsCarryTheFeedHeaders) {
    server.set_route(kMirrorPath, 200, R"({"USD": {"buy": 1}})");
    auto cm = make_manager();
    ASSERT_TRUE(cm->_fetch_all_rates());
    ASSERT_EQ(server.requests().size(), 1u);
    const auto& req = server.requests().front();
    EXPECT_EQ(req.method, "GET");
    EXPECT_EQ(req.path, kMirrorPath);
    EXPECT_EQ(req.header("Accept"), "application/json");
    EXPECT_EQ(req.header("Connection"), "keep-alive");
    // Only the beginning is compared, so the rest of the agent text may change without failing the
    // test.
    EXPECT_EQ(req.header("User-Agent").rfind("Mozilla/5.0 (Windows NT 10.0; Win64; x64)", 0), 0u);
}

TEST_F(CurrencyManagerTest, LoadedCacheIsNotFreshButServesWhenTheFeedFails) {
    test::write_file(cache_path(), R"({"USD": {"Alış": "34,50", "Satış": "34,60"}})");
    server.set_route(kMirrorPath, 500, "down", "text/plain");
    server.set_route(kPublicPath, 500, "down", "text/plain");
    // Must exist before the manager does, because the message about the loaded file is logged
    // during construction.
    LogCapture log;
    auto cm = make_manager();
    EXPECT_TRUE(log.has(LogLevel::Info, "Kurlar disk önbelleğinden yüklendi."));
    EXPECT_FALSE(cm->last_fetch_time.has_value());
    EXPECT_DOUBLE_EQ(cm->get_exchange_rate("USD", "TRY"), 34.5);
    // Both sources were asked and failed before the loaded rates were used.
    EXPECT_EQ(server.requests().size(), 2u);  // the loaded file did not count as fresh
}

TEST_F(CurrencyManagerTest, UnreadableCacheFileIsLoggedAndLeavesTheCacheEmpty) {
    // Three different ways to be unusable: broken JSON, valid JSON that is no object, and a byte
    // that cannot occur in UTF-8.
    for (const std::string& content : {std::string("{broken"), std::string("[1, 2]"), std::string("{\"a\": \"\xff\"}")}) {
        test::write_file(cache_path(), content);
        LogCapture log;
        // Constructing the manager must not throw, however bad the file is. No rate is asked for,
        // so the log and the empty cache come from the loading alone.
        CurrencyManager cm(trusting_client());
        EXPECT_TRUE(log.has(LogLevel::Error, "Önbellek okuma hatası: ")) << content;
        EXPECT_TRUE(cm.rates_cache()->empty());
    }
}

TEST_F(CurrencyManagerTest, UnwritableCacheFileKeepsTheAnswerInMemory) {
    server.set_route(kMirrorPath, 200, R"({"USD": {"buy": 2}})");
    auto cm = make_manager();
    // The folders do not exist, so the file cannot be opened. The path is changed only after
    // construction, which leaves the loading at start out of this test.
    cm->cache_file = test::make_temp_dir("nofolder") + "/missing/sub/rates_cache.json";
    LogCapture log;
    // The fetch still counts as a success: the file is an extra for the next start, and the rates
    // in memory do not depend on it.
    EXPECT_TRUE(cm->_fetch_all_rates());
    EXPECT_TRUE(log.has(LogLevel::Error, "Önbellek yazma hatası: "));
    EXPECT_TRUE(cm->rates_cache()->contains("USD"));
}

TEST_F(CurrencyManagerTest, ServerCertificatesAreVerified) {
    server.set_route(kMirrorPath, 200, R"({"USD": {"buy": 2}})");
    server.set_route(kPublicPath, 200, R"({"USD": {"buy": 2}})");
    // Both routes hold a good answer and the server is reachable, so the missing test authority is
    // all that can make this fetch fail. Nothing from it may reach the cache.
    CurrencyManager untrusting(std::make_shared<RateFeedClient>());  // system authorities only
    LogCapture log;
    EXPECT_FALSE(untrusting._fetch_all_rates());
    EXPECT_TRUE(untrusting.rates_cache()->empty());
    EXPECT_TRUE(log.has(LogLevel::Error, "Kur kaynagi hatasi (" + server.base_url() + kMirrorPath + "): "));
}

TEST_F(CurrencyManagerTest, SnapshotsStayWholeWhenANewAnswerArrives) {
    test::write_file(cache_path(), R"({"USD": {"buy": 1}})");
    server.set_route(kMirrorPath, 200, R"({"EUR": {"buy": 2}, "GBP": {"buy": 3}})");
    auto cm = make_manager();
    // Holds on to the document that is current now. A fetch puts a new document in its place and
    // does not change the old one, so this snapshot still lists USD alone afterwards.
    CurrencyManager::Snapshot before = cm->rates_cache();
    ASSERT_TRUE(cm->_fetch_all_rates());
    EXPECT_EQ(before->keys(), std::vector<std::string>{"USD"});
    EXPECT_EQ(cm->rates_cache()->keys(), (std::vector<std::string>{"EUR", "GBP"}));
}

TEST_F(CurrencyManagerTest, AReaderOnAnotherThreadAlwaysHoldsOneWholeDocument) {
    // The two documents have no key in common, so a mixture of them, or one caught half filled,
    // gives a key list that matches neither.
    const std::string a = R"({"USD": {"buy": 1}, "EUR": {"buy": 2}})";
    const std::string b = R"({"GBP": {"buy": 3}, "gram-altin": {"buy": 4}, "gumus": {"buy": 5}})";
    test::write_file(cache_path(), a);
    auto cm = make_manager();
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, seen{0};
    std::thread reader([&] {
        while (!done.load()) {
            // One snapshot is taken per round and only that one is examined. Asking the manager
            // twice could give two different documents.
            const CurrencyManager::Snapshot snap = cm->rates_cache();
            const auto keys = snap->keys();
            if (keys != std::vector<std::string>{"USD", "EUR"} &&
                keys != std::vector<std::string>{"GBP", "gram-altin", "gumus"})
                ++torn;
            ++seen;
        }
    });
    // Starts with b, unlike the document loaded at construction, and then alternates, so each load
    // really replaces what the reader may be holding.
    for (int i = 0; i < 200; ++i) {
        test::write_file(cache_path(), i % 2 ? a : b);
        cm->_load_rates_from_disk();
    }
    while (seen.load() == 0) std::this_thread::yield();
    // Set only after the wait above, so the reader has checked at least one snapshot; without it
    // the loop could end before the thread had started, and the test would prove nothing.
    done = true;
    // The thread uses local variables of this test by reference, so it must have ended before they
    // go. It also makes the count read below final.
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

}  // namespace
}  // namespace varnek::cash
