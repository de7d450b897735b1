// Order, colour and summary of the debt tables.

#include <gtest/gtest.h>

#include "core/db/records.h"
#include "modules/crm/debt_views.h"

namespace varnek::crm {
namespace {

// Makes the record in memory and stores nothing. The given fields replace the defaults, and the
// default date keeps a record dated unless a case clears it.
db::Record debt(Map fields) {
    Map base{{"record_type", "Receivable"}, {"person_full_name", "Ayşe"}, {"transaction_date", "01.01.2025"},
             {"debt_type", "Cash"}};
    for (const auto& [k, v] : fields) base.set(k, v);
    return db::records::DebtRecord().make(base);
}

// The descriptions serve as labels, so an order can be compared as a plain list of words.
std::vector<std::string> descriptions(const std::vector<db::Record>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.text("description"));
    return out;
}

TEST(DebtViews, OrderByCalendarDateWithUndatedAtTheEnd) {
    // Compared as text, "12.12.2024" would come after "05.01.2025", so the expected order proves
    // that the dates are read as dates. Two records share a day and are told apart by created_at.
    // The undated one is last in both directions, so one order is not simply the reverse of the
    // other.
    const std::vector<db::Record> records{
        debt({{"transaction_date", "12.12.2024"}, {"description", "dec"}}),
        debt({{"transaction_date", ""}, {"description", "none"}}),
        debt({{"transaction_date", "05.01.2025"}, {"description", "jan-early"}, {"created_at", "2025-01-05 09:00"}}),
        debt({{"transaction_date", "05.01.2025"}, {"description", "jan-late"}, {"created_at", "2025-01-05 10:00"}}),
    };
    EXPECT_EQ(descriptions(debts_newest_first(records)),
              (std::vector<std::string>{"jan-late", "jan-early", "dec", "none"}));
    EXPECT_EQ(descriptions(debts_oldest_first(records)),
              (std::vector<std::string>{"dec", "jan-early", "jan-late", "none"}));
}

TEST(DebtViews, RowTone) {
    const Date today = Date::today();
    const auto day = [&](int offset) { return today.add_days(offset).format("%d.%m.%Y"); };
    // A debt due today is not yet overdue. "2025-01-31" is not in the day.month.year form and so
    // gives no warning, although the day is past. Paid wins over an overdue date.
    const struct {
        Map fields;
        DebtRowTone tone;
    } cases[] = {
        {{{"due_date", day(-1)}}, DebtRowTone::overdue},
        {{{"due_date", day(0)}}, DebtRowTone::normal},
        {{{"due_date", day(3)}}, DebtRowTone::normal},
        {{{"due_date", "2025-01-31"}}, DebtRowTone::normal},
        {{{"due_date", ""}}, DebtRowTone::normal},
        {{{"due_date", day(-1)}, {"is_paid", true}}, DebtRowTone::paid},
    };
    for (const auto& c : cases) EXPECT_EQ(debt_row_tone(debt(c.fields), today), c.tone) << c.fields.get("due_date").to_text();
}

TEST(DebtViews, SummaryPerCurrencyAndProduct) {
    // TRY adds 1000 and 600 - 100 to 1,500, and whole sums print without decimals, unlike 20.50.
    // EUR has only 0.005 left and drops out, as do the paid GBP debt and the goods without a type.
    // The product leaves 3 - 0.5 = 2.500.
    const std::vector<db::Record> records{
        debt({{"currency", "TRY"}, {"total_amount_base", 1000.0}}),
        debt({{"currency", "TRY"}, {"total_amount_base", 600.0}, {"paid_amount_base", 100.0}}),
        debt({{"currency", "USD"}, {"total_amount_base", 20.5}}),
        debt({{"currency", "EUR"}, {"total_amount_base", 5.0}, {"paid_amount_base", 4.995}}),
        debt({{"currency", "GBP"}, {"total_amount_base", 50.0}, {"is_paid", true}}),
        debt({{"debt_type", "Product"}, {"product_type", "22 Ayar <Bilezik>"}, {"product_quantity", 3.0},
              {"paid_quantity", 0.5}}),
        debt({{"debt_type", "Product"}, {"product_type", ""}, {"product_quantity", 9.0}}),
    };
    // The title and the product name are escaped, as both end up inside markup.
    EXPECT_EQ(debt_summary_html("Alacak & Toplam", records),
              "<b>Alacak &amp; Toplam</b><br>1,500 TRY | 20.50 USD<br>2.500 22 Ayar &lt;Bilezik&gt;");
}

TEST(DebtViews, SummaryOfNothingOpenIsZero) {
    // With nothing to list, a plain 0 keeps the line from being blank.
    EXPECT_EQ(debt_summary_html("T", {}), "<b>T</b><br>0");
    EXPECT_EQ(debt_summary_html("T", {debt({{"total_amount_base", 10.0}, {"paid_amount_base", 10.0}})}),
              "<b>T</b><br>0");
    // Overpaid money lowers its currency's sum.
    EXPECT_EQ(debt_summary_html("T", {debt({{"currency", "TRY"}, {"total_amount_base", 100.0}}),
                                      debt({{"currency", "TRY"}, {"total_amount_base", 10.0}, {"paid_amount_base", 30.0}})}),
              "<b>T</b><br>80 TRY");
}

}  // namespace
}  // namespace varnek::crm
