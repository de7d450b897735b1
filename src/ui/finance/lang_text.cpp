/*
 * Looks up screen texts by key and fills their named placeholders; the overload of tr with fields
 * fetches the plain text first and passes it to fill, which scans it once from left to right.
 */
#include "ui/finance/lang_text.h"

#include <QString>
#include <algorithm>

namespace varnek::finance {

std::string tr(const config::SafeLangDict& lang, const std::string& key) { return lang[key].to_text(); }

std::string tr(const config::SafeLangDict& lang, const std::string& key, const Fields& fields) {
    return fill(tr(lang, key), fields);
}

// One pass over the text, so a filled-in value (an account name, say) is
// never read again as a placeholder.
std::string fill(std::string text, const Fields& fields) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find('{', pos);
        if (open == std::string::npos) break;
        const std::size_t close = text.find('}', open + 1);
        // An opening brace that is never closed ends the scan, and the rest is kept as written.
        if (close == std::string::npos) break;
        const std::string name = text.substr(open + 1, close - open - 1);
        out.append(text, pos, open - pos);
        auto it = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == name; });
        if (it != fields.end()) {
            out += it->second;
        } else {
            // An unknown name stays with its braces: with only n = 3, "{n} of {x}" becomes "3 of
            // {x}".
            out.append(text, open, close - open + 1);
        }
        pos = close + 1;
    }
    out.append(text, pos, std::string::npos);
    return out;
}

std::string lower(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

}  // namespace varnek::finance
