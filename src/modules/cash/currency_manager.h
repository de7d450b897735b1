#pragma once
// Exchange rates and money formatting.
//
// Money is stored in the currency it was entered in; rates are information
// for screens and for conversions made while an amount is typed. The latest
// answer of the rate feed is kept in memory and in rates_cache.json of the
// application data folder, and fetched again at most every 15 minutes.
//
// The cache is published as an immutable snapshot: each fetch or load
// installs a new map as a whole, so a reader on another thread (the
// dashboard worker) always holds one complete answer, old or new.

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/datetime.h"
#include "core/value.h"
#include "modules/cash/rate_feed_client.h"

namespace varnek::cash {

// Global settings that name the feed hosts ("host" or "host:port"); the
// scheme and the document paths are fixed.
inline constexpr const char* PUBLIC_RATES_HOST_SETTING = "public_rates_host";
inline constexpr const char* DEFAULT_PUBLIC_RATES_HOST = "public-rates.varnek.invalid";
inline constexpr const char* PUBLIC_RATES_DOCUMENT_PATH = "/today.json";
// The URL of the public feed, read from the global settings on each call.
std::string public_rates_url();

class CurrencyManager {
public:
    using Snapshot = std::shared_ptr<const Map>;

    // Loads rates_cache.json when it is there. Without a client a default
    // one (system certificate authorities, 10 s time-out) is made.
    explicit CurrencyManager(std::shared_ptr<RateFeedClient> client = nullptr);

    // The current feed document; never null, possibly empty.
    Snapshot rates_cache() const;

    // The time of the last successful network fetch (loading the file does
    // not set it).
    std::optional<DateTime> last_fetch_time;
    std::chrono::seconds cache_duration{15 * 60};
    std::string cache_file;

    void _load_rates_from_disk();
    void _save_rates_to_disk();

    // True when the cache holds a fresh answer (the 15-minute cache or the
    // network), false when both sources failed.
    bool _fetch_all_rates();

    static double _parse_rate(const Value& value);
    static std::string _normalize_rate_key(const Value& key);
    static std::pair<double, double> _extract_buy_sell(const Value& rate_item);

    // Units of `to_currency` that one unit of `from_currency` is worth,
    // through TRY; 1.0 for the same code, an empty cache or a code without
    // a rate, 0.0 when the target's prices are zero.
    double get_exchange_rate(const std::string& from_currency, const std::string& to_currency);

    std::string format_currency(const Value& amount, const std::string& target_currency = "",
                                bool include_symbol = true) const;

    // Stored money keeps its currency: both return the amount unchanged.
    double _convert_to_base_currency(double amount, const std::string& from_currency) const;
    double _convert_to_display_currency(double amount_base, const std::string& display_currency) const;

    // The two sources in the order they are asked.
    std::pair<std::string, std::string> source_urls() const;

private:
    void install(Map document);
    static double convert_one_to_one(double amount, const std::string& currency);

    std::shared_ptr<RateFeedClient> client_;
    mutable std::mutex snapshot_mutex_;
    Snapshot rates_;
};

}  // namespace varnek::cash
