#pragma once
// The feed document the rate tests serve from the local HTTPS server, on
// the mirror path the currency manager asks first.

namespace varnek::finance::test {

inline constexpr const char* kMirror = "/kurlar/kurlar.json";

// Every instrument of the panel in the feed's several spellings, and one
// the panel does not list.
inline constexpr const char* kFeed = R"({
  "USD": {"Alış": "34,50", "Satış": "34,60"},
  "EUR": {"Alış": "37,00", "Satış": "37,20"},
  "GBP": {"buy": 43, "sell": 44},
  "gram-altin": {"alis": 2450, "satis": 2450.5},
  "ceyrek-altin": {"alis": 4000, "satis": 4100},
  "yarim-altin": {"alis": 8000, "satis": 8200},
  "tam-altin": {"alis": 16000, "satis": 16400},
  "cumhuriyet-altini": {"alis": 16500, "satis": 16900},
  "22-ayar-bilezik": {"alis": 2200, "satis": 2300},
  "gumus": {"alis": 30, "satis": 31}
})";

}  // namespace varnek::finance::test
