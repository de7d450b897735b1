/*
 * Holds the enumeration tables behind members<E>() to their exact texts, names and order.
 * values<E>() reduces a table to its texts, so that whole lists are compared and a missing, added
 * or moved member fails just as a changed text does.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config/constants.h"
#include "core/constants.h"

namespace varnek::constants {
namespace {

template <typename E>
std::vector<std::string> values() {
    std::vector<std::string> out;
    for (const auto& m : members<E>()) out.emplace_back(m.value);
    return out;
}

TEST(Enumerations, MembersInDeclarationOrderWithTheirExactTexts) {
    EXPECT_EQ(values<TransactionType>(), (std::vector<std::string>{"Income", "Expense"}));
    EXPECT_EQ(values<StockType>(), (std::vector<std::string>{"Product", "Ziynet", "Scrap"}));
    // Dotless i (U+0131), s with cedilla (U+015F) and capital C with
    // cedilla (U+00C7), not their Latin look-alikes.
    EXPECT_EQ(values<OperationType>(),
              (std::vector<std::string>{"Sat\xC4\xB1\xC5\x9F", "Al\xC4\xB1\xC5\x9F", "Transfer",
                                        "Manuel Giri\xC5\x9F", "Manuel \xC3\x87\xC4\xB1k\xC4\xB1\xC5\x9F"}));
    // The plain ASCII spelling must not match; a comparison with it would miss the stored text.
    EXPECT_NE(value(OperationType::MANUAL_OUT), "Manuel Cikis");
    EXPECT_EQ(value(StockType::ZIYNET), "Ziynet");
    EXPECT_EQ(name(StockType::ZIYNET), "ZIYNET");
}

TEST(Enumerations, CurrenciesAreTheSupportedListAndEqualTheirNames) {
    // The comparison includes the order, so a new currency has to enter both lists at the same
    // place.
    EXPECT_EQ(values<CurrencyType>(), config::SUPPORTED_CURRENCIES());
    for (const auto& m : members<CurrencyType>()) EXPECT_EQ(m.name, m.value);
    EXPECT_EQ(members<CurrencyType>().back().member, CurrencyType::GBP);
}

TEST(Enumerations, ValuesAreUniqueWithinEachEnumeration) {
    auto unique = [](std::vector<std::string> v) {
        // adjacent_find compares neighbours alone, so equal texts must first be brought together;
        // the sort works on a copy.
        std::sort(v.begin(), v.end());
        return std::adjacent_find(v.begin(), v.end()) == v.end();
    };
    EXPECT_TRUE(unique(values<TransactionType>()));
    EXPECT_TRUE(unique(values<StockType>()));
    EXPECT_TRUE(unique(values<OperationType>()));
    EXPECT_TRUE(unique(values<CurrencyType>()));
}

}  // namespace
}  // namespace varnek::constants
