// The back-end half of the adapter: probing and choosing the client,
// building its connection arguments, adapting placeholders and creating
// the schema database.
#include <cctype>

#include "core/db_adapters/base_db_adapter.h"
#include "core/db_adapters/client_drivers.h"
#include "core/db_adapters/mysql_session.h"
#include "core/db_adapters/sql_scanner.h"

namespace varnek::db {

namespace {

// Settings of the pool itself, which are taken out of the arguments of a single session.
const char* const kPoolKeys[] = {"pool_name", "pool_size", "pool_reset_session"};

void erase_keys(Map& m, std::initializer_list<const char*> keys) {
    for (const char* k : keys) m.erase(k);
}

void erase_pool_keys(Map& m) {
    for (const char* k : kPoolKeys) m.erase(k);
}

// Only plain names enter CREATE DATABASE.
bool valid_schema_name(const std::string& name) {
    // The name is pasted into the statement because an identifier cannot be bound as a parameter.
    // "shop_2" passes, while "shop-2" is refused for its hyphen.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    // The loop accepts an empty name, so that case is refused here.
    return !name.empty();
}

}  // namespace

const ClientDriver* BaseDBAdapter::_probe_pooled_client() const {
    // The three probes ask the same question and differ in the handle they return. Unless a
    // variant overrides them, the first name in the preference list wins once the library is
    // loaded.
    return client_library_loaded() ? &pooled_client_driver() : nullptr;
}

const ClientDriver* BaseDBAdapter::_probe_plain_client() const {
    return client_library_loaded() ? &plain_client_driver() : nullptr;
}

const ClientDriver* BaseDBAdapter::_probe_mariadb_client() const {
    return client_library_loaded() ? &mariadb_client_driver() : nullptr;
}

void BaseDBAdapter::_select_driver(const std::vector<std::string>& preferred) {
    // Names after the first usable one are not looked at, so an unknown name throws only when the
    // search gets that far.
    for (const std::string& name : preferred) {
        const ClientDriver* found = nullptr;
        try {
            if (name == kPooledClient)
                found = _probe_pooled_client();
            else if (name == kPlainClient)
                found = _probe_plain_client();
            else if (name == kMariadbClient)
                found = _probe_mariadb_client();
            else
                throw VarnekError("Bilinmeyen veritabani surucusu tercihi: " + name);
        } catch (const VarnekError&) {
            // Must stand before the catch-all, which would otherwise treat the unknown-name error
            // as an unavailable back-end.
            throw;
        } catch (...) {
            found = nullptr;  // a probe that fails counts as unavailable
        }
        if (found) {
            // Name and handle are set together: the name steers arguments and placeholders, the
            // handle the statement style and the pool.
            driver_name_ = name;
            driver_module_ = found;
            return;
        }
    }
    throw MissingComponentError(
        "Hicbir MySQL/MariaDB surucusu bulunamadi. Lutfen birini kurun:\n"
        "  plain_client: sudo apt-get install libmariadb3\n"
        "  pooled_client: sudo apt-get install libmariadb3\n");
}

Map BaseDBAdapter::_driver_connect_kwargs(bool include_database) const {
    Map args;
    for (const auto& [key, value] : db_config_)
        if (key.empty() || key[0] != '_') args.set(key, value);
    // Left out when the schema may not exist yet, since connecting to an absent one fails.
    if (!include_database) args.erase("database");

    if (driver_name_ != kPooledClient) erase_pool_keys(args);
    if (driver_name_ == kPlainClient) {
        // The plain client gets this option under another name: allow_local_infile = 1 becomes
        // local_infile = true.
        if (args.contains("allow_local_infile") && !args.contains("local_infile")) {
            const bool allow = args.get("allow_local_infile").truthy();
            args.erase("allow_local_infile");
            args.set("local_infile", allow);
        }
        args.erase("auth_plugin");
        // Read before the next step erases the flag. A missing flag counts as true, so `ssl` stays
        // only when ssl_disabled is present and false.
        const bool ssl_disabled = args.contains("ssl_disabled") ? args.get("ssl_disabled").truthy() : true;
        erase_keys(args, {"ssl_disabled", "ssl_verify_cert", "ssl_verify_identity"});
        if (ssl_disabled) args.erase("ssl");
    } else if (driver_name_ == kMariadbClient) {
        erase_keys(args, {"auth_plugin", "allow_local_infile", "ssl_disabled", "ssl_verify_cert",
                          "ssl_verify_identity", "ssl"});
    }
    return args;
}

std::string BaseDBAdapter::_translate_pyformat_to_qmark(std::string_view sql) {
    return translate_pyformat_to_qmark(sql);
}

std::string BaseDBAdapter::_adapt_query(std::string_view query) const {
    // Only this back-end gets "?" placeholders; for the others, and before a choice is made, the
    // text is unchanged.
    if (driver_name_ == kMariadbClient) return translate_pyformat_to_qmark(query);
    return std::string(query);
}

void BaseDBAdapter::_ensure_database_exists() {
    const Value& db = db_config_.get("database");
    const std::string name = db.is_null() ? std::string() : db.to_text();
    if (name.empty()) throw InvalidValueError("Config icinde database adi eksik!");
    if (!valid_schema_name(name)) throw InvalidValueError("Gecersiz veritabani adi: " + name);

    Map args = _driver_connect_kwargs(false);
    // For the pooled client the arguments still hold the pool keys, but this is a single session
    // outside the pool.
    erase_pool_keys(args);
    MysqlSession session(std::move(args));
    session.query("CREATE DATABASE IF NOT EXISTS `" + name + "` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci");
    session.commit();
}

}  // namespace varnek::db
