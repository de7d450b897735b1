// The history view's balance rules (the view's pass and the single-line
// operation), its row texts and its summary texts.

#include <gtest/gtest.h>

#include "core/json.h"
#include "modules/crm/history_view.h"

namespace varnek::crm::test {
namespace {

// Builds one history row as the database would hand it over. The transaction amount is fixed at 0,
// so a row test that does not override it falls through to debt and then credit. The date is
// already in the day.month.year form with a time, which the row test relies on further down.
Map line(const std::string& description, const Value& currency = Value(), double debt = 0, double credit = 0) {
    return Map{{"id", "L1"},           {"event_type", "Satış"},  {"description", description},
               {"currency", currency}, {"debt_original", debt},  {"credit_original", credit},
               {"transaction_amount", 0.0}, {"event_date", "05.03.2026 14:30"}};
}

// The weight and purity keys are left out altogether when null, rather than stored as null, so a
// test can tell an item without details from one that carries them.
Map item(const Value& type, const Value& amount, const Value& gram = Value(), const Value& karat = Value()) {
    Map m{{"type", type}, {"amount", amount}};
    if (!gram.is_null()) m.set("gram", gram);
    if (!karat.is_null()) m.set("karat", karat);
    return m;
}

// The mode and the items are the only members written. A test that needs a member such as
// main_product has to build its JSON itself.
std::string js(const std::string& mode, const List& items) {
    return json::dump(Map{{"mode", mode}, {"exchange_items", items}});
}

// Starts from an empty map, so the result is exactly what one line moved. Note that the view's
// function takes the balance first, while the single-line function below takes the line first.
BalanceMap view_of(const Map& l) {
    BalanceMap b;
    apply_history_view_line(b, l);
    return b;
}
BalanceMap single_of(const Map& l) {
    BalanceMap b;
    process_event_balance(l, b);
    return b;
}

// The amount and the weight of the gold item are both 5 here: the amount becomes the balance,
// while weight and purity go into the key "Bilezik (5 gr 22)". The Çeyrek case, with amount 2 and
// weight 1.75, keeps the two numbers apart.
const List kGoldExchange{item("TRY", 100), item("Bilezik", 5, 5, "22")};

// The two rules differ in what they look at first. The view follows the JSON description when
// there is one, whereas the single rule settles a line in a supported currency such as TRY by debt
// minus credit. The payable exchange with a TRY debt of 999 shows it: -100 TRY and +5 gold in the
// view, +999 TRY in the single rule.
TEST(HistoryBalances, BothRulesOnTheLinesTheyShareAndWhereTheyDiffer) {
    struct Case {
        const char* name;
        Map line;
        BalanceMap view;
        BalanceMap single;
    };
    // The item list is empty on purpose: a gold transfer is counted from the line's own debt and
    // credit, 0 - 10 = -10, under the line's currency text as key.
    const std::string transfer = json::dump(Map{{"mode", "VirmanGold"}, {"exchange_items", List{}}});
    // In a payable exchange the first item is subtracted and the later ones are added; a
    // receivable one turns the signs round. The sign follows the item's place in the full list:
    // with TRY 0 in front, USD 10 and EUR 3 are both added, though USD is the first to move a
    // balance. PaidOut adds and PaidIn subtracts. Text amounts accept either decimal mark, so
    // "1.234,5" counts as 1234.5, while "abc", a null type and amounts of 0 or less leave no
    // entry.
    const Case cases[] = {
        {"plain TRY", line("", "TRY", 100, 30), {{"TRY", 70}}, {{"TRY", 70}}},
        {"mixed currency", line("", "Karma", 100, 0), {}, {}},
        {"no currency", line("", "", 100, 0), {}, {}},
        {"own currency text", line("not json", "22 Ayar", 2, 0), {{"22 Ayar", 2}}, {{"22 Ayar", 2}}},
        {"exchange payable", line(js("ExchangePayable", kGoldExchange), "TRY", 999, 0),
         {{"TRY", -100}, {"Bilezik (5 gr 22)", 5}}, {{"TRY", 999}}},
        {"exchange receivable, gold currency", line(js("ExchangeReceivable", kGoldExchange), "Karma"),
         {{"TRY", 100}, {"Bilezik (5 gr 22)", -5}}, {{"TRY", 100}, {"Bilezik (5 gr 22)", -5}}},
        {"exchange whose first item is 0",
         line(js("ExchangePayable", {item("TRY", 0), item("USD", 10), item("EUR", 3)}), ""),
         {{"USD", 10}, {"EUR", 3}}, {{"USD", 10}, {"EUR", 3}}},
        {"exchange without a side", line(js("Exchange", kGoldExchange), ""), {}, {}},
        {"consideration out", line(js("ProductPaidOut", {item("TRY", 50)}), "22"), {{"TRY", 50}}, {{"TRY", 50}}},
        {"consideration in", line(js("ProductPaidIn", {item("TRY", 50)}), ""), {{"TRY", -50}}, {{"TRY", -50}}},
        {"gold consideration keyed by weight only in the view",
         line(js("ZiynetPaidOut", {item("Çeyrek", 2, 1.75)}), "Karma"), {{"Çeyrek (1.75 gr)", 2}}, {{"Çeyrek", 2}}},
        {"counter sale in the view, items in the single rule",
         line(js("Product Sale (POS)", {item("TRY", 40)}), "22 Ayar", 300, 0), {{"22 Ayar", 300}}, {{"TRY", 40}}},
        {"JSON without items", line(js("ProductIn", {}), "22 Ayar", 5, 0), {}, {{"22 Ayar", 5}}},
        {"broken JSON", line("{not json", "22 Ayar", 5, 1), {}, {{"22 Ayar", 4}}},
        {"JSON with a supported currency", line(js("ProductPaidOut", {item("USD", 7)}), "TRY", 10, 0),
         {{"USD", 7}}, {{"TRY", 10}}},
        {"gold transfer by its own debt and credit", line(transfer, "Bilezik (10 gr 22)", 0, 10),
         {{"Bilezik (10 gr 22)", -10}}, {{"Bilezik (10 gr 22)", -10}}},
        {"lower-case currency is gold", line(js("CashPaidOut", {item("try", 3)}), ""), {{"try", 3}}, {{"try", 3}}},
        {"amounts as text with either mark",
         line(js("CashPaidOut", {item("TRY", "1.234,5"), item("USD", "1,5"), item("EUR", "abc"), item(Value(), 9)}), ""),
         {{"TRY", 1234.5}, {"USD", 1.5}}, {{"TRY", 1234.5}, {"USD", 1.5}}},
        {"items that do not qualify", line(js("CashPaidOut", {item("TRY", -4), item("", 9), item("EUR", 0)}), ""),
         {}, {}},
    };
    // Both rules get the same line but separate maps, and the whole map is compared, so an
    // unexpected extra key fails a case as much as a wrong number does.
    for (const Case& c : cases) {
        EXPECT_EQ(view_of(c.line), c.view) << c.name;
        EXPECT_EQ(single_of(c.line), c.single) << c.name;
    }
}

TEST(HistoryBalances, AValueOfTheWrongKindEndsTheLineKeepingWhatItMoved) {
    // The second item is no map: the first one has already counted.
    const std::string broken = R"({"mode": "CashPaidOut", "exchange_items": [{"type": "TRY", "amount": 5}, 7]})";
    // The view adds items as it goes and does not roll back: the 5 TRY stay although the number 7
    // after them cannot be read as an item.
    EXPECT_EQ(view_of(line(broken, "")), (BalanceMap{{"TRY", 5}}));
    // USD is a supported currency, so the debt of 3 decides and the damaged item list has no
    // influence on the result.
    EXPECT_EQ(single_of(line(broken, "USD", 3)), (BalanceMap{{"USD", 3}}));
    // A mode that is no text: nothing in the view, the currency in the other.
    const std::string odd_mode = R"({"mode": 4, "exchange_items": [{"type": "TRY", "amount": 5}]})";
    EXPECT_EQ(view_of(line(odd_mode, "XAU", 2)), BalanceMap{});
    EXPECT_EQ(single_of(line(odd_mode, "XAU", 2)), (BalanceMap{{"XAU", 2}}));
}

// Weight and purity are part of the key, so the same product splits into separate balances. The
// two 5 gram, 22 karat lines meet under one key and give 1 + 2 = 3. A whole weight is written as
// "5", a broken one with two decimals as "5.50", and an item without weight keeps its bare name.
// The TRY line adds 0 - 0.5.
TEST(HistoryBalances, GoldKeysApartByWeightAndPurityAndLinesAddUp) {
    BalanceMap b;
    for (const Map& l : {line(js("ProductPaidOut", {item("Bilezik", 1, 5, "22")}), ""),
                         line(js("ProductPaidOut", {item("Bilezik", 1, 5.5)}), ""),
                         line(js("ProductPaidOut", {item("Bilezik", 1)}), ""),
                         line(js("ProductPaidOut", {item("Bilezik", 2, 5, "22")}), ""), line("", "TRY", 0, 0.5)})
        apply_history_view_line(b, l);
    EXPECT_EQ(b, (BalanceMap{{"Bilezik", 1}, {"Bilezik (5 gr 22)", 3}, {"Bilezik (5.50 gr)", 1}, {"TRY", -0.5}}));
}

// An entry shows only when its size is above 0.001, so EUR at 0.001, GBP at -0.001 and XAU at
// 0.0004 are dropped. The flag picks the side: true lists positive balances, false lists negative
// ones without their sign. The combined cell keeps the minus. Whole money has no decimals, broken
// money has two and goods have three.
TEST(HistorySummary, SidesBalanceCellAndThresholds) {
    const BalanceMap b{{"TRY", 1500},  {"USD", -20.5},   {"22 Ayar", 12.5}, {"EUR", 0.001},
                       {"GBP", -0.001}, {"Çeyrek", -3}, {"XAU", 0.0004}};
    EXPECT_EQ(history_summary_text(b, true), "12.500 22 Ayar | 1,500 TRY");
    EXPECT_EQ(history_summary_text(b, false), "20.50 USD | 3.000 Çeyrek");
    EXPECT_EQ(history_balance_text(b), "12.500 22 Ayar | 1,500 TRY | -20.50 USD | -3.000 Çeyrek");
    // A side with nothing to show reads "0.00" instead of an empty string, whether the map is
    // empty, holds just the other side or stays under the threshold.
    EXPECT_EQ(history_summary_text({}, true), "0.00");
    EXPECT_EQ(history_summary_text({{"TRY", 5}}, false), "0.00");
    EXPECT_EQ(history_balance_text({{"EUR", -0.0009}}), "0.00");
}

// The amount cell takes the transaction amount if it is not 0, then the debt, then the credit. Its
// decimals follow the currency: an empty or mixed one is formatted like goods, with three.
TEST(HistoryRows, CellsOfPlainAndConsiderationLines) {
    const config::SafeLangDict lang;
    struct Case {
        const char* name;
        Map line;
        const char* kind;
        const char* amount;
        bool bedelli;
    };
    // Takes the line by value, so the change stays in the returned copy.
    const auto with = [](Map l, const char* key, const Value& v) {
        l.set(key, v);
        return l;
    };
    // With main_qty at 0 the row falls back to the total weight, giving "15.500". The product "22"
    // also replaces the line's own currency "Karma" as the kind, and the debt of 100 is not shown.
    const std::string paid_in = json::dump(Map{{"mode", "ProductPaidIn"},
                                               {"exchange_items", List{item("TRY", 10)}},
                                               {"main_product", "22"},
                                               {"main_qty", 0},
                                               {"main_total_gram", 15.5}});
    const std::string mixed = json::dump(Map{{"mode", "CashPaidOut"}, {"exchange_items", List{item("TRY", 10)}}});
    const Case cases[] = {
        {"plain cash", with(line("Kira", "TRY"), "transaction_amount", 1500), "TRY", "1,500", false},
        {"cents", with(line("Kira", "TRY"), "transaction_amount", 1500.5), "TRY", "1,500.50", false},
        {"goods", with(line("x", "Bilezik"), "transaction_amount", 12), "Bilezik", "12.000", false},
        {"mixed takes 3 decimals", with(line("x", "Karma"), "transaction_amount", 2), "Karma", "2.000", false},
        {"debt when no amount", line("x", "TRY", 250, 0), "TRY", "250", false},
        {"credit when no debt", line("x", "TRY", 0, 300), "TRY", "300", false},
        {"all zero", line("x", "TRY"), "TRY", "0", false},
        {"broken JSON", line("{oops", "USD", 4, 0), "USD", "4", false},
        {"JSON without items", line(js("ProductIn", {}), "", 0, 2), "", "2.000", false},
        {"paid stock line", line(paid_in, "Karma", 100, 0), "22", "15.500", true},
        {"consideration in mixed currency", line(mixed, "Karma", 5, 0), "Karma", "5.000", true},
    };
    for (const Case& c : cases) {
        const HistoryRow row = history_row(lang, c.line);
        EXPECT_EQ(row.kind, c.kind) << c.name;
        EXPECT_EQ(row.amount, c.amount) << c.name;
        EXPECT_EQ(row.is_bedelli, c.bedelli) << c.name;
        EXPECT_EQ(row.id, "L1") << c.name;
    }
    // A description that opens like JSON but cannot be parsed is shown as it was stored.
    EXPECT_EQ(history_row(lang, line("{oops", "USD")).description, "{oops");
    EXPECT_EQ(history_row(lang, line("Kira", "TRY")).date, "05.03.2026 14:30");
    // An ISO timestamp is cut down to its day, while the already formatted date above keeps its
    // time.
    EXPECT_EQ(history_row(lang, with(line("Kira", "TRY"), "event_date", "2026-03-05T14:30:00")).date, "05.03.2026");
    EXPECT_EQ(history_row(lang, line(paid_in, "Karma")).title, "Bedelli Altın Girişi");
}

}  // namespace
}  // namespace varnek::crm::test
