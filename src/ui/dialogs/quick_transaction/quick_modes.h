#pragma once
// How the window classifies a mode: by the words its name contains, the
// four cash modes by their whole name.

#include <string>

namespace varnek::ui::quick {

inline bool mode_has(const std::string& mode, const char* word) { return mode.find(word) != std::string::npos; }

inline bool is_cash_mode(const std::string& mode) {
    return mode == "CashIn" || mode == "CashOut" || mode == "CashPaidIn" || mode == "CashPaidOut";
}

inline bool is_stock_mode(const std::string& mode) {
    return mode_has(mode, "Product") || mode_has(mode, "Ziynet") || mode_has(mode, "Scrap");
}

}  // namespace varnek::ui::quick
