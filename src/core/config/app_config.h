#pragma once
// Load-time set-up of the process: the log, the application data folder
// and its subfolders, the paths other components place their files under,
// and the per-machine settings file global_settings.json.

#include <string>

#include "core/logging.h"
#include "core/value.h"

namespace varnek::config {

inline constexpr const char* APP_DIR_NAME = "Varnek";

struct AppPaths {
    std::string home;            // the user's home folder
    std::string documents_dir;   // home/Documents
    std::string log_file;        // Documents/VizizerAdoLogs/app.log (never created)
    std::string app_data_dir;    // APP_DATA_DIR: Documents/Varnek
    std::string lang_dir;        // LANG_DIR
    std::string resources_dir;   // RESOURCES_DIR
    std::string font_path;       // FONT_PATH
    std::string logo_path;       // LOGO_PATH
    std::string settings_file;   // global_settings.json
};

// Runs the set-up once per process (later calls do nothing): log outputs,
// then the data folders. Throws when a data folder cannot be created.
void init_config();

// The paths fixed by init_config (which runs first if it has not yet).
const AppPaths& paths();

// The shared logger "core.config".
const Logger& logger();

std::string get_app_data_directory();

// The setting of that name, or fallback when the file is missing, broken,
// not an object or lacks the member (a null member yields null).
Value get_global_setting(const std::string& key, const Value& fallback = Value());

// Stores one setting, keeping the other members and their order. A file
// that cannot be read is replaced; a failed write is ignored silently.
// Throws InvalidValueError when the file holds JSON that is not an object.
void set_global_setting(const std::string& key, const Value& value);

// The monospace font family of the screens.
std::string get_mono_font();

}  // namespace varnek::config
