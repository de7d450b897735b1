/*
 * Ties the life of a MariaDB server to the life of the adapter's connection. connect starts the
 * server unless it already runs, picks a driver, opens the backend and prepares the schema; close
 * goes the other way, backend first and server last. The server comes from a factory, so another
 * one can be put in its place without changing this order.
 */
#include "core/db_adapters/mariadb_adapter.h"

#include <filesystem>

#include "config/database.h"
#include "core/db_adapters/client_drivers.h"
#include "core/db_embedded/embedded_db_manager.h"
#include "core/db_mysql/schema_manager.h"
#include "core/logging.h"

namespace fs = std::filesystem;

namespace varnek::db {

namespace {

class ManagedServer : public EmbeddedServer {
public:
    void start() override { manager_.start(); }
    void stop() override { manager_.stop(); }
    std::string mariadb_dir() const override { return manager_.mariadb_dir(); }
    bool lost() const override { return manager_.lost(); }

private:
    db_embedded::EmbeddedDBManager manager_;
};

// Finds the folder of the running executable through the /proc link and falls back to the current
// directory where that link cannot be read.
std::string program_folder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && !exe.empty()) return exe.parent_path().string();
    return fs::current_path(ec).string();
}

}  // namespace

std::unique_ptr<EmbeddedServer> make_default_embedded_server() { return std::make_unique<ManagedServer>(); }

MariaDBAdapter::MariaDBAdapter(std::string db_name, std::optional<std::string> project_root)
    : MariaDBAdapter(config::get_unified_db_config(), std::move(db_name), std::move(project_root),
                     make_default_embedded_server) {}

MariaDBAdapter::MariaDBAdapter(Map db_config, std::string db_name, std::optional<std::string> project_root,
                               EmbeddedServerFactory make_server)
    : BaseDBAdapter(std::move(db_config), std::move(db_name)),
      make_server_(std::move(make_server)),
      project_root_(project_root ? *project_root : program_folder()) {
    preferred_drivers_ = {std::string(kPooledClient), std::string(kPlainClient), std::string(kMariadbClient)};
}

MariaDBAdapter::~MariaDBAdapter() {
    try {
        close();
    } catch (...) {
    }
}

void MariaDBAdapter::start_embedded_server() {
    try {
        embedded_db_server_ = make_server_();
        get_logger("core.config").info("[DB] Backend: Windows Gomulu MariaDB Baslatiliyor...");
        embedded_db_server_->start();
        // Set only after start has returned, so a failed start is tried again with a new server by
        // the next connect.
        embedded_started_ = true;
    } catch (...) {
        // If the factory itself threw there is no server to ask, so the folder is built from
        // project_root_. The original error stays nested in the new one.
        const std::string folder = embedded_db_server_ ? embedded_db_server_->mariadb_dir()
                                                       : (fs::path(project_root_) / "mariadb").string();
        std::throw_with_nested(VarnekError("Gomulu MariaDB baslatilamadi. " + folder + " klasorunu kontrol edin."));
    }
}

void MariaDBAdapter::connect() {
    if (connected_flag()) return;
    if (!embedded_started_) start_embedded_server();
    _select_driver(preferred_drivers_);
    _initialize_backend();
    set_connected(true);
    try {
        prepare_schema();
    } catch (...) {
        // Undoes the connection and stops the server. An error from this cleanup is dropped so
        // that the caller gets the one that caused it.
        try {
            close();
        } catch (...) {
        }
        throw;
    }
}

void MariaDBAdapter::prepare_schema() { SchemaManager(*this).init_schema(); }

void MariaDBAdapter::close() {
    // Held back so that a failing backend close cannot leave the server running; it is rethrown
    // once the server is stopped and the state reset.
    std::exception_ptr base_error;
    try {
        BaseDBAdapter::close();
    } catch (...) {
        base_error = std::current_exception();
    }
    if (embedded_db_server_) {
        try {
            embedded_db_server_->stop();
        } catch (...) {
        }
    }
    embedded_db_server_.reset();
    embedded_started_ = false;
    if (base_error) std::rethrow_exception(base_error);
}

}  // namespace varnek::db
