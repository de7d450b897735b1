// The reports of the report page computed from records in memory: the
// statement's balances and texts, the stock list's filters, order and
// numbers, the tax range, the profit report's margins and dates, the
// service list and the proposed export name.

#include <gtest/gtest.h>

#include "core/db/records.h"
#include "core/json.h"
#include "modules/cash/currency_manager.h"
#include "modules/reports/report_views.h"

namespace varnek::reports::test {
namespace {

using db::Record;
namespace records = db::records;

// With no entries the views show their keys or built-in texts, so headers are compared with
// "debt_col" and the like.
const config::SafeLangDict NO_TEXTS;

std::vector<std::string> column(const ReportView& v, std::size_t c) {
    std::vector<std::string> out;
    for (const ReportLine& row : v.rows) out.push_back(row.at(c).text);
    return out;
}

std::string card_value(const ReportView& v, int i) { return v.cards.at(std::size_t(i))->value; }

class ReportViewsTest : public ::testing::Test {
protected:
    cash::CurrencyManager currency;
    // Built from currency, so it must be declared after it: members are initialised in order of
    // declaration.
    MoneyFormat money{currency, "TRY"};
};

// ---- customer statement ------------------------------------------------------

int line_no = 0;

// The default person matches the default of statement(). The running number gives the lines
// distinct ids, also across tests.
Record line(const std::string& date, double debt, double credit, const std::string& currency,
            const std::string& description = "", const std::string& person = "Ali") {
    return records::CustomerHistoryEvent().make({{"id", "L" + std::to_string(++line_no)},
                                                 {"person_full_name", person},
                                                 {"event_date", date},
                                                 {"event_type", "İşlem"},
                                                 {"description", description},
                                                 {"debt_original", debt},
                                                 {"credit_original", credit},
                                                 {"currency", currency}});
}

// A posting keeps its amounts as JSON in the description, with the line's own debt and credit at 0
// and "Karma" as currency; so an amount a test sees for it comes from the items.
Record posting(const std::string& date, const std::string& mode, const List& items) {
    return line(date, 0, 0, "Karma", json::dump(Value(Map{{"mode", mode}, {"exchange_items", items}})));
}

// The amount is a Value so that a test can give it as a number or as text.
Map item(const std::string& type, const Value& amount) { return Map{{"type", type}, {"amount", amount}}; }

// The range defaults to December 2026, from midnight of the first day to the end of the last; no
// title look-up is passed.
ReportView statement(const std::vector<Record>& lines, const Date& start = {2026, 12, 1},
                     const Date& end = {2026, 12, 31}, const std::string& person = "Ali") {
    return statement_view(lines, person, DateTime::at_midnight(start), end, nullptr, NO_TEXTS);
}

TEST(StatementView, PlainLinesShowNewestFirstWithRunningBalances) {
    // The balance is debt less credit, summed from the oldest line on: 1,000, then 1,000 - 400 =
    // 600. The rows come out in reverse, each with the balance as it stood at its own time.
    const ReportView v = statement({line("02.12.2026 10:00", 1000, 0, "TRY"), line("03.12.2026 11:30", 0, 400, "TRY")});
    ASSERT_EQ(v.rows.size(), 2u);
    EXPECT_EQ(column(v, 0), (std::vector<std::string>{"03.12.2026 11:30", "02.12.2026 10:00"}));
    EXPECT_EQ(column(v, 3), (std::vector<std::string>{"", "1,000 TRY"}));
    EXPECT_EQ(column(v, 4), (std::vector<std::string>{"400 TRY", ""}));
    EXPECT_EQ(column(v, 5), (std::vector<std::string>{"600 TRY", "1,000 TRY"}));
    // The colour belongs to the column: this debit cell is empty and red all the same.
    EXPECT_EQ(v.rows[0][3].colour, "#D32F2F");
    EXPECT_EQ(v.rows[0][4].colour, "#388E3C");
    EXPECT_TRUE(v.rows[0][5].bold);
    // The cards are, in order, credit total, debit total and net balance.
    EXPECT_EQ(card_value(v, 0), "400 TRY");
    EXPECT_EQ(card_value(v, 1), "1,000 TRY");
    EXPECT_EQ(card_value(v, 2), "600 TRY");
    EXPECT_EQ(v.headers, (std::vector<std::string>{"date", "transaction_type", "description", "debt_col", "credit_col",
                                                   "balance_col"}));
}

// Each mode gets the same item, 2.5 Bilezik, so differences come from the mode alone. ProductSale
// moves the balance to -2.50, CashPurchase and ProductIn to +2.50. Shown column, balance and
// totals are separate decisions: ExchangePayable shows the amount as a debit yet leaves the
// balance at 0.
TEST(StatementView, PostingModesMoveBalancesAndTotalsByTheirClass) {
    struct Case {
        const char* mode;
        const char* debit;
        const char* credit;
        const char* balance;
        const char* credit_total;
        const char* debit_total;
    };
    const Case cases[] = {
        {"ProductSale", "", "2.50 Bilezik", "-2.50 Bilezik", "2.50 Bilezik", "0"},
        {"CashPurchase", "2.50 Bilezik", "", "2.50 Bilezik", "0", "2.50 Bilezik"},
        {"ProductIn", "2.50 Bilezik", "", "2.50 Bilezik", "0", "2.50 Bilezik"},
        // In both classes: out wins the balance, both totals count.
        {"OutIn", "", "2.50 Bilezik", "-2.50 Bilezik", "2.50 Bilezik", "2.50 Bilezik"},
        // In neither: no balance and no totals.
        {"ExchangePayable", "2.50 Bilezik", "", "0", "0", "0"},
    };
    for (const Case& c : cases) {
        const ReportView v = statement({posting("05.12.2026", c.mode, List{item("Bilezik", 2.5)})});
        ASSERT_EQ(v.rows.size(), 1u) << c.mode;
        EXPECT_EQ(v.rows[0][3].text, c.debit) << c.mode;
        EXPECT_EQ(v.rows[0][4].text, c.credit) << c.mode;
        EXPECT_EQ(v.rows[0][5].text, c.balance) << c.mode;
        EXPECT_EQ(card_value(v, 0), c.credit_total) << c.mode;
        EXPECT_EQ(card_value(v, 1), c.debit_total) << c.mode;
    }
}

TEST(StatementView, TwoItemsMarkBothColumnsAndBalancesJoinInKeyOrder) {
    // The lines of 1 December leave 50 USD and the ExchangePayable posting moves nothing. CashIn
    // then adds 300 TRY and 5 USD, so the newest row has 55 USD.
    const ReportView v = statement({line("01.12.2026", 0, 0, "USD"), line("01.12.2026", 50, 0, "USD"),
                                    posting("05.12.2026", "ExchangePayable", List{item("USD", 10), item("TRY", 300)}),
                                    posting("06.12.2026", "CashIn", List{item("TRY", 300), item("USD", "5")})});
    ASSERT_EQ(v.rows.size(), 4u);
    // The first item as posted is shown, 10 USD rather than the TRY that comes first in key order;
    // the marker tells of further items and also appears in the column without an amount.
    EXPECT_EQ(v.rows[1][3].text, "10 USD (+...)");
    EXPECT_EQ(v.rows[1][4].text, " (+...)");
    // The numeric text amount moves the balance too.
    EXPECT_EQ(v.rows[0][5].text, "300 TRY | 55 USD");
    EXPECT_EQ(card_value(v, 2), "300 TRY | 55 USD");
}

TEST(StatementView, MixedLinesShowTheirAmountsAndCountOnlyInTheTotals) {
    // The currency is "Karma" but the description holds no items, so there is nothing to move a
    // balance by. The line's own 100 and 20 still reach the cards.
    const ReportView v = statement({line("04.12.2026", 100, 20, "Karma")});
    ASSERT_EQ(v.rows.size(), 1u);
    EXPECT_EQ(v.rows[0][3].text, "100 Karma");
    EXPECT_EQ(v.rows[0][4].text, "20 Karma");
    EXPECT_EQ(v.rows[0][5].text, "0");
    EXPECT_EQ(card_value(v, 0), "20 Karma");
    EXPECT_EQ(card_value(v, 1), "100 Karma");
    EXPECT_EQ(card_value(v, 2), "0");
}

TEST(StatementView, LinesOutsideTheRangeCountInBalancesButAreNotShown) {
    // The balance before the range is 7 EUR and 100 TRY. The line of 10 December takes 30 off,
    // giving 70 TRY, and the one of 31 December adds 5; its 23:59:59 lies within the end day.
    // Midnight of 1 January is not listed, but its 1,000 enters the net: 75 + 1,000 = 1,075.
    const ReportView v = statement({line("garbled", 7, 0, "EUR"), line("30.11.2026 23:59:59", 100, 0, "TRY"),
                                    line("10.12.2026", 0, 30, "TRY"), line("31.12.2026 23:59:59", 5, 0, "TRY"),
                                    line("01.01.2027 00:00:00", 1000, 0, "TRY")});
    // A date without a time is shown as midnight, and seconds are cut.
    EXPECT_EQ(column(v, 0), (std::vector<std::string>{"31.12.2026 23:59", "10.12.2026 00:00"}));
    // The unreadable line counts as the oldest; the earlier line is in.
    EXPECT_EQ(v.rows[1][5].text, "7 EUR | 70 TRY");
    EXPECT_EQ(v.rows[0][5].text, "7 EUR | 75 TRY");
    // Totals of the shown lines only; the net balance of every line.
    EXPECT_EQ(card_value(v, 0), "30 TRY");
    EXPECT_EQ(card_value(v, 1), "5 TRY");
    EXPECT_EQ(card_value(v, 2), "7 EUR | 1,075 TRY");
}

TEST(StatementView, AGoldTransferMovesItsAssetAsItsLineSays) {
    const std::string description =
        json::dump(Value(Map{{"main_desc", "VİRMAN ÇIKIŞ -> Veli"}, {"mode", "VirmanPayable"}, {"asset_type", "Bilezik"},
                             {"amount", 3.0}, {"gram", 10.0}, {"karat", "22"}}));
    // The JSON description has a mode but no item list, so the line's own credit of 3 counts: 10 -
    // 3 = 7. The gram value of 10 plays no part.
    const ReportView v = statement({line("01.12.2026", 10, 0, "Bilezik"), line("02.12.2026", 0, 3, "Bilezik", description)});
    ASSERT_EQ(v.rows.size(), 2u);
    EXPECT_EQ(v.rows[0][5].text, "7 Bilezik");
    EXPECT_EQ(card_value(v, 2), "7 Bilezik");
}

TEST(StatementView, UnreadablePostingsAndOtherNamesChangeNothing) {
    // The last two lines drop out because the person must match exactly, letter case and trailing
    // space included. Broken JSON and a posting with an empty item list stay as rows and carry the
    // 10 TRY forward.
    const ReportView v = statement({line("01.12.2026", 10, 0, "TRY"), line("02.12.2026", 0, 0, "TRY", "{not json"),
                                    posting("03.12.2026", "CashIn", List{}), line("04.12.2026", 99, 0, "TRY", "", "ali"),
                                    line("04.12.2026", 99, 0, "TRY", "", "Ali ")});
    ASSERT_EQ(v.rows.size(), 3u);
    EXPECT_EQ(column(v, 5), (std::vector<std::string>{"10 TRY", "10 TRY", "10 TRY"}));
    EXPECT_EQ(v.rows[1][2].text, "{not json");
    EXPECT_EQ(v.rows[0][3].text, "");

    // No line matches "ALI", so the cards read "0" without a currency.
    const ReportView none = statement({line("01.12.2026", 10, 0, "TRY")}, {2026, 12, 1}, {2026, 12, 31}, "ALI");
    EXPECT_TRUE(none.rows.empty());
    EXPECT_EQ(card_value(none, 0), "0");
    EXPECT_EQ(card_value(none, 1), "0");
    EXPECT_EQ(card_value(none, 2), "0");
}

TEST(StatementView, TheTitleLookUpNamesTheTypeAndFallsBackWhenItFails) {
    const std::vector<Record> lines{line("01.12.2026", 10, 0, "TRY"), line("02.12.2026", 10, 0, "USD")};
    // Throws for the USD line, the newer one, so the top row keeps the stored "İşlem" while the
    // other takes the title. One failed look-up does not stop the view.
    const EventTypeTitle title = [](const Record& l) -> std::string {
        if (l.text("currency") == "USD") throw std::runtime_error("no title");
        return "Başlık";
    };
    const ReportView v = statement_view(lines, "Ali", DateTime::at_midnight({2026, 12, 1}), {2026, 12, 31}, title,
                                        NO_TEXTS);
    EXPECT_EQ(column(v, 1), (std::vector<std::string>{"İşlem", "Başlık"}));
}

// ---- stock -------------------------------------------------------------------

Record stock_row(const std::string& item, const std::string& depot, double quantity, double price) {
    return records::StockItem().make(
        {{"item_type", item}, {"depot_name", depot}, {"quantity", quantity}, {"purchase_price_base", price}});
}

TEST_F(ReportViewsTest, StockKeepsToTheAccessibleDepotsAndSortsWithoutCase) {
    // "Arka" and "Unknown" are not among the given depots and drop out. Kinds sort first, then
    // depots, both without case, which puts "kasa" before "Vitrin"; "bilezik" and "BILEZIK" in
    // Vitrin tie and keep their input order.
    const std::vector<Record> rows{stock_row("bilezik", "Vitrin", 2, 1250),  stock_row("Yüzük", "Kasa", 1, 12.5),
                                   stock_row("Bilezik", "kasa", 0, 99),      stock_row("Bilezik", "Arka", 3, 1),
                                   stock_row("BILEZIK", "Vitrin", 1, 10),     stock_row("Kolye", "Unknown", 5, 5)};
    const ReportView all = stock_view(rows, {"Vitrin", "Kasa", "kasa"}, std::nullopt, money, NO_TEXTS);
    EXPECT_EQ(column(all, 0), (std::vector<std::string>{"Bilezik", "bilezik", "BILEZIK", "Yüzük"}));
    EXPECT_EQ(column(all, 1), (std::vector<std::string>{"kasa", "Vitrin", "Vitrin", "Kasa"}));
    EXPECT_EQ(column(all, 2), (std::vector<std::string>{"0.000", "2.000", "1.000", "1.000"}));
    EXPECT_EQ(column(all, 3), (std::vector<std::string>{"99", "1,250", "10", "12.50"}));
    // Values are quantity times price: 2 * 1,250 = 2,500, which with 10 and 12.50 makes the
    // 2,522.50 of the card. The kind with quantity 0 is listed and counted, worth 0.
    EXPECT_EQ(column(all, 4), (std::vector<std::string>{"0", "2,500", "10", "12.50"}));
    EXPECT_EQ(all.cards[0]->title, "All Authorized Depots - Variety");
    EXPECT_EQ(card_value(all, 0), "4");
    EXPECT_EQ(card_value(all, 1), "4.000");
    EXPECT_EQ(card_value(all, 2), "2,522.50 TRY");
    EXPECT_EQ(all.cards[2]->colour, "#D4AF37");
    EXPECT_EQ(all.cards[0]->colour, "");
    EXPECT_EQ(all.headers[3], "average_purchase (Giriş)");

    // "Unknown" only when the user may see it; a depot the user may not
    // see gives an empty list under its own name.
    EXPECT_EQ(column(stock_view(rows, {"Unknown"}, std::nullopt, money, NO_TEXTS), 0),
              (std::vector<std::string>{"Kolye"}));
    const ReportView hidden = stock_view(rows, {"Vitrin"}, std::string("Arka"), money, NO_TEXTS);
    EXPECT_TRUE(hidden.rows.empty());
    EXPECT_EQ(hidden.cards[0]->title, "Arka - Variety");
    EXPECT_EQ(card_value(hidden, 0), "0");
    EXPECT_EQ(card_value(hidden, 1), "0.000");
    EXPECT_EQ(card_value(hidden, 2), "0 TRY");
}

// nullopt means no depot filter. The entry's text comes from the "show_all" key, with a Turkish
// default, so under the English table the Turkish text is an ordinary depot name.
TEST(StockChoice, TheShowAllEntryAndAnEmptyChoiceMeanEveryDepot) {
    EXPECT_EQ(chosen_depot("Tümünü Göster", NO_TEXTS), std::nullopt);
    EXPECT_EQ(chosen_depot("", NO_TEXTS), std::nullopt);
    EXPECT_EQ(chosen_depot("Vitrin", NO_TEXTS), "Vitrin");
    const config::SafeLangDict english(Map{{"show_all", "Show All"}});
    EXPECT_EQ(chosen_depot("Show All", english), std::nullopt);
    EXPECT_EQ(chosen_depot("Tümünü Göster", english), "Tümünü Göster");
}

TEST_F(ReportViewsTest, DepotSummaryAddsTheKindsPerAccessibleDepotInCharacterOrder) {
    // "Vitrin" and "vitrin" are separate depots, and capitals come before small letters by
    // character code. Vitrin holds 1.5 * 100 = 150 from two kinds, the one at quantity 0 included;
    // vitrin holds 2 * 10 = 20; together 170. "Gizli" is not among the given depots.
    const std::vector<Record> rows{stock_row("A", "vitrin", 2, 10), stock_row("B", "Vitrin", 1.5, 100),
                                   stock_row("C", "Vitrin", 0, 5), stock_row("D", "Gizli", 9, 9)};
    const ReportView v = depot_summary_view(rows, {"Vitrin", "vitrin"}, money);
    EXPECT_EQ(column(v, 0), (std::vector<std::string>{"Vitrin", "vitrin"}));
    EXPECT_EQ(column(v, 1), (std::vector<std::string>{"2", "1"}));
    EXPECT_EQ(column(v, 2), (std::vector<std::string>{"1.500", "2.000"}));
    EXPECT_EQ(column(v, 3), (std::vector<std::string>{"150", "20"}));
    EXPECT_EQ(v.headers[3], "Toplam Stok Değeri (TRY)");
    EXPECT_EQ(card_value(v, 0), "2");
    EXPECT_EQ(card_value(v, 1), "3");
    EXPECT_EQ(card_value(v, 2), "170 TRY");

    const ReportView empty = depot_summary_view({}, {"Vitrin"}, money);
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_EQ(empty.headers.size(), 4u);
    EXPECT_EQ(card_value(empty, 2), "0 TRY");
}

// ---- profit, cash flow, tax ---------------------------------------------------

Record sale(const Value& date, double amount, const List& lines = {}) {
    // The currency field does not affect the profit view: an amount of 1,000 here is shown as
    // "1,000 TRY".
    return records::Sale().make({{"sale_date", date},
                                 {"customer_full_name", "Ayşe"},
                                 {"products_sold", lines},
                                 {"total_amount", amount},
                                 {"currency", "USD"},
                                 {"payment_method", "cash"}});
}

TEST_F(ReportViewsTest, ProfitKeepsTheRangeLeavesUndatedSalesOutAndComputesMargins) {
    // Cost is quantity times base cost price, 2 * 300 = 600; the line without a cost price adds 0.
    const List cost{Map{{"quantity", 2}, {"cost_price_base", 300}}, Map{{"quantity", 1}}};
    // Both ends of the range count: 1 and 16 December stay, 30 November and 17 December go. The
    // empty date and the one in year-first form are not taken as dates and drop out too. Rows keep
    // their input order, hence the 10th after the 16th.
    const std::vector<Record> sales{sale("30.11.2026", 50),  sale("01.12.2026", 1000, cost), sale("", 70),
                                    sale("2026-12-05", 70), sale("16.12.2026", 200),         sale("10.12.2026", 0),
                                    sale("17.12.2026", 60)};
    const ReportView v = profit_loss_view(sales, {2026, 12, 1}, {2026, 12, 16}, 1250.5, money, NO_TEXTS);
    EXPECT_FALSE(v.stretch);
    EXPECT_EQ(column(v, 0), (std::vector<std::string>{"01.12.2026", "16.12.2026", "10.12.2026"}));
    EXPECT_EQ(column(v, 2), (std::vector<std::string>{"1,000 TRY", "200 TRY", "0 TRY"}));
    EXPECT_EQ(column(v, 3), (std::vector<std::string>{"600", "0", "0"}));
    EXPECT_EQ(column(v, 4), (std::vector<std::string>{"400", "200", "0"}));
    // The margin is profit over sales, 400 / 1,000 = 40 %. A sale of 0 gets %0.0, as there is
    // nothing to divide by.
    EXPECT_EQ(column(v, 5), (std::vector<std::string>{"%40.0", "%100.0", "%0.0"}));
    EXPECT_EQ(card_value(v, 0), "1,200 TRY");
    EXPECT_EQ(card_value(v, 1), "600 TRY");
    EXPECT_EQ(v.cards[2]->title, "NET PROFIT (Expenses: 1,250.50)");
    // 600 profit less 1,250.50 expenses is -650.50; a net below zero turns the card red.
    EXPECT_EQ(card_value(v, 2), "-650.50 TRY");
    EXPECT_EQ(v.cards[2]->colour, "#D32F2F");
    EXPECT_EQ(v.cards[0]->colour, "#1976D2");
}

TEST_F(ReportViewsTest, ProfitCardColoursFollowTheSignOfTheNetOnly) {
    const List cost{Map{{"quantity", 1}, {"cost_price_base", 150}}};
    const config::SafeLangDict lang(Map{{"net_profit_expenses", "NET ({expenses}) {{x}}"}});
    // Profit is 100 - 150 = -50, and expenses of -50 bring the net to -50 + 50 = 0. Zero counts as
    // green, and the profit card takes its colour from the net, so it is green at -50.
    const ReportView v = profit_loss_view({sale("01.12.2026", 100, cost)}, {2026, 12, 1}, {2026, 12, 1}, -50, money, lang);
    EXPECT_EQ(card_value(v, 1), "-50 TRY");
    EXPECT_EQ(v.cards[1]->colour, "#388E3C");
    EXPECT_EQ(card_value(v, 2), "0 TRY");
    EXPECT_EQ(v.cards[2]->colour, "#388E3C");
    // {expenses} is filled in, and the doubled braces shrink to single ones.
    EXPECT_EQ(v.cards[2]->title, "NET (-50) {x}");
}

Record transaction(const std::string& date, const std::string& type, double amount, const std::string& created,
                   const std::string& description) {
    return records::FinancialTransaction().make({{"transaction_date", date},
                                                 {"transaction_type", type},
                                                 {"original_amount", amount},
                                                 {"currency", "TRY"},
                                                 {"base_amount", amount},
                                                 {"description", description},
                                                 {"created_at", created}});
}

TEST(CashFlowView, OrdersByDayThenCreationAndColoursIncomesOnly) {
    // The day comes first, so "a" leads although it was created last. Within 2 December the
    // creation time decides: "c" at 08:00 before "b" at 09:00.
    const ReportView v = cash_flow_view({transaction("02.12.2026", "Income", 100, "2026-12-02 09:00:00", "b"),
                                         transaction("01.12.2026", "Expense", 30, "2026-12-05 09:00:00", "a"),
                                         transaction("02.12.2026", "Transfer", 70, "2026-12-02 08:00:00", "c")},
                                        config::SafeLangDict(Map{{"income", "Gelir"}}));
    EXPECT_EQ(column(v, 3), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(column(v, 1), (std::vector<std::string>{"Expense", "Transfer", "Gelir"}));
    EXPECT_EQ(column(v, 2), (std::vector<std::string>{"30 TRY", "70 TRY", "100 TRY"}));
    EXPECT_EQ(v.rows[0][2].colour, "red");
    EXPECT_EQ(v.rows[2][2].colour, "green");
    EXPECT_EQ(card_value(v, 0), "100");
    // This card takes in the transfer as well as the expense, 30 + 70 = 100, so the net is 0 and
    // shown in green.
    EXPECT_EQ(card_value(v, 1), "100");
    EXPECT_EQ(card_value(v, 2), "0");
    EXPECT_EQ(v.cards[2]->colour, "#388E3C");
    EXPECT_EQ(v.cards[0]->title, "filtered_income_sales");
    // Counts the exact type "Expense": the income and the lower-case "expense" are left out.
    EXPECT_EQ(expense_total({transaction("01.12.2026", "Expense", 30, "", ""),
                             transaction("01.12.2026", "Income", 500, "", ""),
                             transaction("01.12.2026", "expense", 7, "", "")}),
              30);
}

// created_at is set on its own as a Value, so a test can give a text, an empty text or a DateTime.
// A tax of 200 makes a grand total of 1,200.
Record tax_record(const Value& created, double tax) {
    Record r = records::TaxApplication().make({{"source_table", "sales"}, {"source_id", "s"}, {"subtotal", 1000.0},
                                               {"tax_total", tax}, {"grand_total", 1000 + tax}, {"currency", "TRY"}});
    r.set("created_at", created);
    return r;
}

TEST(TaxView, ListsTheWholeEndDayAndSkipsUnreadableTimes) {
    // Kept are midnight of the start day and the last half second of the end day, written with a
    // "T". Left out are the next midnight, the empty time and the DateTime one second before the
    // start. The tax is 200 + 18 = 218.
    const ReportView v = tax_view({tax_record("2026-12-01 00:00:00", 200), tax_record("2026-12-16T23:59:59.500000", 18),
                                   tax_record("2026-12-17 00:00:00", 5), tax_record("", 7),
                                   tax_record(*DateTime::from_parts(2026, 11, 30, 23, 59, 59), 9)},
                                  DateTime::at_midnight({2026, 12, 1}), {2026, 12, 16});
    EXPECT_EQ(column(v, 0), (std::vector<std::string>{"2026-12-01 00:00", "2026-12-16 23:59"}));
    EXPECT_EQ(column(v, 2), (std::vector<std::string>{"1,000", "1,000"}));
    EXPECT_EQ(card_value(v, 0), "218");
    EXPECT_EQ(card_value(v, 1), "2");
    EXPECT_EQ(v.cards[2]->title, "-");

    const ReportView none = tax_view({}, DateTime::at_midnight({2026, 12, 1}), {2026, 12, 16});
    EXPECT_EQ(card_value(none, 0), "0");
    EXPECT_EQ(card_value(none, 1), "0");
    EXPECT_EQ(card_value(none, 2), "-");
}

// ---- service jobs ----------------------------------------------------------------

Record job(const std::string& def, const std::string& start, const std::string& status, double fee,
           const std::string& currency, const std::string& customer) {
    return records::ServiceJob().make({{"service_def_id", def},
                                       {"customer_name", customer},
                                       {"description", "iş"},
                                       {"status", status},
                                       {"fee", fee},
                                       {"currency", currency},
                                       {"start_date", start}});
}

TEST_F(ReportViewsTest, ServiceJobsOfTheRangeComeNewestFirstWithStatusColours) {
    const std::vector<Record> defs{records::ServiceDefinition().make({{"id", "d1"}, {"name", "Tamir"}})};
    // Both ends of the range count, and the job without a start date is dropped. "first" and "tie"
    // begin on the same day and keep their input order below the newer "last".
    const std::vector<Record> jobs{job("d1", "01.12.2026", "Hazır", 100, "TRY", "first"),
                                   job("d1", "30.11.2026", "Hazır", 1, "TRY", "before"),
                                   job("zz", "16.12.2026", "Teslim Edildi", 20, "USD", "last"),
                                   job("d1", "", "Alindi", 5, "TRY", "undated"),
                                   job("d1", "01.12.2026", "Hazir", 30, "EUR", "tie"),
                                   job("d1", "17.12.2026", "Hazır", 1, "TRY", "after")};
    const ReportView v = service_view(jobs, defs, {2026, 12, 1}, {2026, 12, 16}, money);
    EXPECT_EQ(column(v, 2), (std::vector<std::string>{"last", "first", "tie"}));
    // "zz" matches no definition, so the name falls back to "Bilinmeyen".
    EXPECT_EQ(column(v, 1), (std::vector<std::string>{"Bilinmeyen", "Tamir", "Tamir"}));
    EXPECT_EQ(column(v, 4), (std::vector<std::string>{"20 USD", "100 TRY", "30 EUR"}));
    EXPECT_EQ(v.rows[0][5].colour, "gray");
    EXPECT_EQ(v.rows[1][5].colour, "green");
    // The status is compared letter by letter: "Hazir" with a dotted i is not "Hazır" and gets no
    // colour.
    EXPECT_EQ(v.rows[2][5].colour, "");
    EXPECT_EQ(card_value(v, 0), "3");
    EXPECT_EQ(card_value(v, 1), "1");
    // Fees are added as plain numbers, 20 + 100 + 30, whatever their currency, and labelled TRY.
    EXPECT_EQ(card_value(v, 2), "150 TRY");

    const ReportView none = service_view(jobs, defs, {2025, 1, 1}, {2025, 1, 2}, money);
    EXPECT_EQ(card_value(none, 0), "0");
    EXPECT_EQ(card_value(none, 1), "0");
    EXPECT_EQ(card_value(none, 2), "0 TRY");
}

// ---- export name -------------------------------------------------------------------

TEST(ProposedReportName, SpacesAndCharactersAFileNameMayNotHoldAreReplaced) {
    // A space becomes "_"; slashes, a tab and : * ? " < > | become "-", one for one, so six in a
    // row give six dashes. Dots in the type stay, while those in the dates turn into dashes.
    const struct {
        const char* type;
        const char* expected;
    } cases[] = {
        {"Kar/Zarar Raporu", "Kar-Zarar_Raporu_01-12-2026_16-12-2026"},
        {"Stok: Ürün\\Ziynet", "Stok-_Ürün-Ziynet_01-12-2026_16-12-2026"},
        {"..\\..\\x*?\"<>|", "..-..-x------_01-12-2026_16-12-2026"},
        {"a\tb", "a-b_01-12-2026_16-12-2026"},
    };
    for (const auto& c : cases) EXPECT_EQ(proposed_report_name(c.type, "01.12.2026", "16.12.2026"), c.expected);
}

}  // namespace
}  // namespace varnek::reports::test
