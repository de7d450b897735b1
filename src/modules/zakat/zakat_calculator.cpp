/*
 * Values metal and money in one target currency, subtracts the debts and compares the net with the
 * nisab. calculate_report() draws its figures from books_, calculate_guest_zakat() from its input,
 * and both take prices and exchange rates from cm_. The rates are fetched before the cache is
 * read, because _get_base_prices() looks only at the cache it is given. Metal is brought to fine
 * grams through _get_purity_factor() before it meets a price, except for the guest's plain gram
 * fields.
 */
#include "modules/zakat/zakat_calculator.h"

#include <QRegularExpression>
#include <QString>

#include <cmath>
#include <cstdlib>
#include <tuple>

#include "core/errors.h"
#include "core/number_text.h"
#include "core/tolerances.h"

namespace varnek::zakat {
namespace {

// Default Unicode lower-casing, the same in every interface language.
std::string lower(const std::string& s) { return QString::fromStdString(s).toLower().toStdString(); }

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// A match anywhere in the lower-cased name is enough, with or without the Turkish letters.
bool is_silver_category(const std::string& category) {
    const std::string c = lower(category);
    return contains(c, "gümüş") || contains(c, "gumus");
}

// A guest amount: a number, or numeric text with blanks around it.
std::optional<double> read_amount(const Value& v) {
    // An empty optional means the value cannot be read, while null or empty text is a plain 0. The
    // guest calculation skips both, since it wants amounts above 0.
    if (v.is_null()) return 0.0;
    if (v.is_bool()) return v.as_bool() ? 1.0 : 0.0;
    if (v.is_number()) {
        double d = v.as_double();
        // Infinity and NaN are turned away because they would spread into the totals.
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    if (v.is_string()) {
        if (v.as_string().empty()) return 0.0;
        return number::plain_decimal(QString::fromStdString(v.as_string()).trimmed().toStdString());
    }
    return std::nullopt;
}

// A field a record must have: a missing one ends the calculation.
const Value& field(const Map& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end()) throw InvalidValueError(std::string("Kayıtta alan yok: ") + key);
    return it->second;
}

// A null counts as 0, but a missing key still throws in field().
double number_field(const Map& record, const char* key) {
    const Value& v = field(record, key);
    return v.is_null() ? 0.0 : v.as_double();
}

std::string text_field(const Map& record, const char* key) { return field(record, key).to_text(); }

// The cast cuts the fraction off, so a caller that wants rounding must round first, as the product
// loop does with std::nearbyint().
std::string whole(double d) { return std::to_string(static_cast<long long>(d)); }

Map detail_line(const std::string& group, const std::string& name, const std::string& karat, double gross,
                double pure, double value) {
    return Map{{"group", group}, {"name", name}, {"karat", karat},
               {"gross", gross}, {"pure", pure}, {"value", value}};
}

// Grams per Ziynet piece from the kind's name, the first hint found.
std::pair<double, std::string> ziynet_weight_from_name(const std::string& item_type) {
    const std::string n = lower(item_type);
    static const std::pair<const char*, double> hints[] = {
        {"çeyrek", 1.75}, {"yarım", 3.5}, {"tam", 7.0}, {"ata", 7.2}};
    // The order of the hints decides when a name holds two of them: "yarım ata" weighs 3.5 g, not
    // 7.2 g.
    for (const auto& [hint, grams] : hints)
        if (contains(n, hint)) return {grams, repr_float(grams)};
    // With no hint the weight is 0, so the piece is still listed in the report but adds nothing.
    return {0.0, "0"};
}

}  // namespace

const std::vector<std::pair<std::string, double>>& ZakatCalculator::MILYEM_MAP() {
    static const std::vector<std::pair<std::string, double>> table = {
        {"24", 0.995},  {"has", 0.995}, {"999", 0.999}, {"995", 0.995}, {"22", 0.916},
        {"916", 0.916}, {"21", 0.875},  {"18", 0.75},   {"750", 0.75},  {"14", 0.585},
        {"585", 0.585}, {"8", 0.333},   {"gumus", 1.0}, {"925", 0.925}, {"1000", 1.0},
    };
    return table;
}

double ZakatCalculator::_get_purity_factor(const Value& karat_str, const std::string& category) {
    QString k = QString::fromStdString(karat_str.to_text()).toLower().trimmed();
    k.remove(QStringLiteral("ayar"));
    // "22 Ayar" and "22K" both end as "22"; the second trim removes the blank left behind by the
    // dropped word.
    k.remove(QLatin1Char('k'));
    const std::string karat = k.trimmed().toStdString();

    // Silver does not use the table: "925" gives 0.925, and text other than the three finenesses
    // listed here counts as fully fine.
    if (is_silver_category(category)) {
        if (karat == "925" || karat == "900" || karat == "800") return number::plain_decimal(karat).value_or(0.0) / 1000.0;
        return 1.0;
    }
    // The table goes before the arithmetic below because the two differ: "22" gives 0.916 here,
    // where 22/24 would be about 0.9167, and "24" gives 0.995 instead of 1.
    for (const auto& [key, factor] : MILYEM_MAP())
        if (key == karat) return factor;

    const std::optional<double> n = number::plain_decimal(karat);
    // Text that is not a number is taken as 22 karat. Scrap without a definition gets here with
    // "hurda".
    if (!n) return 0.916;
    // Up to 24 a number is a karat (20 karat is 20/24 fine), above it a
    // fineness in thousandths; 1 or less is already a factor.
    if (*n > 24.0) return *n / 1000.0;
    if (*n > 1.0) return *n / 24.0;
    return *n;
}

Map ZakatCalculator::_get_base_prices(const Value& rates) {
    Map prices{{"gold", 0.0}, {"silver", 0.0}};
    for (const auto& [metal, instrument] : {std::pair{"gold", "gram-altin"}, std::pair{"silver", "gumus"}}) {
        // Each metal on its own: a bad item leaves only that price at 0.
        try {
            if (!rates.is_map()) throw InvalidValueError("rate cache is not a map");
            // An instrument absent from the cache is handed on as an empty map.
            const Value item = rates.as_map().get(instrument, Value(Map{}));
            const auto [buy, sell] = cm_._extract_buy_sell(item);
            // The buying price is used, and the selling price only when buying is 0.
            prices.set(metal, buy != 0.0 ? buy : sell);
        } catch (const std::exception&) {
            prices.set(metal, 0.0);
        }
    }
    return prices;
}

// A rate of NaN or infinity becomes 0, so the amount drops out instead of spoiling the sums. An
// exception from the rate source still reaches the caller.
double ZakatCalculator::rate_or_zero(const std::string& from, const std::string& to) {
    const double rate = cm_.get_exchange_rate(from, to);
    return std::isfinite(rate) ? rate : 0.0;
}

ZakatCalculator::Prices ZakatCalculator::report_prices(const std::string& target) {
    cm_._fetch_all_rates();
    const Map base = _get_base_prices(cm_.rates_cache());
    double rate = 1.0;
    try {
        rate = cm_.get_exchange_rate("TRY", target);
    } catch (const std::exception&) {
        rate = 1.0;  // metal prices stay at their TRY figures
    }
    return {base.get("gold").as_double() * rate, base.get("silver").as_double() * rate};
}

// Differs from report_prices() when the rate fails: an exception ends the calculation, and a rate
// that is not finite makes both prices 0, so the nisab cannot be reached.
ZakatCalculator::Prices ZakatCalculator::guest_prices(const std::string& target) {
    cm_._fetch_all_rates();
    const Map base = _get_base_prices(cm_.rates_cache());
    const double rate = rate_or_zero("TRY", target);
    return {base.get("gold").as_double() * rate, base.get("silver").as_double() * rate};
}

std::string ZakatCalculator::hawl_status(const std::string& start_date, const QDate& today) {
    static const QRegularExpression pattern(QStringLiteral(R"(^(\d{1,2})\.(\d{1,2})\.(\d{4})$)"));
    const QRegularExpressionMatch m = pattern.match(QString::fromStdString(start_date));
    if (!m.hasMatch()) return "Tarih Hatalı";
    // The text runs day, month, year, and QDate wants them the other way round.
    const QDate start(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    // The pattern checks only the shape; 31.02.2024 matches it and is rejected here.
    if (!start.isValid()) return "Tarih Hatalı";
    // Whole days from midnight of the start date to now, rounded down: the
    // number of calendar days between the two dates.
    const qint64 days = start.daysTo(today);
    // Day 354 itself counts as complete. After 100 days 254 are left, and a start date 10 days
    // ahead gives 364.
    if (days >= HAWL_DAYS) return "Yıl Doldu (Farz)";
    return std::to_string(HAWL_DAYS - days) + " gün kaldı";
}

Map ZakatCalculator::calculate_report(const std::optional<std::string>& nisap_start_date_str) {
    const std::string target = books_.display_currency();
    const Prices prices = report_prices(target);

    List details;
    double gold_pure = 0.0, silver_pure = 0.0, total_cash = 0.0, total_debts = 0.0;

    for (const Map& row : books_.stock_items(StockKind::Product)) {
        const double quantity = number_field(row, "quantity");
        if (quantity <= 0) continue;
        const std::string item_type = text_field(row, "item_type");
        const std::optional<Map> def = books_.find_definition(StockKind::Product, item_type);
        // A product without a definition is treated as 22 karat gold.
        const std::string category = def ? text_field(*def, "category") : "Altın";
        const std::string karat = def ? text_field(*def, "karat_purity") : "22";
        const bool silver = is_silver_category(category);
        const double weight = number_field(row, "quantity_gr");
        // A row without a weight above 0 uses its quantity as the gross weight.
        const double gross = weight > 0 ? weight : quantity;
        const double factor = _get_purity_factor(karat, category);
        // 10 g of 22 karat gold gives 9.16 g pure, and its detail line shows the karat as "22
        // (916)".
        const double pure = gross * factor;
        const double value = pure * (silver ? prices.silver : prices.gold);
        (silver ? silver_pure : gold_pure) += pure;
        details.push_back(detail_line(silver ? "Gümüş" : "Altın", item_type,
                                      karat + " (" + whole(std::nearbyint(factor * 1000)) + ")", gross, pure,
                                      value));
    }

    for (const Map& row : books_.stock_items(StockKind::Ziynet)) {
        const double quantity = number_field(row, "quantity");
        if (quantity <= 0) continue;
        const std::string item_type = text_field(row, "item_type");
        const std::optional<Map> def = books_.find_definition(StockKind::Ziynet, item_type);
        double per_piece = 0.0;
        std::string per_piece_text;
        if (def && def->contains("default_weight_gr")) {
            per_piece = number_field(*def, "default_weight_gr");
            per_piece_text = repr_float(per_piece);
        }
        // A definition whose weight is missing, null or not above 0 falls back to the name. Three
        // "çeyrek" pieces at 22 karat then weigh 3 x 1.75 = 5.25 g, of which 4.809 g is pure.
        if (per_piece <= 0) std::tie(per_piece, per_piece_text) = ziynet_weight_from_name(item_type);
        const std::string karat = def ? text_field(*def, "karat_purity") : "22";
        // Ziynet is reckoned as gold whatever its definition says, so no category is read in this
        // loop.
        const double factor = _get_purity_factor(karat, "Altın");
        const double gross = quantity * per_piece;
        const double pure = gross * factor;
        gold_pure += pure;
        details.push_back(detail_line("Ziynet", item_type + " (" + whole(quantity) + " Adet)",
                                      karat + " (x" + per_piece_text + "g)", gross, pure, pure * prices.gold));
    }

    for (const Map& row : books_.stock_items(StockKind::Scrap)) {
        const double quantity = number_field(row, "quantity");
        if (quantity <= 0) continue;
        const std::string item_type = text_field(row, "item_type");
        const std::optional<Map> def = books_.find_definition(StockKind::Scrap, item_type);
        const std::string category = def ? text_field(*def, "category") : "Altın";
        const std::string karat = def ? text_field(*def, "karat_purity") : "Hurda";
        const bool silver = is_silver_category(category);
        // The scrap quantity is used directly as grams, with no separate weight field.
        const double pure = quantity * _get_purity_factor(karat, category);
        (silver ? silver_pure : gold_pure) += pure;
        details.push_back(
            detail_line("Hurda", item_type, karat, quantity, pure, pure * (silver ? prices.silver : prices.gold)));
    }

    // Cash and card accounts share one list so that both pass through the same balance loop.
    Rows accounts = books_.cash_accounts();
    for (Map& card : books_.card_accounts()) accounts.push_back(std::move(card));
    for (const Map& account : accounts) {
        const std::optional<Map> balances = books_.account_balance(text_field(account, "id"));
        if (!balances) continue;
        for (const auto& [currency, amount_value] : *balances) {
            const double amount = amount_value.as_double();
            // Skips overdrawn accounts and remainders within the money tolerance; written as a
            // negation, it skips NaN as well.
            if (!(amount > tolerance::kMoney)) continue;
            const double value = amount * rate_or_zero(currency, target);
            total_cash += value;
            details.push_back(detail_line("Nakit", text_field(account, "name"), currency, amount, 0.0, value));
        }
    }

    // Open money debts; debts in goods and paid debts do not count.
    auto open_debts = [&](const char* record_type, auto&& add) {
        for (const Map& debt : books_.debts_by_type(record_type)) {
            // Read through field(), so a debt without this key ends the report instead of counting
            // as open.
            if (field(debt, "is_paid").truthy()) continue;
            if (text_field(debt, "debt_type") != "Cash") continue;
            // Only the unpaid part counts: 1000 owed with 400 paid leaves 600. It is converted
            // from TRY, unlike balances, which start from their own currency.
            const double open = number_field(debt, "total_amount_base") - number_field(debt, "paid_amount_base");
            add(text_field(debt, "person_full_name"), open * rate_or_zero("TRY", target));
        }
    };
    open_debts("Receivable", [&](const std::string& name, double value) {
        // Receivables join total_cash and have no total of their own in the result.
        total_cash += value;
        details.push_back(detail_line("Alacak", name, "-", 0.0, 0.0, value));
    });
    open_debts("Payable", [&](const std::string& name, double value) {
        total_debts += value;
        // The detail line shows the debt as negative, while total_debts grows by the positive
        // value and is subtracted once in the net.
        details.push_back(detail_line("Borç", name, "-", 0.0, 0.0, -value));
    });

    const double net = gold_pure * prices.gold + silver_pure * prices.silver + total_cash - total_debts;
    // With gold at 100 per gram the nisab is 8500. A net of exactly 8500 reaches it and owes
    // 212.5, since the fortieth is taken from the whole net and not from the part above the nisab.
    const double nisab = NISAP_GOLD_GRAMS * prices.gold;
    // Without a gold price there is no nisab to reach.
    const bool reached = prices.gold > 0 && net >= nisab;

    std::string hawl = "-";
    if (nisap_start_date_str && !nisap_start_date_str->empty())
        hawl = hawl_status(*nisap_start_date_str, QDate::currentDate());

    return Map{{"details", details},
               {"total_gold_pure_gr", gold_pure},
               {"total_silver_pure_gr", silver_pure},
               {"total_cash", total_cash},
               {"total_debts", total_debts},
               {"net_asset_value", net},
               {"zakat_due", reached ? net / ZAKAT_DIVISOR : 0.0},
               {"currency", target},
               {"is_reached", reached},
               {"hawl_status", hawl}};
}

Map ZakatCalculator::calculate_guest_zakat(const GuestInput& in) {
    const std::string target = books_.display_currency();
    const Prices prices = guest_prices(target);
    double gold = 0.0, silver = 0.0, money = 0.0;

    if (!in.items.empty()) {
        for (const Value& item_value : in.items) {
            const Map& item = item_value.as_map();
            const std::optional<double> amount = read_amount(item.get("amount"));
            // Unreadable, zero and negative amounts are passed over without an error.
            if (!amount || *amount <= 0) continue;
            std::string type = lower(QString::fromStdString(item.get("type").to_text()).trimmed().toStdString());
            if (type.empty()) type = "cash";
            const std::string detail = QString::fromStdString(item.get("detail").to_text()).trimmed().toStdString();
            // Both spellings are needed because default lower-casing turns "ALTIN" into "altin"
            // but "Altın" into "altın".
            if (type == "gold" || type == "altin" || type == "altın") {
                // Without a detail the gold counts as "24", which the table puts at 0.995, not 1.
                gold += *amount * _get_purity_factor(detail.empty() ? "24" : detail, "Altın") * prices.gold;
            } else if (type == "silver" || type == "gumus" || type == "gümüş") {
                silver += *amount * _get_purity_factor(detail.empty() ? "1000" : detail, "Gümüş") * prices.silver;
            } else {
                // Types that are neither gold nor silver count as money, unknown ones included.
                // The currency is the item's detail, then the input's cash currency, then the
                // display currency.
                const std::string currency =
                    !detail.empty() ? detail : !in.cash_currency.empty() ? in.cash_currency : target;
                money += *amount * rate_or_zero(currency, target);
            }
        }
    } else {
        // These grams are priced as fine metal, with no purity factor applied.
        gold = in.gold_gr * prices.gold;
        silver = in.silver_gr * prices.silver;
        money = in.cash_amount * rate_or_zero(in.cash_currency, target);
    }
    // The debt comes from its own two fields in both branches, so it applies with an item list
    // too.
    const double debt = in.debts_amount * rate_or_zero(in.debts_currency, target);
    const double net = gold + silver + money - debt;
    const double nisab = NISAP_GOLD_GRAMS * prices.gold;
    const bool reached = prices.gold > 0 && net >= nisab;
    return Map{{"val_gold", gold},       {"val_silver", silver},
               {"val_cash", money},      {"val_debt", debt},
               {"net_assets", net},      {"nisap_val", nisab},
               {"is_reached", reached},  {"zakat_due", reached ? net / ZAKAT_DIVISOR : 0.0},
               {"currency", target}};
}

}  // namespace varnek::zakat
