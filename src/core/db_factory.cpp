/*
 * Picks the database adapter for the running platform and hands out the same object on later
 * calls. The first request builds it: an embedded MariaDB adapter on Windows and Linux, or on
 * macOS a MySQL adapter aimed at the socket that detection found. A build that throws leaves the
 * slot empty, so the next request detects and builds afresh. The test hooks share this slot and
 * the search override, which must be set before the first build to have an effect.
 */
#include "core/db_factory.h"

#include "config/database.h"
#include "core/db_adapters/mariadb_adapter.h"
#include "core/db_adapters/mysql_adapter.h"
#include "core/homebrew_mysql.h"
#include "core/logging.h"
#include "core/runtime_platform.h"

namespace varnek {

namespace {

constexpr const char* kSchemaName = "Varnk";

// Adapters that were reset out of the slot stay alive, so that whoever
// still holds one keeps a working object.
struct Slot {
    std::unique_ptr<db::BaseDBAdapter> current;
    std::vector<std::unique_ptr<db::BaseDBAdapter>> released;
};

Slot& slot() {
    static Slot s;
    return s;
}

std::optional<HomebrewSearch>& homebrew_search() {
    static std::optional<HomebrewSearch> search;
    return search;
}

std::unique_ptr<db::BaseDBAdapter> build_for_macos(const Logger& log) {
    log.info("[DB_FACTORY] Platform: macOS - Mimari: " + current_system_names().machine);
    // Without an override, value_or passes a default-constructed search.
    const HomebrewMySQLInfo info = detect_homebrew_mysql(homebrew_search().value_or(HomebrewSearch{}));
    if (!info.available) {
        throw VarnekError(
            "Homebrew MySQL bu cihazda algilanamadi.\n"
            "Lutfen terminal uzerinden kurun ve baslatin:\n"
            "  brew install mysql\n"
            "  brew services start mysql\n"
            "Ardindan uygulamayi yeniden baslatin.");
    }
    log.info("[DB_FACTORY] Brew MySQL Soket Tespit Edildi: " + info.detected_path_for_log());
    return std::make_unique<db::MySQLAdapter>(config::get_unified_db_config(info.socket_path), kSchemaName);
}

}  // namespace

db::BaseDBAdapter& get_database_adapter() {
    Slot& s = slot();
    if (s.current) return *s.current;
    const Logger log = get_logger("core.config");
    const std::string platform = detect_runtime_platform();
    if (platform == "windows") {
        log.info("[DB_FACTORY] Platform: Windows - Gomulu MariaDB Adapter seciliyor.");
        s.current = std::make_unique<db::MariaDBAdapter>(kSchemaName);
    } else if (platform == "linux") {
        log.info("[DB_FACTORY] Platform: Linux - Gomulu MariaDB Adapter seciliyor.");
        s.current = std::make_unique<db::MariaDBAdapter>(kSchemaName);
    } else if (platform == "macos") {
        s.current = build_for_macos(log);
    } else {
        throw VarnekError("Desteklenmeyen platform: " + platform);
    }
    return *s.current;
}

void _reset_database_adapter_for_tests() {
    Slot& s = slot();
    // The move leaves current null, which makes the next request build again, while the object
    // keeps its address for holders of a reference.
    if (s.current) s.released.push_back(std::move(s.current));
}

void _set_homebrew_search_for_tests(std::optional<HomebrewSearch> search) { homebrew_search() = std::move(search); }

void _inject_database_adapter_for_tests(std::unique_ptr<db::BaseDBAdapter> adapter) {
    // The old adapter must be set aside first: assigning over current would destroy it under
    // anyone still holding a reference.
    _reset_database_adapter_for_tests();
    slot().current = std::move(adapter);
}

}  // namespace varnek
