/*
 * Runs database work over a connection pool of its own, one transaction per scope. Construction
 * builds the pool first and then the schema through it; a failure in either is logged and
 * swallowed, so the object exists even without a server. Each scope borrows a connection, checks
 * that it is alive, begins, runs the caller's block, then commits or rolls back and closes the
 * connection. Single statements go through the same scope and inherit its logging and errors.
 */
#include "core/db_mysql/database_repository.h"

#include <exception>
#include <thread>

#include "config/database.h"
#include "core/db_adapters/client_connection.h"
#include "core/db_adapters/client_drivers.h"
#include "core/db_adapters/connection_pool.h"
#include "core/db_mysql/schema_manager.h"
#include "core/logging.h"

namespace varnek::db {

namespace {

const Logger& log() {
    static const Logger logger = get_logger("core.db_mysql");
    return logger;
}

// Rethrowing is the way to reach the message inside an exception_ptr. The pointer must not be
// null.
std::string error_text(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

template <typename F>
void ignoring_errors(F&& step) {
    try {
        step();
    } catch (...) {
    }
}

// The repository's own settings: the local server, the installation's
// account, a named pool of 10, and no local file loading.
Map repository_config(const std::string& db_name, const Map& server) {
    return Map{{"host", server.get("host", Value("127.0.0.1"))},
               {"user", server.get("user")},
               {"password", server.get("password")},
               {"database", db_name},
               {"port", server.get("port", Value(3308))},
               {"autocommit", false},
               {"charset", "utf8mb4"},
               {"pool_name", "varnek_pool"},
               {"pool_size", 10},
               {"pool_reset_session", true},
               {"auth_plugin", "mysql_native_password"},
               {"allow_local_infile", false}};
}

Map installation_server() {
    const Map config = config::get_unified_db_config();
    return Map{{"user", config.get("user")}, {"password", config.get("password")},
               {"port", config.get("port", Value(3308))}};
}

// A pooled connection dropped while it sat in the pool is opened again
// before the transaction relies on it.
void reconnect_if_lost(MysqlSession& session, int attempts, std::chrono::milliseconds delay) {
    if (session.ping()) return;
    log().warning("Transaction öncesi bağlantı kopuk, yeniden bağlanılıyor...");
    // A null result means the session is back; otherwise it carries the last error, which goes to
    // the log while the caller gets a general ConnectionError.
    const std::exception_ptr last = session.reconnect_with_retries(attempts, delay);
    if (!last) return;
    log().critical("Yeniden bağlanma başarısız: " + error_text(last));
    throw ConnectionError("Veritabanı bağlantısı koptu ve yeniden sağlanamadı.");
}

constexpr const char* kNoPool = "Veritabanı bağlantı havuzu oluşturulmadı.";

}  // namespace

DatabaseRepository::DatabaseRepository(std::string db_name) : DatabaseRepository(db_name, installation_server()) {}

DatabaseRepository::DatabaseRepository(std::string db_name, const Map& server)
    : BaseDBAdapter(repository_config(db_name, server), db_name) {
    // Must be set before build(), which selects the driver from this list.
    preferred_drivers_ = {std::string(kPooledClient)};
    build();
}

void DatabaseRepository::build() {
    // Nothing escapes to the constructor. If only the schema step fails, the pool is already built
    // and remains usable.
    try {
        _initialize_pool();
        SchemaManager(*this).init_schema();
    } catch (...) {
        log().warning("DB Repository init uyarısı (Normal olabilir, server henüz başlamamış olabilir): " +
                      error_text(std::current_exception()));
    }
}

void DatabaseRepository::_initialize_pool() {
    try {
        _select_driver(preferred_drivers_);
        // The schema database (its name checked and quoted), then the pool.
        _initialize_backend();
        // Set only once the back-end stands, since connect() trusts this flag, and before the
        // schema work that follows.
        set_connected(true);
        log().info("Veritabanı bağlantı havuzu oluşturuldu.");
    } catch (...) {
        log().critical("DB Start Error: " + error_text(std::current_exception()));
        throw;
    }
}

void DatabaseRepository::connect() {
    if (connected_flag()) return;
    throw ConnectionError(kNoPool);
}

void DatabaseRepository::transaction_scope(const std::function<void(Cursor&)>& block) {
    // Declared outside the try so that the handler below can still close it. It is null there when
    // the pool is missing or borrowing failed.
    std::unique_ptr<ClientConnection> conn;
    try {
        auto p = pool();
        if (!p) throw ConnectionError(kNoPool);  // no connect on demand
        conn = std::make_unique<ClientConnection>(p->borrow(), pooled_client_driver().style, p);
        // Has to come before begin(): a new session would know nothing of a transaction opened on
        // the old one.
        reconnect_if_lost(conn->session(), reconnect_attempts_, reconnect_delay_);
        conn->begin();
        std::unique_ptr<Cursor> cursor = conn->cursor(true);
        try {
            block(*cursor);
            // Inside the inner try, so a failed commit is rolled back and reported like a failed
            // block.
            conn->commit();
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            ignoring_errors([&] { conn->rollback(); });
            log().error("Transaction Rollback (Reason: " + error_text(error) + ")");
            cursor->close();
            throw;
        }
        cursor->close();
    } catch (...) {
        log().critical("Kritik Veritabanı Hatası: " + error_text(std::current_exception()));
        if (conn) ignoring_errors([&] { conn->close(); });
        throw;
    }
    // The work is committed by now, so an error while closing must not make the caller believe it
    // failed.
    ignoring_errors([&] { conn->close(); });
}

std::int64_t DatabaseRepository::execute_non_query(std::string_view query, const Params& params) {
    std::int64_t count = 0;
    transaction_scope([&](Cursor& cursor) {
        cursor.execute(query, params);
        count = cursor.rowcount();
    });
    // A negative row count becomes 0: -1 gives 0, while 3 stays 3. If the commit fails, the scope
    // throws and no count is returned.
    return count > 0 ? count : 0;
}

std::int64_t DatabaseRepository::delete_profile(const std::string& profile_id) {
    static const std::string adapter_text = "Beklenmeyen tablo adi: ";
    try {
        return BaseDBAdapter::delete_profile(profile_id);
    } catch (const InvalidValueError& e) {
        const std::string message = e.what();
        // rfind with position 0 tests only the start of the message. "Beklenmeyen tablo adi: x"
        // becomes "Beklenmeyen tablo adı: x"; other messages pass on unchanged.
        if (message.rfind(adapter_text, 0) == 0)
            throw InvalidValueError("Beklenmeyen tablo adı: " + message.substr(adapter_text.size()));
        throw;
    }
}

}  // namespace varnek::db
