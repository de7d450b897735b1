// The fixed-width stock value report: its lines, widths and totals.

#include <gtest/gtest.h>

#include "core/db/records.h"
#include "core/text.h"
#include "modules/stock/stock_value_report.h"

namespace varnek::stock {
namespace {

db::Record row(const std::string& item, double qty, double cost) {
    return db::records::StockItem().make(
        {{"item_type", item}, {"quantity", qty}, {"depot_name", "Kasa"}, {"purchase_price_base", cost}});
}

std::vector<std::string> lines(const std::string& report) { return text::split(report, '\n'); }

const auto same = [](double v) { return v; };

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
    EXPECT_EQ(l[5], std::string(42, ' ') + "TOTAL STOCK VALUE:" + std::string(15, ' ') + "2,034.50 TRY");
    EXPECT_NE(report.back(), '\n');
}

TEST(StockValueReport, NoRowsGiveTheFrameAndZero) {
    const auto l = lines(stock_value_report({row("Boş", 0, 10), row("Eksi", -1, 10)}, "EUR", "USD",
                                            [](double v) { return v / 2; }));
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[3], std::string(42, ' ') + "TOTAL STOCK VALUE:" + std::string(22, ' ') + "0 USD");
    // Amounts pass through the display conversion.
    const auto converted = lines(stock_value_report({row("A", 1, 100)}, "EUR", "USD", [](double v) { return v / 2; }));
    EXPECT_NE(converted[2].find("|                     50"), std::string::npos) << converted[2];
}

}  // namespace
}  // namespace varnek::stock
