// The program on a Turkish desktop: this binary runs under tr_TR.UTF-8 with
// the Qt application object of every test binary, and takes the desktop's
// locale into the C library as Qt does, so that the C library's decimal mark
// is ",". Numbers read from the server, typed, written and booked must come
// out exactly as they do under the C locale.

#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "core/config/formats.h"
#include "core/datetime.h"
#include "core/decimal.h"
#include "core/json.h"
#include "core/number_text.h"
#include "core/text.h"
#include "modules/calculations/line_arithmetic.h"
#include "modules/cash/currency_manager.h"
#include "modules/sales/booking_readers.h"
#include "modules/stock/row_values.h"
#include "modules/utils/safe_calculator.h"
#include "modules/sales/booking_fixture.h"
#include "ui/crm/crm_manager.h"
#include "ui/dialogs/payment/amount_text.h"

namespace varnek {
namespace {

// The desktop's locale as the C library has it once the application runs;
// refuses loudly where the machine lacks it.
void take_desktop_locale() {
    // An ASSERT returns only from this helper, not from its caller. A caller with more work to do
    // after it must test HasFatalFailure first.
    ASSERT_NE(QApplication::instance(), nullptr);
    const char* requested = std::getenv("LC_ALL");
    ASSERT_NE(requested, nullptr);
    // LC_ALL outranks the other locale variables, and the empty name passed to setlocale below is
    // resolved from the environment, so the variable is checked before it is used.
    ASSERT_STREQ(requested, "tr_TR.UTF-8");
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr)
        << "the tr_TR.UTF-8 locale is not installed on this machine (scripts/install-deps generates it)";
    // Confirms that the comma is really in force; with a point here, the comparisons with the C
    // locale would prove nothing.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
}

// The same work under the C locale, for comparison.
template <typename F>
auto under_c_locale(F work) {
    // setlocale acts on the whole process. The locale is put back from the environment, not from a
    // saved name, so callers must already be running under the desktop's locale. The result is
    // held in out, and so is computed before the switch back.
    std::setlocale(LC_ALL, "C");
    auto out = work();
    std::setlocale(LC_ALL, "");
    return out;
}

// Sets the locale anew before each test, since it is process-wide state that a test can change.
// When the helper fails fatally in SetUp, GoogleTest skips the test body.
class TurkishDesktop : public ::testing::Test {
protected:
    void SetUp() override { take_desktop_locale(); }
};

// The control for the other tests: printf writes a comma and strtod stops at the point, giving
// 1234 for "1234.5000". Code that leaned on either would therefore show wrong numbers in the tests
// below.
TEST_F(TurkishDesktop, TheCLibraryReallyUsesTheDecimalComma) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", 1234.5);
    EXPECT_STREQ(buf, "1234,50");
    EXPECT_EQ(std::strtod("1234.5000", nullptr), 1234.0);
}

// One reader bound to its input. It is a callable and not a finished value because the loop runs
// it twice, once under each locale.
struct Reading {
    const char* what;
    std::function<std::optional<double>()> read;
    std::optional<double> expected;
};

TEST_F(TurkishDesktop, TypedAmountsRatesCellsAndStoredTextsReadAsUnderC) {
    using calculations::parse_decimal_input;
    // The lambdas below capture this by reference, so it must outlive the loop that calls them.
    const Value stored(DecimalText{"1234.5000"});
    // Readers that return a plain double are wrapped in an optional so that they fit the table
    // beside those that can refuse. In "1.234,56" the last mark is the decimal one, giving
    // 1234.56; the calculator row is 1234.5 * 2 = 2469, then 2469 / 4 = 617.25.
    const Reading readings[] = {
        {"typed amount 1.234,56", [] { return number::typed_amount("1.234,56"); }, 1234.56},
        {"typed amount 1234.5", [] { return number::typed_amount("1234.5"); }, 1234.5},
        {"sale line amount", [] { return std::optional(sales::to_float(Value("1.234,56"))); }, 1234.56},
        {"sale line number", [] { return std::optional(sales::to_float(Value("1234.5"))); }, 1234.5},
        {"account amount", [] { return std::optional(crm::CRMManager::_safe_to_float(Value("1.234,56"))); }, 1234.56},
        {"typed into the sale", [] { return std::optional(parse_decimal_input("1.234,56")); }, 1234.56},
        {"rate text", [] { return std::optional(cash::CurrencyManager::_parse_rate(Value("34,5678"))); }, 34.5678},
        {"rate text with point", [] { return std::optional(cash::CurrencyManager::_parse_rate(Value("%2.5"))); }, 2.5},
        {"table cell", [] { return number::cell_number("2,75"); }, 2.75},
        {"dialog field", [] { return number::typed_point(" 1234.5 "); }, 1234.5},
        {"finance field", [] { return number::c_number("1234.5"); }, 1234.5},
        {"stored decimal", [&] { return std::optional(stored.as_double()); }, 1234.5},
        {"stored decimal as number", [&] { return stored.to_number(); }, 1234.5},
        {"row value", [&] { return std::optional(stock::to_float(stored)); }, 1234.5},
        {"text value", [] { return Value("0.125").to_number(); }, 0.125},
        {"decimal", [] { return std::optional(Decimal::parse("1234.56")->to_double()); }, 1234.56},
        {"calculator", [] { return std::optional(utils::_safe_calculate_expression("1234.5 * 2 / 4")); }, 617.25},
        {"JSON", [] { return json::parse(R"({"a": 1234.5})")["a"].to_number(); }, 1234.5},
    };
    for (const Reading& r : readings) {
        // The fixed value catches a reader that is wrong in the same way under both locales, which
        // the comparison on the next line would let pass.
        EXPECT_EQ(r.read(), r.expected) << r.what;
        // The two readings may run in either order: under_c_locale restores the desktop's locale
        // before it returns, so the plain call sees the comma either way.
        EXPECT_EQ(r.read(), under_c_locale(r.read)) << r.what;
    }
}

TEST_F(TurkishDesktop, NumbersAndDatesAreWrittenAsUnderC) {
    using config::format_number;
    const std::function<std::string()> texts[] = {
        [] { return format_number(1234.5); },
        [] { return format_number(Value(DecimalText{"1234.5000"})); },
        [] { return format_number(0.5, 3); },
        [] { return format_number(1234.0); },
        [] { return number::fixed(1234.5, 2); },
        [] { return ui::payment::grouped_text(1234.5, 2); },
        [] { return repr_float(1234.5); },
        [] { return json::dump(Value(Map{{"a", 1234.5}, {"b", 0.1}})); },
        [] { return config::format_date_for_display(std::string("2026-12-19T10:15:02")); },
        [] { return config::parse_date_from_display(Value("19.12.2026 10:15"))->iso(); },
        [] { return DateTime::from_parts(2026, 12, 19, 10, 15, 2, 123)->iso(); },
        [] { return Date{2026, 1, 5}.format("%d.%m.%Y"); },
        [] { return text::lower_ascii("ISTANBUL") + " " + text::upper_ascii("izmir"); },
    };
    // Paired with texts by position. The loop takes its bound from texts alone, so an entry added
    // there needs its partner here at the same place.
    const char* const expected[] = {
        "1,234.50", "1,234.50", "0.500", "1,234", "1234.50", "1,234.50", "1234.5", R"({"a": 1234.5, "b": 0.1})",
        "19.12.2026", "2026-12-19T10:15:00", "2026-12-19T10:15:02.000123", "05.01.2026", "istanbul IZMIR",
    };
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        EXPECT_EQ(texts[i](), expected[i]);
        EXPECT_EQ(texts[i](), under_c_locale(texts[i]));
    }
}

// The booking fixture with the desktop's locale taken first, so that the base class's own set-up
// already runs under the decimal comma.
class TurkishDesktopBooking : public sales::test::BookingDbTest {
protected:
    void SetUp() override {
        take_desktop_locale();
        // A failed ASSERT in the helper does not leave this function, so without this check the
        // base set-up would go on under the wrong locale.
        if (HasFatalFailure()) return;
        BookingDbTest::SetUp();
    }
};

// Covers both directions: 1234.5 and 0.125 are bound to the placeholders and go to the server, and
// the columns come back. A decimal comma slipping into either would change the number or break the
// statement.
TEST_F(TurkishDesktopBooking, DecimalColumnsAndBoundNumbersOfTheServer) {
    const auto row = db().fetch_one(
        "SELECT CAST('1234.5000' AS DECIMAL(19, 4)) AS amount, CAST(0.1 AS DOUBLE) AS ratio, "
        "%s + 0 AS bound, CAST(%s AS DECIMAL(19, 4)) AS typed",
        {1234.5, 0.125});
    ASSERT_TRUE(row);
    // A DECIMAL(19, 4) column arrives as text with all four places, so the text is compared as
    // well as the double.
    EXPECT_EQ(row->get("amount"), Value(DecimalText{"1234.5000"}));
    EXPECT_EQ(row->get("amount").as_double(), 1234.5);
    EXPECT_EQ(row->get("ratio").as_double(), 0.1);
    EXPECT_EQ(row->get("bound").as_double(), 1234.5);
    EXPECT_EQ(row->get("typed"), Value(DecimalText{"0.1250"}));
    EXPECT_EQ(config::format_number(row->get("amount")), "1,234.50");
}

// Sends one sale through the whole booking and then checks what it left behind: the sale's total,
// the single money movement and the remaining stock.
TEST_F(TurkishDesktopBooking, ASaleOf1234_50IsStoredReadBackAndShownAs1234_50) {
    const std::string batch = add_batch(vitrin_, "Bilezik", 5, 900);
    const List lines{Map{{"type", "Bilezik"},
                         {"quantity", "1"},
                         {"unique_barcode", ""},
                         {"unit_price", 1234.5},
                         {"currency", "TRY"},
                         {"subtotal", 1234.5},
                         {"depot_name", "Vitrin"}}};
    // One cash part covers the full price, and every amount in it is the same 1234.5 because the
    // payment is in TRY, like the line and the display currency.
    const List parts{Map{{"method_type", "cash"}, {"account_id", cash_}, {"account_name", "Kasa"},
                         {"amount", 1234.5}, {"original_amount", 1234.5}, {"total_val", 1234.5},
                         {"amount_base", 1234.5}, {"base_amount", 1234.5}, {"currency", "TRY"}}};
    const Map result = service().process_pos_transaction(Map{{"cart", lines},
                                                              {"person_name", "Ayşe Yılmaz"},
                                                              {"stock_type", "Product"},
                                                              {"is_sale", true},
                                                              {"payment_breakdown", parts},
                                                              {"products_sold_data", lines},
                                                              {"display_currency", "TRY"}});
    const std::string sale_id = result.get("sale_id").to_text();
    // 36 characters is the length of a UUID written with hyphens. Stopping here keeps a refused
    // booking from surfacing later as a missing row.
    ASSERT_EQ(sale_id.size(), 36u);

    const auto sale = db().fetch_one("SELECT total_amount FROM sales WHERE id = %s", {sale_id});
    ASSERT_TRUE(sale);
    const Value total = sale->get("total_amount");
    // Read straight from the table: the stored text has the column's four places, and the checks
    // below show that the text and its double are displayed alike.
    EXPECT_EQ(total, Value(DecimalText{"1234.5000"}));
    EXPECT_EQ(total.as_double(), 1234.5);
    EXPECT_EQ(number::fixed(total.as_double(), 2), "1234.50");
    EXPECT_EQ(config::format_number(total), "1,234.50");
    EXPECT_EQ(config::format_number(total.as_double()), "1,234.50");

    const Rows money = rows("financial_transactions");
    // Exactly one movement is expected for one payment part, and the check must stop the test
    // before money[0] is touched.
    ASSERT_EQ(money.size(), 1u);
    EXPECT_EQ(money[0].get("amount").as_double(), 1234.5);
    EXPECT_EQ(config::format_number(money[0].get("amount")), "1,234.50");
    // The batch began with 5 pieces and the sale took 1.
    EXPECT_EQ(quantity_of(batch), 4.0);
}

}  // namespace
}  // namespace varnek
