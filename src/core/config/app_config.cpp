/*
 * Works out where the program keeps its data under the user's Documents folder, creates those
 * folders, and reads and writes single members of a JSON settings file there. The set-up runs
 * lazily: a call to paths(), and so to the settings functions that use it, triggers it, and the
 * result is kept in g_paths. Settings are not cached, so a read or a write parses the file again.
 * A write goes through the same reader first, so that the other members survive.
 */
#include "core/config/app_config.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unistd.h>
#include <pwd.h>

#include "core/errors.h"
#include "core/json.h"

namespace fs = std::filesystem;

namespace varnek::config {

namespace {

AppPaths g_paths;
std::once_flag g_once;

// An unset or empty HOME falls through to the password database, and from there to the current
// folder.
std::string home_folder() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return fs::current_path().string();
}

void make_dirs(const std::string& path) {
    // An existing folder is left as it is; a file in the way is an error.
    fs::create_directories(path);
    if (!fs::is_directory(path)) throw VarnekError("Klasör oluşturulamadı: " + path);
}

// Fills a local AppPaths and moves it into g_paths as the last step, so a throw from make_dirs
// leaves g_paths untouched.
void set_up() {
    AppPaths p;
    p.home = home_folder();
    p.documents_dir = (fs::path(p.home) / "Documents").string();
    p.log_file = (fs::path(p.documents_dir) / "VizizerAdoLogs" / "app.log").string();
    logging::configure(p.log_file);
    p.app_data_dir = (fs::path(p.documents_dir) / APP_DIR_NAME).string();
    make_dirs(p.app_data_dir);
    p.lang_dir = (fs::path(p.app_data_dir) / "lang").string();
    make_dirs(p.lang_dir);
    p.resources_dir = (fs::path(p.app_data_dir) / "Resources").string();
    make_dirs(p.resources_dir);
    p.font_path = (fs::path(p.app_data_dir) / "DejaVuSans.ttf").string();
    p.logo_path = (fs::path(p.app_data_dir) / "varnek.png").string();
    p.settings_file = (fs::path(p.app_data_dir) / "global_settings.json").string();
    g_paths = std::move(p);
}

// The parsed settings document, or nothing when it cannot be read.
std::optional<Value> read_settings_document() {
    const std::string& file = paths().settings_file;
    std::error_code ec;
    if (!fs::exists(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        return json::parse(ss.str());
    } catch (const InvalidValueError&) {
        return std::nullopt;
    }
}

}  // namespace

void init_config() {
    // If set_up throws, call_once passes the exception on and leaves the flag unset, so the next
    // call tries again.
    std::call_once(g_once, set_up);
}

const AppPaths& paths() {
    init_config();
    return g_paths;
}

const Logger& logger() {
    static const Logger kLogger("core.config");
    return kLogger;
}

std::string get_app_data_directory() { return paths().app_data_dir; }

Value get_global_setting(const std::string& key, const Value& fallback) {
    auto doc = read_settings_document();
    if (!doc || !doc->is_map()) return fallback;
    return doc->as_map().get(key, fallback);
}

void set_global_setting(const std::string& key, const Value& value) {
    Map data;
    if (auto doc = read_settings_document()) {
        // Throwing here, before the temporary file is opened, is what keeps a document of another
        // shape intact.
        if (!doc->is_map())
            throw InvalidValueError("global_settings.json does not hold a JSON object; it is left unchanged");
        data = doc->as_map();
    }
    data.set(key, value);

    // Write beside the file and rename over it, so a crash never leaves a
    // half-written settings file. Failures are ignored by design.
    const std::string& file = paths().settings_file;
    const std::string tmp = file + ".tmp";
    try {
        std::string text = json::dump_pretty(Value(std::move(data)), 4);
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            if (!out) return;
            out << text;
            out.flush();
            if (!out) {
                out.close();
                std::error_code ec;
                fs::remove(tmp, ec);
                return;
            }
        }
        // The stream was closed at the end of its block, so the rename moves a finished file. If
        // it fails, the old settings stay and the temporary file goes.
        std::error_code ec;
        fs::rename(tmp, file, ec);
        if (ec) fs::remove(tmp, ec);
    } catch (const std::exception&) {
        std::error_code ec;
        fs::remove(tmp, ec);
    }
}

std::string get_mono_font() { return "Consolas"; }

}  // namespace varnek::config
