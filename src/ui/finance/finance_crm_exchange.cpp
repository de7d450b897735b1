// The two legs of a customer's exchange, booked on the cursor of the
// customer-statement posting that calls for them: each leg is a money row on
// a cash or card account or a stock movement in a depot.

#include <cmath>
#include <cstdlib>

#include "core/config/app_config.h"
#include "core/config/constants.h"
#include "core/config/formats.h"
#include "core/text.h"
#include "modules/cash/account_managers.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/financial_transaction_manager.h"
#include "ui/finance/exchange_stock_legs.h"
#include "ui/finance/finance_manager.h"

namespace varnek::finance {

namespace {

constexpr const char* MISSING_DATA = "Eksik veri: Miktar veya tür girilmedi.";

std::string type_of(const Map& data, const char* key) {
    const Value& v = data.get(key);
    return v.is_null() ? std::string() : text::strip(v.to_text());
}

// A missing or empty value is 0; a number as it is; a text must read as one
// plain finite number (a decimal comma does not).
double number_of(const Map& data, const char* key) {
    const Value& v = data.get(key);
    if (!v.truthy()) return 0.0;
    if (v.is_bool()) return 1.0;
    if (v.is_number()) {
        const double d = v.as_double();
        if (!std::isfinite(d)) throw InvalidValueError(std::string("Geçersiz sayı: ") + key);
        return d;
    }
    const std::string s = text::strip(v.to_text());
    char* end = nullptr;
    const double d = s.find_first_not_of("0123456789.+-eE") == std::string::npos ? std::strtod(s.c_str(), &end) : NAN;
    if (!std::isfinite(d) || end != s.c_str() + s.size())
        throw InvalidValueError("could not convert string to float: '" + v.to_text() + "'");
    return d;
}

bool is_currency(const std::string& type) {
    const auto& codes = config::SUPPORTED_CURRENCIES();
    return std::find(codes.begin(), codes.end(), type) != codes.end();
}

}  // namespace

FinanceManager::ExchangeEndpoint FinanceManager::resolve_account_and_manager(const Value& account_data) {
    ExchangeEndpoint out;
    if (!account_data.is_list() || account_data.as_list().size() < 2) return out;
    const List& parts = account_data.as_list();
    out.role = text::lower_ascii(text::strip(parts[0].is_null() ? "" : parts[0].to_text()));
    const std::string id = parts[1].is_null() ? "" : parts[1].to_text();
    if (out.role == "depot") {
        out.depot_name = id;
        return out;
    }
    if (out.role != "cash" && out.role != "card") return out;
    // The ids come with the posting, not from a pick-list of this user.
    if (!ui::user_may_use_account(main_app.current_user(), out.role, id)) throw PermissionError(ACCOUNT_NOT_PERMITTED);
    auto& managers = managers_of(out.role);
    if (auto it = managers.find(id); it != managers.end()) out.manager = it->second;
    out.account = find_account_record(id);
    return out;
}

void FinanceManager::_execute_exchange_transaction_from_crm(const Map& data, db::Cursor* cursor) {
    const std::string out_type = type_of(data, "out_type");
    const std::string in_type = type_of(data, "in_type");
    const double out_amount = number_of(data, "out_amount");
    const double in_amount = number_of(data, "in_amount");
    number_of(data, "out_gram");  // read like the others, so a bad value is refused before any write
    const double in_gram = number_of(data, "in_gram");
    if (out_type.empty() || in_type.empty() || out_amount <= 0 || in_amount <= 0) throw InvalidValueError(MISSING_DATA);

    const ExchangeEndpoint from = resolve_account_and_manager(data.get("out_account"));
    const ExchangeEndpoint to = resolve_account_and_manager(data.get("in_account"));
    const std::string date = data.get("date").truthy() ? data.get("date").to_text() : today_text();
    std::string base = data.get("description").is_null() ? "" : text::strip(data.get("description").to_text());
    if (base.empty()) base = "Çeviri";
    const std::string exchange_id = new_operation_id();
    const auto& log = config::logger();
    auto money_role = [](const std::string& role) { return role == "cash" || role == "card"; };

    if (is_currency(out_type) && money_role(from.role) && from.manager) {
        const std::string desc = base + " (Çıkan: " + config::format_number(out_amount) + " " + out_type + ")";
        from.manager->add_item(money_leg(date, "Expense", out_amount, out_type, desc, exchange_id), cursor);
    } else if (is_currency(out_type)) {
        log.info("Exchange source currency leg skipped (no cash/card account selected).");
    } else if (from.role == "depot" && !from.depot_name.empty()) {
        book_stock_out(out_type, out_amount, from, cursor);
    } else {
        log.warning("Exchange source stock leg skipped (no depot selected).");
    }

    if (is_currency(in_type) && money_role(to.role) && to.manager) {
        const std::string desc = base + " (Giren: " + config::format_number(in_amount) + " " + in_type + ")";
        to.manager->add_item(money_leg(date, "Income", in_amount, in_type, desc, exchange_id), cursor);
    } else if (is_currency(in_type)) {
        log.info("Exchange destination currency leg skipped (no cash/card account selected).");
    } else if (to.role == "depot" && !to.depot_name.empty()) {
        book_stock_in(in_type, in_amount, in_gram, to, cursor);
    } else {
        log.warning("Exchange destination stock leg skipped (no depot selected).");
    }
}

// Stock that leaves: Ziynet when a Ziynet kind has the name, else scrap when
// a scrap kind has it, else gold products. Stock that does not move (no such
// depot, too little of it) raises, so the whole posting rolls back.
void FinanceManager::book_stock_out(const std::string& type, double amount, const ExchangeEndpoint& from,
                                    db::Cursor* cursor) {
    if (!stock_legs_) throw InvalidValueError("Stok hareketi yapılamadı: stok defteri yok.");
    StockKind kind = StockKind::GoldProduct;
    if (stock_legs_->find_definition(StockKind::Ziynet, type)) {
        kind = StockKind::Ziynet;
    } else if (stock_legs_->find_definition(StockKind::Scrap, type)) {
        kind = StockKind::Scrap;
    }
    if (!stock_legs_->remove_stock(kind, type, amount, from.depot_name, cursor))
        throw InvalidValueError("Stok çıkışı yapılamadı: " + type + " (" + from.depot_name + ")");
}

// Stock that comes in: the first of gold products, Ziynet and scrap that
// defines the name decides the kind, and its default purchase price is the
// unit cost. A name no kind defines, or a depot that does not exist, raises.
void FinanceManager::book_stock_in(const std::string& type, double amount, double grams, const ExchangeEndpoint& to,
                                   db::Cursor* cursor) {
    if (!stock_legs_) throw InvalidValueError("Stok hareketi yapılamadı: stok defteri yok.");
    std::optional<StockDefinition> definition;
    StockKind kind = StockKind::GoldProduct;
    for (StockKind k : {StockKind::GoldProduct, StockKind::Ziynet, StockKind::Scrap}) {
        if ((definition = stock_legs_->find_definition(k, type))) {
            kind = k;
            break;
        }
    }
    if (!definition) throw InvalidValueError("Ürün tanımı bulunamadı: " + type);
    if (!stock_legs_->depot_exists(to.depot_name, cursor))
        throw InvalidValueError("Depo bulunamadı: " + to.depot_name);
    const double unit_cost =
        currency_manager._convert_to_base_currency(definition->default_purchase_price, definition->purchase_currency);
    if (grams > 0) {
        stock_legs_->add_stock_item(kind,
                                    {{"item_type", Value(type)},
                                     {"quantity", Value(amount)},
                                     {"quantity_gr", Value(grams)},
                                     {"unique_barcode", Value("")},
                                     {"depot_name", Value(to.depot_name)},
                                     {"purchase_price_base", Value(unit_cost)}},
                                    cursor);
    } else {
        stock_legs_->add_or_update_stock(kind, type, amount, unit_cost, to.depot_name, cursor);
    }
}

}  // namespace varnek::finance
