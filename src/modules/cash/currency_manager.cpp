/*
 * Keeps the latest exchange-rate document and answers conversions from it. The constructor fills
 * the cache from disk; get_exchange_rate then calls _fetch_all_rates, which asks the sources in
 * turn, installs the first usable document and writes it back to disk. Readers take a snapshot
 * under the mutex and work on it without the lock. Feed members are matched by normalized names,
 * so differing spellings of buy and sell prices lead to the same pair.
 */
#include "modules/cash/currency_manager.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringDecoder>
#include <filesystem>

#include "core/config/app_config.h"
#include "core/config/constants.h"
#include "core/config/formats.h"
#include "core/json.h"
#include "core/number_text.h"
#include "core/text.h"

namespace varnek::cash {

namespace {

const RateFeedClient::Headers& feed_headers() {
    static const RateFeedClient::Headers headers = {
        {"User-Agent",
         "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/120.0.0.0 Safari/537.36"},
        {"Accept", "application/json"},
        {"Connection", "keep-alive"},
    };
    return headers;
}

}  // namespace

std::string public_rates_url() {
    std::string host = text::strip(
        config::get_global_setting(PUBLIC_RATES_HOST_SETTING, Value(DEFAULT_PUBLIC_RATES_HOST)).to_text());
    // A setting of nothing but blanks is empty after the strip, and the URL would have no host
    // without this second default.
    if (host.empty()) host = DEFAULT_PUBLIC_RATES_HOST;
    return "https://" + host + PUBLIC_RATES_DOCUMENT_PATH;
}

// rates_ starts as an empty map instead of a null pointer, so callers can dereference the snapshot
// even when no file loads. cache_file has to be set before the load reads it. last_fetch_time
// stays unset, so the first rate request goes to the network even when the file held rates.
CurrencyManager::CurrencyManager(std::shared_ptr<RateFeedClient> client)
    : client_(client ? std::move(client) : std::make_shared<RateFeedClient>()),
      rates_(std::make_shared<const Map>()) {
    cache_file = (std::filesystem::path(config::get_app_data_directory()) / "rates_cache.json").string();
    _load_rates_from_disk();
}

CurrencyManager::Snapshot CurrencyManager::rates_cache() const {
    // The lock covers just the pointer copy; the returned pointer keeps its map alive after a
    // newer one is installed.
    std::lock_guard lock(snapshot_mutex_);
    return rates_;
}

void CurrencyManager::install(Map document) {
    // The new map is built before the lock is taken, so readers wait for no more than the pointer
    // swap.
    auto next = std::make_shared<const Map>(std::move(document));
    std::lock_guard lock(snapshot_mutex_);
    rates_ = std::move(next);
}

std::pair<std::string, std::string> CurrencyManager::source_urls() const {
    return {config::ZOZEZAZU_API_URL(), public_rates_url()};
}

void CurrencyManager::_load_rates_from_disk() {
    QFile file(QString::fromStdString(cache_file));
    // A missing file is no error and logs nothing; the cache simply stays empty until a fetch
    // succeeds.
    if (!file.exists()) return;
    try {
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
        const QByteArray bytes = file.readAll();
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8(bytes);
        // The decoder replaces invalid bytes instead of stopping, so without this check damaged
        // text could still parse as JSON and be installed.
        if (utf8.hasError()) throw std::runtime_error("the file is not valid UTF-8");
        Value doc = json::parse(decoded.toStdString());
        // Only an object is a feed document; anything else is treated as a
        // broken file and leaves the cache empty.
        if (!doc.is_map()) throw std::runtime_error("the file does not hold a JSON object");
        install(doc.as_map());
        config::logger().info("Kurlar disk önbelleğinden yüklendi.");
    } catch (const std::exception& e) {
        config::logger().error(std::string("Önbellek okuma hatası: ") + e.what());
    }
}

void CurrencyManager::_save_rates_to_disk() {
    try {
        // Holding one snapshot keeps the written document whole even if another is installed
        // meanwhile.
        const Snapshot snapshot = rates_cache();
        const std::string text = json::dump_pretty(Value(*snapshot), 4);
        // Written beside the old file and renamed over it, so a reader or a
        // crash never meets half a file.
        QSaveFile file(QString::fromStdString(cache_file));
        if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error(file.errorString().toStdString());
        if (file.write(text.data(), qint64(text.size())) != qint64(text.size()))
            throw std::runtime_error(file.errorString().toStdString());
        // The old file is replaced at this point; a throw before it leaves the old file in place.
        // A failed write is logged and the rates in memory stay usable.
        if (!file.commit()) throw std::runtime_error(file.errorString().toStdString());
    } catch (const std::exception& e) {
        config::logger().error(std::string("Önbellek yazma hatası: ") + e.what());
    }
}

// Returns early while the last network answer is fresh, otherwise tries each source until one
// gives a non-empty object. When both fail, the old rates and last_fetch_time stay as they were,
// so the old rates remain in use and the next call asks again.
bool CurrencyManager::_fetch_all_rates() {
    const DateTime now = DateTime::now();
    // Rates loaded from disk do not count as fresh, since they set no fetch time. With the default
    // duration an answer 899 seconds old is reused and one of 900 seconds is fetched again.
    if (last_fetch_time && !rates_cache()->empty() &&
        now.naive_seconds() - last_fetch_time->naive_seconds() < cache_duration.count())
        return true;

    const auto [mirror, public_feed] = source_urls();
    for (const std::string& url : {mirror, public_feed}) {
        // The try sits inside the loop so that a failed request or broken JSON from the first
        // source still lets the second one be asked.
        try {
            FeedResponse response = client_->get(url, feed_headers());
            if (!response.ok) throw std::runtime_error(response.error);
            Value doc = json::parse(response.body);
            if (doc.is_map() && !doc.as_map().empty()) {
                install(std::move(doc.as_map()));
                last_fetch_time = now;
                _save_rates_to_disk();
                config::logger().info("Kurlar kaynaktan güncellendi: " + url);
                return true;
            }
            config::logger().warning("Kur kaynagi bos yanit döndürdü: " + url);
        } catch (const std::exception& e) {
            config::logger().error("Kur kaynagi hatasi (" + url + "): " + e.what());
        }
    }
    return false;
}

double CurrencyManager::_parse_rate(const Value& value) {
    if (value.is_null()) return 0.0;
    if (value.is_bool()) return value.as_bool() ? 1.0 : 0.0;
    if (value.is_number()) return value.as_double();
    return number::rate_text(value.to_text());
}

std::string CurrencyManager::_normalize_rate_key(const Value& key) {
    if (key.is_null()) return "";
    const std::string raw = key.to_text();
    if (raw.empty()) return "";
    QString s = QString::fromStdString(raw).trimmed().toLower();
    static const std::pair<const char16_t*, const char16_t*> turkish[] = {
        {u"ı", u"i"}, {u"İ", u"i"}, {u"ş", u"s"}, {u"Ş", u"s"}, {u"ğ", u"g"}, {u"Ğ", u"g"},
        {u"ü", u"u"}, {u"Ü", u"u"}, {u"ö", u"o"}, {u"Ö", u"o"}, {u"ç", u"c"}, {u"Ç", u"c"},
    };
    // The dotless ı has no decomposition, so without this table the ASCII filter would drop it and
    // "Alış" would end as "als" instead of "alis".
    for (const auto& [from, to] : turkish) s.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    // Decomposition splits other accented letters into a base letter and marks; the loop below
    // drops the marks, along with spaces and punctuation.
    s = s.normalized(QString::NormalizationForm_KD);
    std::string out;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u >= 128) continue;  // marks and everything else outside ASCII
        const char a = static_cast<char>(u);
        if ((a >= 'a' && a <= 'z') || (a >= 'A' && a <= 'Z') || (a >= '0' && a <= '9')) out += a;
    }
    return out;
}

// Looks for exact names first and falls back to prefixes for each side separately, so "buying"
// wins over "buying_time" even if the latter comes earlier in the map. A side without a match
// gives 0.0.
std::pair<double, double> CurrencyManager::_extract_buy_sell(const Value& rate_item) {
    if (!rate_item.is_map()) return {0.0, 0.0};
    std::vector<std::pair<std::string, const Value*>> members;
    for (const auto& [name, value] : rate_item.as_map()) members.emplace_back(_normalize_rate_key(Value(name)), &value);

    // The search follows the order of the map's members, not the order of the names in the lists.
    auto first = [&](auto&& matches) -> const Value* {
        for (const auto& [name, value] : members)
            if (matches(name)) return value;
        return nullptr;
    };
    auto one_of = [](std::initializer_list<const char*> names) {
        return [names](const std::string& n) {
            for (const char* x : names)
                if (n == x) return true;
            return false;
        };
    };
    auto prefixed = [](std::initializer_list<const char*> prefixes) {
        return [prefixes](const std::string& n) {
            for (const char* p : prefixes)
                if (text::starts_with(n, p)) return true;
            return false;
        };
    };

    const Value* buy = first(one_of({"bid", "alis", "buying", "buy"}));
    const Value* sell = first(one_of({"satis", "selling", "sell", "ask"}));
    if (!buy) buy = first(prefixed({"al", "buy", "bid"}));
    if (!sell) sell = first(prefixed({"sat", "sel", "ask"}));
    return {buy ? _parse_rate(*buy) : 0.0, sell ? _parse_rate(*sell) : 0.0};
}

double CurrencyManager::get_exchange_rate(const std::string& from_currency, const std::string& to_currency) {
    if (from_currency == to_currency) return 1.0;
    // The result is ignored on purpose of the flow below: after a failed fetch, older rates from
    // memory or disk still serve.
    _fetch_all_rates();
    // One snapshot serves both currencies, so the two prices come from the same document.
    const Snapshot rates = rates_cache();
    if (rates->empty()) return 1.0;

    // The TRY value of one unit; none when the feed has no usable member.
    auto unit_value = [&](const std::string& code, bool source) -> std::optional<double> {
        if (code == "TRY") return 1.0;
        const Value& item = rates->get(code);
        if (!item.truthy()) return std::nullopt;
        auto [buy, sell] = _extract_buy_sell(item);
        // The source is valued at its buy price and the target at its sell price, each falling
        // back to the other price when its own is zero. With USD buying at 32 and EUR selling at
        // 40, USD to EUR gives 32 / 40 = 0.8.
        if (source) return buy != 0.0 ? buy : sell;
        return sell != 0.0 ? sell : buy;
    };
    const auto from_value = unit_value(from_currency, true);
    if (!from_value) return 1.0;
    const auto to_value = unit_value(to_currency, false);
    if (!to_value) return 1.0;
    if (*to_value == 0.0) return 0.0;
    return *from_value / *to_value;
}

std::string CurrencyManager::format_currency(const Value& amount, const std::string& target_currency,
                                             bool include_symbol) const {
    // The code is just a label after the number; the amount is not converted.
    const std::string code = target_currency.empty() ? config::BASE_CURRENCY : target_currency;
    const std::string suffix = include_symbol ? " " + code : "";
    return config::format_number(amount) + suffix;
}

// Both conversions below pass through here, so an amount taken to display currency and back is
// unchanged. A rate applied in one of them alone would break that.
double CurrencyManager::convert_one_to_one(double amount, const std::string&) { return amount; }

double CurrencyManager::_convert_to_base_currency(double amount, const std::string& from_currency) const {
    return convert_one_to_one(amount, from_currency);
}

double CurrencyManager::_convert_to_display_currency(double amount_base, const std::string& display_currency) const {
    return convert_one_to_one(amount_base, display_currency);
}

}  // namespace varnek::cash
