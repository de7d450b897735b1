// The stock value report of a kind: its fixed-width lines, widths and
// totals, the sums per item type read by the database, and the rows of a
// depot's export.

#include <gtest/gtest.h>

#include "core/config/formats.h"
#include "core/db/records.h"
#include "core/text.h"
#include "modules/stock/depot_service.h"
#include "modules/stock/stock_manager.h"
#include "modules/stock/stock_value_report.h"
#include "stock_fixture.h"

namespace varnek::stock {
namespace {

// Builds a stock record with just the fields these tests need; the depot is fixed since the report
// sums across depots.
db::Record row(const std::string& item, double qty, double cost) {
    return db::records::StockItem().make(
        {{"item_type", item}, {"quantity", qty}, {"depot_name", "Kasa"}, {"purchase_price_base", cost}});
}

std::vector<std::string> lines(const std::string& report) { return text::split(report, '\n'); }

// Stands for a display currency equal to the base one, so the expected amounts are the plain
// products.
const auto same = [](double v) { return v; };

// Hurda 22 sums to 2 * 100 + 3 * 200 = 800 over a quantity of 5, an average of 160. Boş has no
// quantity and gets no line. The long name is cut to 25 characters, and whole amounts print
// without decimals.
TEST(StockValueReport, OneLinePerItemTypeAndTheTotal) {
    const std::string report = stock_value_report(
        {row("Hurda 22", 2, 100), row("Hurda 22", 3, 200), row("Boş", 0, 50), row("Çeyrek Altın Kolye Modeli Uzun", 1, 1234.5)},
        "EUR", "TRY", same);
    const auto l = lines(report);
    ASSERT_EQ(l.size(), 6u);
    EXPECT_EQ(l[0], "Item Type                 |     Quantity |  Avg. Purchase (EUR) |      Total Value (TRY)");
    EXPECT_EQ(l[1], std::string(84, '-'));
    EXPECT_EQ(l[2], "Hurda 22                  |        5.000 |                  160 |                    800");
    EXPECT_EQ(l[3], "Çeyrek Altın Kolye Modeli |        1.000 |             1,234.50 |               1,234.50");
    EXPECT_EQ(l[4], std::string(84, '='));
    // The label ends at character 60 and the amount at character 83, before the currency code.
    EXPECT_EQ(l[5], std::string(42, ' ') + "TOTAL STOCK VALUE:" + std::string(15, ' ') + "2,034.50 TRY");
    EXPECT_NE(report.back(), '\n');
}

TEST(StockValueReport, NoRowsGiveTheFrameAndZero) {
    const auto l = lines(stock_value_report({row("Boş", 0, 10), row("Eksi", -1, 10)}, "EUR", "USD",
                                            [](double v) { return v / 2; }));
    // Zero and negative quantities are both left out, so only the header, the two rules and the
    // total remain.
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[3], std::string(42, ' ') + "TOTAL STOCK VALUE:" + std::string(22, ' ') + "0 USD");
    // Amounts pass through the display conversion.
    const auto converted = lines(stock_value_report({row("A", 1, 100)}, "EUR", "USD", [](double v) { return v / 2; }));
    EXPECT_NE(converted[2].find("|                     50"), std::string::npos) << converted[2];
}

}  // namespace
}  // namespace varnek::stock

namespace varnek::stock::test {
namespace {

// Two managers over the same data, one for the kind Product and one for Scrap, because each reads
// only the rows of its own kind.
class StockValueReportTest : public StockDbTest {
protected:
    void SetUp() override {
        StockDbTest::SetUp();
        gold = std::make_unique<StockManager>(*data_, "Product");
        scrap = std::make_unique<StockManager>(*data_, "Scrap");
    }
    std::unique_ptr<StockManager> gold, scrap;
};

// Builds one expected line. The padding counts bytes and is an unsigned difference, so it takes
// only basic Latin text no wider than its column; expectations beyond that are written out as
// literals in the tests.
std::string line(const std::string& name, const std::string& qty, const std::string& avg, const std::string& value) {
    const auto left = [](std::string s, std::size_t w) { return s + std::string(w - s.size(), ' '); };
    const auto right = [](std::string s, std::size_t w) { return std::string(w - s.size(), ' ') + s; };
    return left(name, 25) + " | " + right(qty, 12) + " | " + right(avg, 20) + " | " + right(value, 22) + "\n";
}

// The rule is 84 characters long, shorter than a full line, which has 25 + 12 + 20 + 22 characters
// and three separators of 3, 88 in all.
const std::string kHeader = line("Item Type", "Quantity", "Avg. Purchase (EUR)", "Total Value (TRY)") +
                            std::string(84, '-') + "\n";
// The 42 spaces and the 18 characters of the label end at character 60; a space and an amount
// right-aligned to 22 then end at 83. The amount must not be longer than 22.
std::string footer(const std::string& total) {
    return std::string(84, '=') + "\n" + std::string(60 - 18, ' ') + "TOTAL STOCK VALUE: " +
           std::string(22 - total.size(), ' ') + total + " TRY";
}
double unchanged(double v) { return v; }

// Bilezik adds up to 2 * 100 + 3 * 200 = 800 over both depots. The rows marked below as emptied,
// deleted or of another kind must not add a line or change a sum.
TEST_F(StockValueReportTest, SumsPerItemTypeOverEveryDepotInCodePointOrder) {
    const std::string ana = add_depot("Ana"), vitrin = add_depot("Vitrin");
    add_row(ana, "Bilezik", 2, 100, "2026-01-01 10:00:00");
    add_row(vitrin, "Bilezik", 3, 200, "2026-01-02 10:00:00");  // another depot: the same line
    add_row(ana, "bilezik", 1, 50, "2026-01-01 10:00:00", "b-1");  // another name to the shop
    add_row(ana, "Çeyrek", 1, 10, "2026-01-01 10:00:00", "c-1");
    add_row(ana, "Zincir", 0, 900, "2026-01-01 10:00:00");   // emptied
    add_row(ana, "Zincir", -1, 900, "2026-01-03 10:00:00", "z-1");
    add_row(ana, "Kolye", 4, 10, "2026-01-01 10:00:00", "", "Product", 0, /*deleted=*/true);
    add_row(ana, "Bilezik", 9, 10, "2026-01-01 10:00:00", "", "Scrap");  // another kind
    // The cost is cleared after the insert, so the row has a quantity but a NULL price when the
    // sums are read.
    stock_db().execute("UPDATE stock_items SET purchase_price_base = NULL WHERE item_type_name = 'Çeyrek'");

    const auto lines = stock_value_by_type(*gold);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].item_type, "Bilezik");
    EXPECT_DOUBLE_EQ(lines[0].quantity, 5);
    EXPECT_DOUBLE_EQ(lines[0].value, 800);
    // Names differing only in case stay separate lines, with the capital B sorted before the small
    // b.
    EXPECT_EQ(lines[1].item_type, "bilezik");
    EXPECT_EQ(lines[2].item_type, "Çeyrek");  // after every basic Latin letter
    EXPECT_DOUBLE_EQ(lines[2].value, 0);      // no unit cost counts 0

    EXPECT_EQ(stock_value_report_text({lines[0]}, "EUR", "TRY", unchanged),
              kHeader + line("Bilezik", "5.000", "160", "800") + footer("800"));
}

// The wide quantity and the name with Ç are compared as literals because the line helper can pad
// neither. Quantity and value are equal in the first case, so the average is 1.
TEST_F(StockValueReportTest, ReportTextLayout) {
    // A quantity wider than its column widens its line instead of being cut.
    EXPECT_EQ(stock_value_report_text({{"Hurda", 123456789.5, 123456789.5}}, "EUR", "TRY", unchanged),
              kHeader + "Hurda                     | 123,456,789.500 |                    1 |         123,456,789.50\n" +
                  footer("123,456,789.50"));
    // The total line ends at character 83; padding counts characters, not
    // the bytes of "Ç".
    const std::string text = stock_value_report_text({{"Çeyrek", 2, 20}}, "EUR", "TRY", unchanged);
    EXPECT_NE(text.find("\nÇeyrek                    | "), std::string::npos);
    // The size is in bytes, which equals characters here because the total line holds no letter
    // outside basic Latin: 83, then a space and TRY.
    EXPECT_EQ(text.substr(text.rfind('\n') + 1).size(), 83u + 4u);
    // Values pass through the display conversion, the total once.
    EXPECT_EQ(stock_value_report_text({{"A", 1, 10}, {"B", 1, 20}}, "EUR", "TRY", [](double v) { return v * 2; }),
              kHeader + line("A", "1.000", "10", "20") + line("B", "1.000", "20", "40") + footer("60"));
}

TEST_F(StockValueReportTest, DepotExportListsGoldThenScrapPerItemTypeWithEmptiedRows) {
    // The second depot differs only by a trailing space; its Kolye row must not slip into the
    // export of Ana.
    const std::string ana = add_depot("Ana"), other = add_depot("Ana ");
    // The scrap row is added first, so its place at the end below comes from the sorting and not
    // from the order of insertion.
    add_row(ana, "Hurda", 12.5, 1000, "2026-01-01 10:00:00", "", "Scrap");
    add_row(ana, "Bilezik", 1, 700, "2026-01-01 10:00:00", "B-2");
    add_row(ana, "Hurda", 1, 500, "2026-01-02 10:00:00", "H-1");
    add_row(ana, "Hurda", 0, 300, "2026-01-03 10:00:00");  // emptied: exported too
    add_row(ana, "", 1, 5, "2026-01-01 10:00:00", "X-1");  // no name: first
    add_row(ana, "Çeyrek", 2, 100, "2026-01-01 10:00:00", "", "Ziynet");  // Ziynet is left out
    add_row(other, "Kolye", 1, 100, "2026-01-01 10:00:00");
    // Five rows are expected: the nameless one, Bilezik, two Hurda pieces of kind Product and one
    // of kind Scrap. Product rows carry the label Altın and Scrap rows the label Hurda.
    const auto rows = depot_export_rows(*gold, *scrap, "Ana");
    ASSERT_EQ(rows.size(), 5u);
    std::vector<std::pair<std::string, std::string>> order;
    for (const auto& r : rows) order.emplace_back(r.item_type, r.type);
    EXPECT_EQ(order[0], (std::pair<std::string, std::string>{"", "Altın"}));
    EXPECT_EQ(order[1], (std::pair<std::string, std::string>{"Bilezik", "Altın"}));
    // One item type: the gold rows before the scrap row.
    EXPECT_EQ(order[2].second, "Altın");
    EXPECT_EQ(order[3].second, "Altın");
    EXPECT_EQ(order[4], (std::pair<std::string, std::string>{"Hurda", "Hurda"}));
    // 12.5 at a cost of 1000 each.
    EXPECT_DOUBLE_EQ(rows[4].value, 12500);
    // The depot name must match exactly, including its case; an unknown name gives no rows rather
    // than an error.
    EXPECT_TRUE(depot_export_rows(*gold, *scrap, "ANA").empty());
}

}  // namespace
}  // namespace varnek::stock::test
