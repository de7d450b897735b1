// What the statement shows of a line: the stock titles, the titles and
// one-line texts, the row cells, and the running balances.

#include <gtest/gtest.h>

#include "core/json.h"
#include "modules/crm/statement_texts.h"

namespace varnek::crm::test {
namespace {

using config::SafeLangDict;

// Checks what a statement line shows and what it adds to the balances. A line's description is
// either plain text or a JSON object, and that difference drives the tests: a JSON line can take
// its title from its mode, its text and cells from the main product, and its balance movements
// from its exchange items. Lines that cannot be read that way fall back to their own event type,
// text, currency and debt or credit. The helpers here build such lines, with transaction_amount 0
// until a test sets it, and the case tables give the expected strings in full.
Map line(const std::string& description, const Value& currency = Value(), double debt = 0, double credit = 0,
         const std::string& event_type = "Satış") {
    return Map{{"id", "L1"},           {"event_type", event_type}, {"description", description},
               {"currency", currency}, {"debt_original", debt},    {"credit_original", credit},
               {"transaction_amount", 0.0}, {"event_date", "05.03.2026 14:30"}};
}

// Turns a map into the JSON text that a line carries in its description, so the tested code has to
// parse it back.
std::string js(const Map& m) { return json::dump(m); }

TEST(StockTitles, LabelsComeFromTheLanguageTableElseTheDefaults) {
    const SafeLangDict empty;
    struct Case {
        const char* mode;
        const char* fallback;
        const char* title;
    };
    // With an empty language table the built-in titles show. A mode without a stock title, such as
    // "CashIn", returns the fallback, even an empty one. The bare "Ziynet" takes the fallback when
    // there is one and its purchase title otherwise.
    const Case cases[] = {
        {"ProductPaidOut", "", "Bedelli Altın Çıkışı"}, {"ZiynetPaidIn", "", "Bedelli Ziynet Girişi"},
        {"ScrapOut", "", "Hurda Satış"},                 {"ProductIn", "", "Altın Alış"},
        {"CashIn", "Nakit Giriş", "Nakit Giriş"},        {"CashIn", "", ""},
        {"Ziynet", "Eski", "Eski"},                      {"Ziynet", "", "Ziynet Alış"},
        {"ZiynetScrapOut", "", "Ziynet Satış"},          {"Product Sale (POS)", "", "Altın Satış"},
    };
    for (const Case& c : cases) EXPECT_EQ(stock_event_title_for_mode(empty, c.mode, c.fallback), c.title) << c.mode;

    // An empty translation counts as missing, so "ProductOut" keeps its default title. Two similar
    // scrap keys are set to prove which one is read: "ScrapPaidIn" uses scrap_bedelli_entry and
    // ignores scrap_paid_entry.
    const SafeLangDict lang(Map{{"ziynet_paid_exit", "Ziynet Bedelli Verildi"},
                                {"product_sale", ""},
                                {"scrap_bedelli_entry", "Hurda Bedel Girişi"},
                                {"scrap_paid_entry", "kullanılmaz"}});
    EXPECT_EQ(stock_event_title_for_mode(lang, "ZiynetPaidOut"), "Ziynet Bedelli Verildi");
    EXPECT_EQ(stock_event_title_for_mode(lang, "ProductOut"), "Altın Satış");
    EXPECT_EQ(stock_event_title_for_mode(lang, "ScrapPaidIn"), "Hurda Bedel Girişi");
    // "Gümüş" has no labels of its own here: it gets the product ones, both from the defaults and
    // from the product_purchase key.
    EXPECT_EQ(stock_label(empty, "Gümüş", "sale"), "Altın Satış");
    EXPECT_EQ(stock_label(SafeLangDict(Map{{"product_purchase", "Alım"}}), "Gümüş", "purchase"), "Alım");
}

TEST(LineTexts, TitlesAndOneLineTexts) {
    // One consideration with a money item and a weighed item, used under two modes. Its main_desc
    // must not reach the text, since the product and the items are enough to describe the line.
    const Map items_two{
        {"main_desc", "özet"},
        {"exchange_items", List{Map{{"type", "TRY"}, {"amount", 5000}},
                                Map{{"type", "Bilezik"}, {"amount", 4.2}, {"gram", 4.2}, {"karat", "22"}}}},
        {"mode", "ProductPaidOut"},
        {"main_product", "22"},
        {"main_qty", 2},
        {"main_total_gram", 10.5}};
    // Just the mode changes, so any difference in the text comes from it. The consideration exit
    // prints "2 Adet" and "22 Ayar"; the exchange prints "2.000" and a bare "22" and adds the net
    // gram, here the 4.2 of the one item that has a weight.
    Map exchange = items_two;
    exchange.set("mode", "ExchangePayable");
    struct Case {
        const char* name;
        Map line;
        std::string title;
        std::string text;
    };
    // The names mark the fallbacks. A total gram of 0 is replaced by the sum of the details, 1.75
    // + 1.75 = 3.50, whether they come as JSON text or as one map; a bare number gives no weight.
    // A missing product is replaced by the currency, then by main_desc, and at last by the raw
    // description. Items without a type, with amount 0 or that are not maps drop out of the
    // consideration. A quantity within rounding noise of a whole number prints whole, while 2.5
    // prints as 2.500.
    const std::vector<Case> cases = {
        {"plain", line("  Nakit tahsilat "), "Satış", "  Nakit tahsilat "},
        {"empty", line(""), "Satış", ""},
        {"broken JSON", line(" {bozuk"), "Satış", " {bozuk"},
        {"consideration exit", line(js(items_two)), "Bedelli Altın Çıkışı",
         "2 Adet (10.50 gr) 22 Ayar | Bedel: 5,000.000 TRY + 4.200 Bilezik (4.20 gr, 22)"},
        {"exchange", line(js(exchange), Value(), 0, 0, " ÇEVİRİ İŞLEMİ (BORÇ) "), "ÇEVİRİ İŞLEMİ (BORÇ)",
         "2.000 (10.50 gr) 22 | Bedel: 5,000.000 TRY + 4.200 Bilezik (4.20 gr, 22) | Net Gram: 4.200 gr"},
        {"scrap in", line(js(Map{{"mode", "ScrapIn"}, {"main_product", "Hurda"}, {"main_qty", 12.5}})),
         "Hurda Alış", "12.500 gr Hurda"},
        {"ziynet details text",
         line(js(Map{{"mode", "ZiynetIn"},
                     {"main_product", "Çeyrek"},
                     {"main_qty", 3},
                     {"main_total_gram", 0},
                     {"details_json", R"([{"gram": 1.75}, {"gram": 1.75}])"}})),
         "Ziynet Alış", "3 Adet (3.50 gr) Çeyrek"},
        {"details as one map",
         line(js(Map{{"mode", "ZiynetIn"}, {"main_qty", 1}, {"details_json", Map{{"gram", 2}}}}), "Çeyrek"),
         "Ziynet Alış", "1 Adet (2 gr) Çeyrek"},
        {"details a number", line(js(Map{{"mode", "ZiynetIn"}, {"main_qty", 1}, {"details_json", 5}}), "Çeyrek"),
         "Ziynet Alış", "1 Adet Çeyrek"},
        {"transfer takes the currency", line(js(Map{{"main_desc", "VİRMAN ÇIKIŞ -> B"}, {"mode", "VirmanPayable"}}), "TRY"),
         "Satış", "TRY"},
        {"transfer without currency",
         line(js(Map{{"main_desc", "VİRMAN ÇIKIŞ -> B"}, {"mode", "VirmanPayable"}})), "Satış", "VİRMAN ÇIKIŞ -> B"},
        {"nothing usable", line(R"({"mode": "CashIn"})"), "Satış", R"({"mode": "CashIn"})"},
        {"items left out",
         line(js(Map{{"mode", "CashPaidIn"},
                     {"exchange_items", List{Map{{"type", ""}, {"amount", 5}}, Map{{"type", "USD"}, {"amount", 0}},
                                             Value("kırık"), Map{{"type", "USD"}, {"amount", 150.5}}}}}),
              "TRY"),
         "Satış", "TRY | Bedel: 150.500 USD"},
        {"nearly whole quantity",
         line(js(Map{{"mode", "ProductOut"}, {"main_product", "Bilezik"}, {"main_qty", 2.0000000001}})),
         "Altın Satış", "2 Adet Bilezik"},
        {"fractional pieces",
         line(js(Map{{"mode", "ZiynetOut"}, {"main_product", "Yarım"}, {"main_qty", 2.5}})), "Ziynet Satış",
         "2.500 Adet Yarım"},
    };
    const SafeLangDict lang;
    // Title and text are asked of the same line because they fall back separately: the transfer
    // keeps its event type as title while its text becomes the currency.
    for (const Case& c : cases) {
        EXPECT_EQ(display_event_type(lang, c.line), c.title) << c.name;
        EXPECT_EQ(build_bedelli_desc(c.line), c.text) << c.name;
    }
}

TEST(LineTexts, RowCellsFollowTheLineKind) {
    const SafeLangDict lang;
    // transaction_amount is 0 in this line, so the amount cell has to come from the credit of 250.
    Map plain = line("", "TRY", 0, 250);
    StatementRow row = statement_row(lang, plain);
    EXPECT_EQ(row.amount, "250");
    EXPECT_EQ(row.kind, "TRY");
    EXPECT_EQ(row.date, "05.03.2026 14:30");
    EXPECT_FALSE(row.is_json);

    Map gold = line("", "Bilezik");
    // The number format follows the currency: a product quantity shows three decimals, while the
    // 250 TRY above shows none.
    gold.set("transaction_amount", 2.5);
    EXPECT_EQ(statement_row(lang, gold).amount, "2.500");

    // For a stock line paid with money the row shows the goods, not the payment: kind is the
    // product and amount the 3 pieces, although the line also carries 9000 TRY.
    Map paid = line(js(Map{{"mode", "ZiynetPaidOut"}, {"main_product", "Çeyrek"}, {"main_qty", 3}}), "TRY", 9000);
    paid.set("transaction_amount", 9000.0);
    row = statement_row(lang, paid);
    EXPECT_EQ(row.kind, "Çeyrek");
    EXPECT_EQ(row.amount, "3.000");
    EXPECT_TRUE(row.is_json);
    // With a piece count of 0 the amount falls back to the total gram, 7.2.
    paid.set("description", js(Map{{"mode", "ZiynetPaidOut"}, {"main_product", "Çeyrek"}, {"main_qty", 0},
                                    {"main_total_gram", 7.2}}));
    EXPECT_EQ(statement_row(lang, paid).amount, "7.200");

    // A JSON line without a main product keeps the currency and amount of the line itself, yet is
    // still marked as JSON.
    Map cash_paid = line(R"({"mode": "CashPaidIn", "exchange_items": []})", "USD", 0, 40);
    cash_paid.set("transaction_amount", 40.0);
    row = statement_row(lang, cash_paid);
    EXPECT_EQ(row.kind, "USD");
    EXPECT_EQ(row.amount, "40");
    EXPECT_TRUE(row.is_json);

    Map iso = line("", "TRY", 10);
    // An ISO date is rewritten as day.month.year and loses its time; the stored form in the first
    // row passes through unchanged, time included.
    iso.set("event_date", "2026-03-05T14:30:00");
    EXPECT_EQ(statement_row(lang, iso).date, "05.03.2026");
}

// The lines are added in the order given, and both sides are then compared as whole texts. A side
// with nothing on it reads "0.00"; several assets stand one to a line.
struct BalanceCase {
    const char* name;
    std::vector<Map> lines;
    std::string debtor;
    std::string creditor;
};

// Gram and karat are set just when given, so an item without them really lacks the keys instead of
// holding nulls. The balance keys depend on that difference.
Map item(const std::string& type, const Value& amount, const Value& gram = Value(), const Value& karat = Value()) {
    Map m{{"type", type}, {"amount", amount}};
    if (!gram.is_null()) m.set("gram", gram);
    if (!karat.is_null()) m.set("karat", karat);
    return m;
}

// The line's own debt and credit can be set beside the items, to show which of the two the balance
// uses.
Map json_line(const std::string& mode, const List& items, const Value& currency = Value(), double debt = 0,
              double credit = 0) {
    return line(js(Map{{"mode", mode}, {"exchange_items", items}}), currency, debt, credit);
}

TEST(Balances, TheBalanceRuleOverEveryFamily) {
    // In an exchange the first item goes to one side and the rest to the other. Sides follow the
    // stored position, so a skipped first item of 0 TRY does not make USD the first. A paid entry
    // puts its items on the creditor side, a paid exit on the debtor side. A stock line with an
    // empty item list moves nothing, even with a debt of 5000; counter sales, transfers and
    // unreadable lines use their own net, such as 500 - 200 = 300. Goods add up just when type,
    // gram and karat all match.
    const std::vector<BalanceCase> cases = {
        {"no lines", {}, "0.00", "0.00"},
        {"plain lines", {line("", "TRY", 1500), line("", "USD", 0, 20), line("", "Karma", 99), line("", "", 5)},
         "1,500 TRY", "20 USD"},
        {"tiny nets hidden", {line("", "TRY", 0.0005), line("", "USD", 0, 0.001)}, "0.00", "0.00"},
        {"exchange payable", {json_line("ExchangePayable", {item("TRY", 100), item("USD", 10)})}, "10 USD",
         "100 TRY"},
        {"exchange receivable", {json_line("ExchangeReceivable", {item("TRY", 100), item("USD", 10)})}, "100 TRY",
         "10 USD"},
        {"first item skipped keeps positions",
         {json_line("ExchangePayable", {item("TRY", 0), item("USD", 10), item("EUR", 5)})}, "10 USD\n5 EUR",
         "0.00"},
        {"consideration entry", {json_line("ZiynetPaidIn", {item("TRY", 500), item("Çeyrek", 2, 3.5, "22")})},
         "0.00", "500 TRY\n2 Çeyrek (3.50 gr 22)"},
        {"sale without items moves nothing", {json_line("ProductOut", {}, "TRY", 5000)}, "0.00", "0.00"},
        {"counter sale counts plainly",
         {line(js(Map{{"mode", "Product Sale (POS)"}, {"exchange_items", List{item("USD", 9)}}}), "TRY", 500, 200)},
         "300 TRY", "0.00"},
        {"transfer counts by its asset",
         {line(js(Map{{"main_desc", "VİRMAN ÇIKIŞ -> B"}, {"mode", "VirmanPayable"}, {"asset_type", "Bilezik"}}),
               "Bilezik", 0, 2),
          line("VİRMAN GİRİŞ <- B", "TRY", 300)},
         "300 TRY", "2 Bilezik"},
        {"gold keys", {json_line("ProductPaidOut", {item("Bilezik", 1, 10, "22"), item("Bilezik", 1, 10.5),
                                                    item("Bilezik", 1), item("Bilezik", 1, 10, "22")})},
         "2 Bilezik (10 gr 22)\n1 Bilezik (10.50 gr)\n1 Bilezik", "0.00"},
        {"broken JSON counts plainly", {line("{bozuk", "EUR", 12)}, "12 EUR", "0.00"},
        {"items not a list count plainly", {line(R"({"mode": "ProductOut", "exchange_items": {"a": 1}})", "EUR", 3)},
         "3 EUR", "0.00"},
        {"order of first touch",
         {line("", "USD", 1), json_line("ScrapPaidOut", {item("TRY", 50), item("USD", 1)}), line("", "EUR", 0, 4)},
         "2 USD\n50 TRY", "4 EUR"},
    };
    for (const BalanceCase& c : cases) {
        // A fresh object for each case, as add_line accumulates nets and the order in which assets
        // were first touched.
        StatementBalances balances;
        for (const Map& l : c.lines) balances.add_line(l);
        EXPECT_EQ(balances.debtor_text(), c.debtor) << c.name;
        EXPECT_EQ(balances.creditor_text(), c.creditor) << c.name;
    }
}

}  // namespace
}  // namespace varnek::crm::test
