// The two legs of a customer's exchange, booked on the cursor of the
// customer-statement posting that calls for them: the posting's data is read
// and its accounts resolved here, and the money posting service books each
// leg as a money row on a cash or card account or a stock movement in a
// depot.

#include <cmath>
#include <cstdlib>

#include "core/number_text.h"
#include "core/text.h"
#include "modules/cash/money_posting_service.h"
#include "ui/finance/finance_manager.h"

namespace varnek::finance {

namespace {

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
    const auto d = number::c_number(text::strip(v.to_text()));
    if (!d) throw InvalidValueError("could not convert string to float: '" + v.to_text() + "'");
    return *d;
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
    const double out_gram = number_of(data, "out_gram");  // read like the others, so a bad value is refused
    const double in_gram = number_of(data, "in_gram");
    if (out_type.empty() || in_type.empty() || out_amount <= 0 || in_amount <= 0)
        throw InvalidValueError(cash::EXCHANGE_MISSING_DATA);

    const ExchangeEndpoint from = resolve_account_and_manager(data.get("out_account"));
    const ExchangeEndpoint to = resolve_account_and_manager(data.get("in_account"));
    auto side = [](const std::string& type, double amount, double grams, const ExchangeEndpoint& end) {
        return cash::ExchangeSide{type, amount, grams, end.role, end.manager.get(), end.depot_name};
    };
    posting_.post_customer_exchange(
        {side(out_type, out_amount, out_gram, from), side(in_type, in_amount, in_gram, to),
         data.get("date").truthy() ? data.get("date").to_text() : today_text(),
         data.get("description").is_null() ? "" : text::strip(data.get("description").to_text())},
        cursor);
}

}  // namespace varnek::finance
