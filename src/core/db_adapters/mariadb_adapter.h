#pragma once
// The adapter that runs the program's own MariaDB server (Windows, and
// Linux with Debian's server programs): connect starts the server first,
// close stops it again.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/db_adapters/base_db_adapter.h"

namespace varnek::db {

// The server as this adapter drives it; the program's own is the
// EmbeddedDBManager with its defaults.
class EmbeddedServer {
public:
    virtual ~EmbeddedServer() = default;
    // Returns once the server accepts connections; throws otherwise.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual std::string mariadb_dir() const = 0;
    // True when the server process it started has ended without stop.
    virtual bool lost() const { return false; }
};
using EmbeddedServerFactory = std::function<std::unique_ptr<EmbeddedServer>()>;

// The program's own server: an EmbeddedDBManager without a base folder.
std::unique_ptr<EmbeddedServer> make_default_embedded_server();

class MariaDBAdapter : public BaseDBAdapter {
public:
    // The built-in connection settings and the program's own server.
    explicit MariaDBAdapter(std::string db_name = "Varnk", std::optional<std::string> project_root = std::nullopt);
    // Settings and server of the caller's choosing (another layout, tests).
    MariaDBAdapter(Map db_config, std::string db_name, std::optional<std::string> project_root,
                   EmbeddedServerFactory make_server);
    ~MariaDBAdapter() override;

    void connect() override;
    void close() override;

    bool embedded_started() const { return embedded_started_; }
    const EmbeddedServer* embedded_db_server() const { return embedded_db_server_.get(); }
    // The program's own server was started and has ended by itself since.
    bool embedded_server_lost() const { return embedded_db_server_ && embedded_db_server_->lost(); }
    const std::string& project_root() const { return project_root_; }

protected:
    // Creates the missing tables and runs the migrations.
    virtual void prepare_schema();

private:
    void start_embedded_server();

    EmbeddedServerFactory make_server_;
    std::unique_ptr<EmbeddedServer> embedded_db_server_;
    bool embedded_started_ = false;
    std::string project_root_;
};

}  // namespace varnek::db
