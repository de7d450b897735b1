/*
 * Looks up translated texts in JSON files, one per language code, in the language folder. A
 * look-up picks a code, reads and parses that file afresh, and falls back to a given text when the
 * key is missing or blank, so an edited file takes effect on the next call. A missing or broken
 * file ends in an empty table, which makes the fallback apply. Installing the shipped files fills
 * the folder; with no files there, TR is the one code reported.
 */
#include "core/config/language.h"

#include <QFile>
#include <QDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/config/app_config.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/text.h"

namespace fs = std::filesystem;

// Resources of a static library must be registered by hand, from the
// global namespace.
static void register_shipped_resources() { Q_INIT_RESOURCE(resources); }

namespace varnek::config {

Value SafeLangDict::operator[](const std::string& key) const { return members_.get(key, Value(key)); }

Value SafeLangDict::get(const std::string& key, const Value& fallback) const {
    return members_.get(key, fallback);
}

std::string SafeLangDict::text(const std::string& key, const std::string& fallback) const {
    return get(key, Value(fallback)).to_text();
}

bool is_valid_language_code(const std::string& lang_code) {
    // The empty code needs its own test, because all_of is true for an empty range.
    if (lang_code.empty()) return false;
    return std::all_of(lang_code.begin(), lang_code.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

SafeLangDict load_language(const std::string& lang_code) {
    if (!is_valid_language_code(lang_code)) {
        logger().warning("Geçersiz dil kodu reddedildi: " + lang_code);
        return SafeLangDict();
    }
    fs::path file = fs::path(paths().lang_dir) / (lang_code + ".json");
    std::error_code ec;
    // A missing file is normal and passes silently, while one that exists but cannot be opened,
    // parsed or used as an object is logged below. Callers get an empty table in both cases.
    if (!fs::exists(file, ec)) return SafeLangDict();
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw VarnekError("dosya açılamadı");
        std::stringstream ss;
        ss << in.rdbuf();
        Value doc = json::parse(ss.str());
        if (!doc.is_map()) throw InvalidValueError("üst düzey bir JSON nesnesi değil");
        return SafeLangDict(doc.as_map());
    } catch (const std::exception& e) {
        logger().error("Dil dosyası okunamadı veya bozuk (" + lang_code + ".json): " + e.what());
        return SafeLangDict();
    }
}

std::vector<std::string> get_available_languages() {
    std::vector<std::string> codes;
    std::error_code ec;
    const fs::path dir(paths().lang_dir);
    if (fs::is_directory(dir, ec)) {
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            if (!entry.is_regular_file(ec)) continue;
            const std::string name = entry.path().filename().string();
            // The size test shuts out a file called just ".json", which would give an empty code;
            // "TR.json" gives "TR".
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0)
                codes.push_back(name.substr(0, name.size() - 5));
        }
    }
    if (codes.empty()) return {"TR"};
    // Directory iteration has no defined order, so sorting makes the list, and the aliases built
    // from it, repeatable.
    std::sort(codes.begin(), codes.end());
    return codes;
}

std::string get_active_language_code() {
    Value v = get_global_setting("language", Value("TR"));
    if (!v.truthy()) return "TR";
    std::string code = text::strip(v.to_text());
    return code.empty() ? "TR" : code;
}

std::string get_language_text(const std::string& key, const std::string& fallback,
                              const std::optional<std::string>& lang_code) {
    const std::string code = (lang_code && !lang_code->empty()) ? *lang_code : get_active_language_code();
    SafeLangDict table = load_language(code);
    Value v = table.get(key, Value());
    // A null or otherwise falsy entry counts as missing. The check after stripping catches an
    // entry made of blanks.
    if (!v.truthy()) v = Value(fallback);
    std::string result = text::strip(v.to_text());
    return result.empty() ? fallback : result;
}

// Collects the names one key goes by across the installed languages, in sorted code order and
// without repeats. If DE lacks the key, EN has "Main" and TR has "Merkez", the fallback "Merkez"
// gives Merkez, Main: DE contributes the fallback, and the later Merkez is dropped.
std::vector<std::string> get_language_aliases(const std::string& key, const std::string& fallback) {
    std::vector<std::string> out;
    auto add = [&out](const std::string& t) {
        if (!t.empty() && std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
    };
    for (const auto& code : get_available_languages()) add(get_language_text(key, fallback, code));
    add(fallback);
    return out;
}

std::string get_default_depot_name() { return get_language_text("default_depot_name", "Merkez"); }

std::string get_default_cash_account_name() {
    return get_language_text("default_cash_account_name", "Ana Kasa");
}

void install_default_translations() {
    // Until the resources are registered, ":/lang" lists nothing and the loop would copy no file.
    register_shipped_resources();
    QDir shipped(":/lang");
    for (const QString& name : shipped.entryList(QStringList() << "*.json", QDir::Files)) {
        fs::path target = fs::path(paths().lang_dir) / name.toStdString();
        std::error_code ec;
        if (fs::exists(target, ec)) continue;
        QFile src(shipped.filePath(name));
        if (!src.open(QIODevice::ReadOnly)) continue;
        QByteArray bytes = src.readAll();
        std::ofstream out(target, std::ios::binary);
        out.write(bytes.constData(), bytes.size());
        if (out) logger().info("Dil dosyası kuruldu: " + name.toStdString());
    }
}

}  // namespace varnek::config
