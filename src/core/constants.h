#pragma once
// The fixed vocabularies of the system. Records, rows and comparisons hold
// the value texts, never the members: a member equals only itself, and
// value() gives the text it travels as.

#include <array>
#include <span>
#include <string_view>

namespace varnek::constants {

enum class TransactionType { INCOME, EXPENSE };
enum class StockType { PRODUCT, ZIYNET, SCRAP };
enum class OperationType { SALE, PURCHASE, TRANSFER, MANUAL_IN, MANUAL_OUT };
enum class CurrencyType { TRY, USD, EUR, GBP };

template <typename E>
struct EnumMember {
    E member;
    std::string_view name;
    std::string_view value;
};

template <typename E>
struct EnumTable;

template <>
struct EnumTable<TransactionType> {
    static constexpr std::array<EnumMember<TransactionType>, 2> members{{
        {TransactionType::INCOME, "INCOME", "Income"},
        {TransactionType::EXPENSE, "EXPENSE", "Expense"},
    }};
};

template <>
struct EnumTable<StockType> {
    static constexpr std::array<EnumMember<StockType>, 3> members{{
        {StockType::PRODUCT, "PRODUCT", "Product"},
        {StockType::ZIYNET, "ZIYNET", "Ziynet"},
        {StockType::SCRAP, "SCRAP", "Scrap"},
    }};
};

template <>
struct EnumTable<OperationType> {
    static constexpr std::array<EnumMember<OperationType>, 5> members{{
        {OperationType::SALE, "SALE", "Sat\u0131\u015f"},
        {OperationType::PURCHASE, "PURCHASE", "Al\u0131\u015f"},
        {OperationType::TRANSFER, "TRANSFER", "Transfer"},
        {OperationType::MANUAL_IN, "MANUAL_IN", "Manuel Giri\u015f"},
        {OperationType::MANUAL_OUT, "MANUAL_OUT", "Manuel \u00c7\u0131k\u0131\u015f"},
    }};
};

template <>
struct EnumTable<CurrencyType> {
    static constexpr std::array<EnumMember<CurrencyType>, 4> members{{
        {CurrencyType::TRY, "TRY", "TRY"},
        {CurrencyType::USD, "USD", "USD"},
        {CurrencyType::EUR, "EUR", "EUR"},
        {CurrencyType::GBP, "GBP", "GBP"},
    }};
};

// The members in declaration order.
template <typename E>
constexpr std::span<const EnumMember<E>> members() {
    return EnumTable<E>::members;
}

template <typename E>
constexpr const EnumMember<E>& entry(E e) {
    for (const auto& m : EnumTable<E>::members)
        if (m.member == e) return m;
    return EnumTable<E>::members[0];  // unreachable for a declared member
}

// The text the member travels as ("Ziynet", "Manuel Çıkış").
template <typename E>
constexpr std::string_view value(E e) {
    return entry(e).value;
}

// The member's own name ("ZIYNET").
template <typename E>
constexpr std::string_view name(E e) {
    return entry(e).name;
}

}  // namespace varnek::constants
