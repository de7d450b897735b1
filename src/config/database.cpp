#include "config/database.h"

#include "core/db_embedded/db_option_file.h"
#include "core/db_embedded/embedded_db_manager.h"
#include "core/logging.h"
#include "core/runtime_platform.h"
#include "core/text.h"

namespace varnek::config {

namespace {

const Logger& log() {
    static const Logger l = get_logger("config.database");
    return l;
}

}  // namespace

Map get_unified_db_config(const std::optional<std::string>& socket_path) {
    const int port = db_embedded::configured_db_port();
    const std::string option_file = db_embedded::default_option_file_path();
    db_embedded::DbAccount account;
    try {
        const bool present = db_embedded::read_option_file(option_file).has_value();
        if (present || !db_embedded::default_data_folder_initialized())
            account = db_embedded::ensure_option_file(option_file, port);
        else
            // The data folder was initialised with the password of the
            // missing file; a new one would never open it. The server's
            // start says so.
            log().warning("Veritabani hesap dosyasi bulunamadi: " + option_file);
    } catch (const std::exception& e) {
        // The settings never fail: a connection then fails with the server's
        // own refusal, which names the account.
        log().warning(std::string("Veritabani hesap dosyasi hazirlanamadi: ") + e.what());
        if (auto found = db_embedded::read_option_file(option_file)) account = *found;
    }

    Map cfg{
        {"host", DB_HOST},
        {"user", DB_USER},
        {"password", account.password},
        {"database", DB_NAME},
        {"autocommit", false},
        {"charset", "utf8mb4"},
        {"pool_name", "varnek_pool"},
        {"pool_size", 10},
        {"pool_reset_session", true},
        // Bulk loads from client files are never used; a server must not be
        // able to ask this client for one of its files.
        {"allow_local_infile", false},
    };

    const SystemNames names = current_system_names();
    const std::string machine = text::lower_ascii(names.machine);
    if (names.system == "Windows") {
        cfg.set("port", port);
        cfg.set("auth_plugin", "mysql_native_password");
        log().debug("Veritabani yapilandirmasi Windows (Port " + std::to_string(port) + ") icin ayarlandi.");
    } else if (names.system == "Darwin") {
        cfg.set("port", 3306);
        if (machine == "x86_64") cfg.set("password", "");
        if (socket_path && !socket_path->empty()) {
            cfg.set("unix_socket", *socket_path);
            log().debug("Veritabani yapilandirmasi macOS icin ayarlandi. Soket: " + *socket_path);
        } else {
            log().warning("macOS ortaminda soket yolu (unix_socket) belirtilmedi!");
        }
    } else if (names.system == "Linux") {
        cfg.set("port", port);
        log().debug("Veritabani yapilandirmasi Linux (Port " + std::to_string(port) + ") icin ayarlandi.");
    } else {
        log().warning("Desteklenmeyen isletim sistemi: " + names.system + ". Varsayilan ayarlar kullaniliyor.");
    }
    return cfg;
}

}  // namespace varnek::config
