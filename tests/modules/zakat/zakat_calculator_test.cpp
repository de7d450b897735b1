// The zakat calculator over fixed books and rates: purity factors, metal
// prices, the shop report line by line, the nisab edge, the zakat year and
// the walk-in customer's calculation.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "core/errors.h"
#include "modules/zakat/zakat_calculator.h"

namespace varnek::zakat {
namespace {

// Rates: "buy"/"sell" items; conversions from a table of TRY values.
class FakeRates : public ZakatRateSource {
public:
    // Gold has both prices, and the tests expect the buy price of 2000. Silver has a buy price of
    // 0, so the sell price of 25 must be used.
    Value cache = Map{{"gram-altin", Map{{"buy", 2000.0}, {"sell", 2100.0}}},
                      {"gumus", Map{{"buy", 0.0}, {"sell", 25.0}}}};
    // Each entry is the value of one unit in TRY, so any pair can be derived: USD to EUR is 40 /
    // 50 = 0.8.
    std::map<std::string, double> try_value{{"TRY", 1.0}, {"USD", 40.0}, {"EUR", 50.0}};
    bool fail_conversion = false;
    bool fail_gold_item = false;
    int fetches = 0;

    // Counts the calls, so a test can check how often a report asks for fresh rates.
    bool _fetch_all_rates() override { ++fetches; return true; }
    Value rates_cache() override { return cache; }
    std::pair<double, double> _extract_buy_sell(const Value& item) override {
        // The gold item is recognised by its buy price of 2000, so the failure hits gold alone and
        // silver can still be read.
        if (fail_gold_item && item.is_map() && item.as_map().get("buy").to_number() == 2000.0)
            throw InvalidValueError("bad item");
        if (!item.is_map()) return {0.0, 0.0};
        return {item.as_map().get("buy").to_number().value_or(0.0),
                item.as_map().get("sell").to_number().value_or(0.0)};
    }
    double get_exchange_rate(const std::string& from, const std::string& to) override {
        // Checked before the same-currency shortcut, so with this switch on even TRY to TRY fails.
        if (fail_conversion) throw InvalidValueError("no rate");
        if (from == to) return 1.0;
        // A currency that is not in the table makes at() throw, so a test using another currency
        // has to add it first.
        return try_value.at(from) / try_value.at(to);
    }
};

// Holds the shop's records in memory, and each test fills in only what it needs. Lookups by id or
// name return nothing for an unknown key, while the lists for stock and debts come back empty.
class FakeBooks : public ZakatBooks {
public:
    std::string currency = "TRY";
    std::map<StockKind, Rows> stock;
    std::map<std::pair<StockKind, std::string>, Map> definitions;
    Rows cash, card;
    std::map<std::string, Map> balances;
    std::map<std::string, Rows> debts;

    std::string display_currency() override { return currency; }
    // Indexing the map creates an empty list for a kind that no test has filled, so missing stock
    // needs no special care.
    Rows stock_items(StockKind kind) override { return stock[kind]; }
    // Definitions are keyed by kind and name together, so a product's definition is not found for
    // scrap of the same name.
    std::optional<Map> find_definition(StockKind kind, const std::string& name) override {
        auto it = definitions.find({kind, name});
        if (it == definitions.end()) return std::nullopt;
        return it->second;
    }
    Rows cash_accounts() override { return cash; }
    Rows card_accounts() override { return card; }
    std::optional<Map> account_balance(const std::string& id) override {
        auto it = balances.find(id);
        if (it == balances.end()) return std::nullopt;
        return it->second;
    }
    Rows debts_by_type(const std::string& type) override { return debts[type]; }
};

// The weight defaults to 0, the case in which the calculator falls back to another source for the
// grams.
Map stock_row(const std::string& item_type, double quantity, double quantity_gr = 0.0) {
    return Map{{"item_type", item_type}, {"quantity", quantity}, {"quantity_gr", quantity_gr}};
}
Map definition(const std::string& category, const std::string& karat, double weight = 0.0) {
    return Map{{"category", category}, {"karat_purity", karat}, {"default_weight_gr", weight}};
}
// The amounts are in the base currency, TRY. The defaults describe an open cash debt, the kind
// that enters the report.
Map debt(const std::string& name, double total, double paid, bool is_paid = false, const char* type = "Cash") {
    return Map{{"is_paid", is_paid}, {"debt_type", type}, {"total_amount_base", total},
               {"paid_amount_base", paid}, {"person_full_name", name}};
}

class ZakatTest : public ::testing::Test {
protected:
    FakeRates rates;
    FakeBooks books;
    // Declared after the rates and books because it is initialised from them, and members are
    // initialised in order of declaration. Tests change both afterwards and the calculator sees
    // the changes.
    ZakatCalculator calc{books, rates};

    Map line(const Map& report, std::size_t i) { return report.get("details").as_list().at(i).as_map(); }
};

TEST(ZakatPurity, FactorsByKaratAndCategory) {
    struct Case {
        Value karat;
        const char* category;
        double factor;
    };
    // The size of the number decides how it is read: 0.75 is a fraction, 20 is karats and gives 20
    // / 24, and 583 is thousandths and gives 0.583. The usual karats have fixed factors, so 24
    // gives 0.995 and not 1. Gold without a usable number counts as 22 karat, 0.916.
    const Case cases[] = {
        {"22 Ayar", "Altın", 0.916}, {"14K", "Altın", 0.585}, {"Has", "Altın", 0.995},
        {"24", "Altın", 0.995},      {"583", "Altın", 0.583}, {"0.75", "Altın", 0.75},
        {"Hurda", "Altın", 0.916},   {" 18 ayar ", "", 0.75}, {"1000", "Altın", 1.0},
        {"1", "Altın", 1.0},         {Value(), "Altın", 0.916}, {Value(22), "Altın", 0.916},
        // A karat number not in the table is karats up to 24, thousandths above.
        {"20", "Altın", 20.0 / 24.0}, {"10 Ayar", "Altın", 10.0 / 24.0}, {"875", "Altın", 0.875},
        // Infinity and not-a-number are no numbers.
        {"inf", "Altın", 0.916},     {"nan", "Altın", 0.916}, {"1e999", "Altın", 0.916},
        // Silver: only 925, 900 and 800 lower the factor.
        {"925", "Gümüş", 0.925},     {"999", "Gümüş", 1.0},   {"800", "GÜMÜŞ Takı", 0.8},
        {"22", "gumus", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.karat.to_text() + " / " + c.category);
        EXPECT_DOUBLE_EQ(ZakatCalculator::_get_purity_factor(c.karat, c.category), c.factor);
    }
}

TEST_F(ZakatTest, BasePricesPerMetalGuardedSeparately) {
    Map p = calc._get_base_prices(rates.cache);
    EXPECT_EQ(p.get("gold").as_double(), 2000.0);
    EXPECT_EQ(p.get("silver").as_double(), 25.0);  // buy 0: the sell price
    // Missing or unreadable rates give a price of 0 for both metals instead of an exception, and
    // callers have to cope with that zero.
    EXPECT_EQ(calc._get_base_prices(Map{}), (Map{{"gold", 0.0}, {"silver", 0.0}}));
    EXPECT_EQ(calc._get_base_prices(Value("not a map")), (Map{{"gold", 0.0}, {"silver", 0.0}}));
    // An error while reading gold sets only the gold price to 0; the silver price, read
    // separately, must survive it.
    rates.fail_gold_item = true;
    p = calc._get_base_prices(rates.cache);
    EXPECT_EQ(p.get("gold").as_double(), 0.0);
    EXPECT_EQ(p.get("silver").as_double(), 25.0);
}

TEST_F(ZakatTest, EmptyShop) {
    Map r = calc.calculate_report();
    // The keys are compared in order, so the sequence of the report's fields is fixed as well.
    EXPECT_EQ(r.keys(), (std::vector<std::string>{"details", "total_gold_pure_gr", "total_silver_pure_gr",
                                                  "total_cash", "total_debts", "net_asset_value", "zakat_due",
                                                  "currency", "is_reached", "hawl_status"}));
    EXPECT_TRUE(r.get("details").as_list().empty());
    EXPECT_EQ(r.get("net_asset_value").as_double(), 0.0);
    EXPECT_FALSE(r.get("is_reached").as_bool());
    EXPECT_EQ(r.get("hawl_status").as_string(), "-");
    EXPECT_EQ(rates.fetches, 1);

    // Without any gold price the nisab is not reached, whatever the net.
    rates.cache = Map{};
    books.cash = {Map{{"id", "c1"}, {"name", "Kasa"}}};
    books.balances["c1"] = Map{{"TRY", 500.0}};
    r = calc.calculate_report();
    EXPECT_EQ(r.get("net_asset_value").as_double(), 500.0);
    EXPECT_FALSE(r.get("is_reached").as_bool());
    EXPECT_EQ(r.get("zakat_due").as_double(), 0.0);
}

TEST_F(ZakatTest, StockLinesByKind) {
    // Each product covers one rule: a given weight, no weight, no quantity, no definition, and
    // silver. "Boş" is dropped for its quantity of 0 although it has a weight of 50.
    books.stock[StockKind::Product] = {stock_row("Bilezik", 2, 10.0), stock_row("Yüzük", 5, 0.0),
                                       stock_row("Boş", 0, 50.0), stock_row("Tanımsız", 4),
                                       stock_row("Gümüş Kolye", 1, 100.0)};
    books.definitions[{StockKind::Product, "Bilezik"}] = definition("Altın", "22 Ayar");
    books.definitions[{StockKind::Product, "Yüzük"}] = definition("Altın", "14K");
    books.definitions[{StockKind::Product, "Gümüş Kolye"}] = definition("Gümüş", "925");
    // The first three coins have no definition, so their weight can only come from the name.
    // "Beşli" takes its 36 grams from the definition.
    books.stock[StockKind::Ziynet] = {stock_row("Çeyrek Altın", 3), stock_row("Tam Ata Lira", 1),
                                      stock_row("Gremse", 2), stock_row("Beşli", 1)};
    books.definitions[{StockKind::Ziynet, "Beşli"}] = definition("Ziynet", "22", 36.0);
    // The first scrap item has no definition and counts as gold of 0.916; the second is silver by
    // its definition.
    books.stock[StockKind::Scrap] = {stock_row("Hurda Karışık", 10), stock_row("Gümüş Hurda", 20)};
    books.definitions[{StockKind::Scrap, "Gümüş Hurda"}] = definition("gumus", "800");

    Map r = calc.calculate_report();
    // Four of the five products, four coins and two scrap items make ten lines, in that order.
    ASSERT_EQ(r.get("details").as_list().size(), 10u);

    // 10 g at a factor of 0.916 is 9.16 g pure, and at 2000 per gram that is 18320.
    EXPECT_EQ(line(r, 0), (Map{{"group", "Altın"}, {"name", "Bilezik"}, {"karat", "22 Ayar (916)"},
                               {"gross", 10.0}, {"pure", 9.16}, {"value", 9.16 * 2000.0}}));
    EXPECT_EQ(line(r, 1).get("gross").as_double(), 5.0);  // no weight: the quantity
    EXPECT_EQ(line(r, 1).get("karat").as_string(), "14K (585)");
    EXPECT_EQ(line(r, 2).get("name").as_string(), "Tanımsız");  // quantity 0 skipped
    // A product without a definition is treated as 22 karat gold.
    EXPECT_EQ(line(r, 2).get("karat").as_string(), "22 (916)");
    EXPECT_EQ(line(r, 3).get("group").as_string(), "Gümüş");
    // 100 g of 925 silver is 92.5 g pure, valued at the sell price of 25: 2312.5.
    EXPECT_DOUBLE_EQ(line(r, 3).get("value").as_double(), 92.5 * 25.0);

    // Coins are counted in pieces: 3 quarter coins of 1.75 g give 5.25 g gross, and at 22 karat
    // 4.809 g pure. The name shows the count and the karat column the weight of one piece.
    EXPECT_EQ(line(r, 4), (Map{{"group", "Ziynet"}, {"name", "Çeyrek Altın (3 Adet)"}, {"karat", "22 (x1.75g)"},
                               {"gross", 5.25}, {"pure", 5.25 * 0.916}, {"value", 5.25 * 0.916 * 2000.0}}));
    EXPECT_EQ(line(r, 5).get("karat").as_string(), "22 (x7.0g)");  // "tam" before "ata"
    // No weight is known for this name, so the coin stays in the list with a value of 0 instead of
    // being dropped.
    EXPECT_EQ(line(r, 6).get("karat").as_string(), "22 (x0g)");
    EXPECT_EQ(line(r, 6).get("value").as_double(), 0.0);
    EXPECT_EQ(line(r, 7).get("karat").as_string(), "22 (x36.0g)");

    // Scrap without a definition shows "Hurda" in the karat column but is still valued at 0.916.
    EXPECT_EQ(line(r, 8), (Map{{"group", "Hurda"}, {"name", "Hurda Karışık"}, {"karat", "Hurda"},
                               {"gross", 10.0}, {"pure", 9.16}, {"value", 9.16 * 2000.0}}));
    // 20 g of 800 silver is 16 g pure.
    EXPECT_DOUBLE_EQ(line(r, 9).get("pure").as_double(), 16.0);

    // The terms follow the order of the lines and add up to 69.106 g; the coin without a weight
    // adds nothing. With 108.5 g of silver the net value is 138212 + 2712.5 = 140924.5.
    const double gold = 9.16 + 5 * 0.585 + 4 * 0.916 + (5.25 + 7.0 + 36.0) * 0.916 + 9.16;
    EXPECT_DOUBLE_EQ(r.get("total_gold_pure_gr").as_double(), gold);
    EXPECT_DOUBLE_EQ(r.get("total_silver_pure_gr").as_double(), 92.5 + 16.0);
    EXPECT_DOUBLE_EQ(r.get("net_asset_value").as_double(), gold * 2000.0 + (92.5 + 16.0) * 25.0);
    EXPECT_FALSE(r.get("is_reached").as_bool());  // about 141000 below the nisab of 170000
    EXPECT_EQ(r.get("zakat_due").as_double(), 0.0);
}

TEST_F(ZakatTest, AccountsAndDebtsInTheDisplayCurrency) {
    books.currency = "USD";
    // "Yetim" has no balance record, so it must be passed over without a line or an error.
    books.cash = {Map{{"id", "c1"}, {"name", "Ana Kasa"}}, Map{{"id", "c2"}, {"name", "Yetim"}}};
    books.card = {Map{{"id", "k1"}, {"name", "POS"}}};
    // Only the 4000 TRY make a line: the tiny USD balance and the negative EUR balance are left
    // out of both the details and the total.
    books.balances["c1"] = Map{{"TRY", 4000.0}, {"USD", 0.01}, {"EUR", -30.0}};
    books.balances["k1"] = Map{{"EUR", 8.0}};
    // Settled debts and debts in goods are skipped. "Over" has been paid 300 of 100 and stays in
    // with -200 TRY, so it lowers the total.
    books.debts["Receivable"] = {debt("Ali", 1000, 200), debt("Paid", 500, 0, true),
                                 debt("Goods", 500, 0, false, "Product"), debt("Over", 100, 300)};
    books.debts["Payable"] = {debt("Toptancı", 2000, 400)};

    Map r = calc.calculate_report();
    ASSERT_EQ(r.get("details").as_list().size(), 5u);
    // gross keeps the amount in the account's own currency, while value is converted: 4000 TRY /
    // 40 = 100 USD.
    EXPECT_EQ(line(r, 0), (Map{{"group", "Nakit"}, {"name", "Ana Kasa"}, {"karat", "TRY"},
                               {"gross", 4000.0}, {"pure", 0.0}, {"value", 100.0}}));
    EXPECT_EQ(line(r, 1).get("value").as_double(), 10.0);  // 8 EUR
    // 1000 less the 200 already paid leaves 800 TRY, or 20 USD.
    EXPECT_EQ(line(r, 2), (Map{{"group", "Alacak"}, {"name", "Ali"}, {"karat", "-"},
                               {"gross", 0.0}, {"pure", 0.0}, {"value", 20.0}}));
    EXPECT_EQ(line(r, 3).get("value").as_double(), -5.0);  // overpaid
    // The remaining 1600 TRY are 40 USD. The line shows a payable as negative, but total_debts
    // below adds it up as a positive sum.
    EXPECT_EQ(line(r, 4), (Map{{"group", "Borç"}, {"name", "Toptancı"}, {"karat", "-"},
                               {"gross", 0.0}, {"pure", 0.0}, {"value", -40.0}}));
    // Receivables count towards total_cash along with the accounts, the overpaid one with its
    // minus sign: 125 in all.
    EXPECT_DOUBLE_EQ(r.get("total_cash").as_double(), 100.0 + 10.0 + 20.0 - 5.0);
    EXPECT_DOUBLE_EQ(r.get("total_debts").as_double(), 40.0);
    // 125 in cash and receivables less 40 of debts leaves 85 USD, far below the nisab of 85 × 50 =
    // 4250 USD.
    EXPECT_DOUBLE_EQ(r.get("net_asset_value").as_double(), 85.0);
    EXPECT_EQ(r.get("currency").as_string(), "USD");
    EXPECT_FALSE(r.get("is_reached").as_bool());  // nisab 85 g × 50 USD
}

TEST_F(ZakatTest, NetEqualToNisabIsReached) {
    books.cash = {Map{{"id", "c1"}, {"name", "Kasa"}}};
    // The balance is worth exactly 85 g of gold, 170000 TRY, so this pins the comparison as "at
    // least" and not "more than". The zakat due is one fortieth, 4250.
    books.balances["c1"] = Map{{"TRY", 85.0 * 2000.0}};
    Map r = calc.calculate_report();
    EXPECT_TRUE(r.get("is_reached").as_bool());
    EXPECT_EQ(r.get("zakat_due").as_double(), 85.0 * 2000.0 / 40.0);
}

TEST_F(ZakatTest, FailedMetalConversionKeepsTryPrices) {
    books.currency = "USD";
    books.stock[StockKind::Scrap] = {stock_row("Hurda", 1)};
    // Every conversion now fails, the one of the metal prices to USD included. The report must
    // still be made, valuing 0.916 g at the TRY price for 1832.
    rates.fail_conversion = true;
    Map r = calc.calculate_report();
    EXPECT_DOUBLE_EQ(line(r, 0).get("value").as_double(), 0.916 * 2000.0);
}

TEST_F(ZakatTest, RecordWithoutANamedFieldEndsTheReport) {
    // The row has no quantity. Such a record stops the whole report with an error, unlike a bad
    // rate, which only turns a price into 0.
    books.stock[StockKind::Product] = {Map{{"item_type", "X"}}};
    EXPECT_THROW(calc.calculate_report(), InvalidValueError);
}

TEST(ZakatHawl, YearStatus) {
    // The day is passed in, so the expected texts do not depend on when the test runs.
    const QDate today(2025, 3, 5);
    struct Case {
        std::string start;
        const char* status;
    };
    // The year counted here has 354 days: day 354 completes it, day 353 leaves one. Day and month
    // may have one digit or two, but the year needs four. A day that does not exist, another date
    // order or a leading blank gives the error text.
    const Case cases[] = {
        {today.addDays(-354).toString("dd.MM.yyyy").toStdString(), "Yıl Doldu (Farz)"},
        {today.addDays(-400).toString("d.M.yyyy").toStdString(), "Yıl Doldu (Farz)"},
        {today.addDays(-353).toString("dd.MM.yyyy").toStdString(), "1 gün kaldı"},
        {"05.03.2025", "354 gün kaldı"},
        {"5.3.2025", "354 gün kaldı"},
        {"31.02.2024", "Tarih Hatalı"},
        {"2025-03-05", "Tarih Hatalı"},
        {"05.03.25", "Tarih Hatalı"},
        {" 05.03.2025", "Tarih Hatalı"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(ZakatCalculator::hawl_status(c.start, today), c.status);
    }
}

TEST_F(ZakatTest, ReportYearStatusFromToday) {
    // The report counts from the current day, so the start date is derived from it: after 10 of
    // 354 days, 344 remain.
    const std::string start = QDate::currentDate().addDays(-10).toString("dd.MM.yyyy").toStdString();
    EXPECT_EQ(calc.calculate_report(start).get("hawl_status").as_string(), "344 gün kaldı");
    // A bad date affects only the status text and the rest of the report is still made; an empty
    // date means that no year is being tracked and gives "-".
    EXPECT_EQ(calc.calculate_report("31.02.2024").get("hawl_status").as_string(), "Tarih Hatalı");
    EXPECT_EQ(calc.calculate_report("").get("hawl_status").as_string(), "-");
}

TEST_F(ZakatTest, GuestWithoutItems) {
    // Without items the gram fields are taken as pure metal, with no purity factor: 100 × 2000 and
    // 40 × 25. The cash is 10 × 40 and the debt 2 × 50, so the net is 200000 + 1000 + 400 - 100 =
    // 201300.
    ZakatCalculator::GuestInput in;
    in.gold_gr = 100;
    in.silver_gr = 40;
    in.cash_amount = 10;
    in.cash_currency = "USD";
    in.debts_amount = 2;
    in.debts_currency = "EUR";
    Map g = calc.calculate_guest_zakat(in);
    EXPECT_EQ(g, (Map{{"val_gold", 200000.0}, {"val_silver", 1000.0}, {"val_cash", 400.0},
                      {"val_debt", 100.0}, {"net_assets", 201300.0}, {"nisap_val", 170000.0},
                      {"is_reached", true}, {"zakat_due", 201300.0 / 40.0}, {"currency", "TRY"}}));
}

TEST_F(ZakatTest, GuestItems) {
    ZakatCalculator::GuestInput in;
    in.gold_gr = 1000;  // not used while items are given
    // Not added either while items are given: the expected cash below comes from the items alone.
    // The currency still matters, for an item that names none.
    in.cash_amount = 1000;
    in.cash_currency = "USD";
    // Type names are accepted in Turkish and English, with blanks and capitals ignored, and
    // amounts as numbers or text. The last five entries have an amount that is unreadable,
    // negative, written with a comma, infinite or missing; each adds nothing and raises no error.
    in.items = {Map{{"type", "gold"}, {"amount", 10}},                   // 24 → 0.995
                Map{{"type", " ALTIN "}, {"detail", "14"}, {"amount", "2"}},
                Map{{"type", "gümüş"}, {"amount", 100.0}},               // fineness 1000
                Map{{"type", "silver"}, {"detail", "925"}, {"amount", "10"}},
                Map{{"amount", "5"}},                                    // money in cash_currency
                Map{{"type", "cash"}, {"detail", "EUR"}, {"amount", " 2 "}},
                Map{{"type", "gold"}, {"amount", "abc"}},
                Map{{"type", "gold"}, {"amount", -5}},
                Map{{"type", "gold"}, {"amount", "12,5"}},
                Map{{"type", "gold"}, {"amount", "inf"}},
                Map{{"type", "gold"}}};
    Map g = calc.calculate_guest_zakat(in);
    // 9.95 g and 1.17 g pure make 11.12 g, worth 22240.
    EXPECT_DOUBLE_EQ(g.get("val_gold").as_double(), (10 * 0.995 + 2 * 0.585) * 2000.0);
    EXPECT_DOUBLE_EQ(g.get("val_silver").as_double(), (100.0 + 10 * 0.925) * 25.0);
    // The item without a type counts as 5 USD, or 200 TRY, and the 2 EUR add another 100.
    EXPECT_DOUBLE_EQ(g.get("val_cash").as_double(), 5 * 40.0 + 2 * 50.0);
}

TEST_F(ZakatTest, GuestWithZeroTargetRateOrNoGoldPrice) {
    books.currency = "XAU";
    // One TRY divided by infinity is 0, so every price in this currency becomes 0.
    rates.try_value["XAU"] = std::numeric_limits<double>::infinity();  // TRY→XAU gives 0
    ZakatCalculator::GuestInput in;
    in.gold_gr = 10;
    Map g = calc.calculate_guest_zakat(in);
    EXPECT_EQ(g.get("val_gold").as_double(), 0.0);
    // Net and nisab are both 0 here, so "at least" alone would report it as reached; a nisab of 0
    // must count as not reached.
    EXPECT_EQ(g.get("nisap_val").as_double(), 0.0);
    EXPECT_FALSE(g.get("is_reached").as_bool());
    EXPECT_EQ(g.get("zakat_due").as_double(), 0.0);
}

}  // namespace
}  // namespace varnek::zakat
