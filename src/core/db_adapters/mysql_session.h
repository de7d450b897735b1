#pragma once
// One server connection over MariaDB Connector/C, opened from a map of
// connection arguments (host, port, user, password, database, unix_socket,
// charset, autocommit, timeouts, auth_plugin, ssl). Keys it does not know
// are ignored, so every back-end can hand it its own argument map.
//
// Local file loading is always off, whatever the arguments say: a server
// must never be able to make this client read a file. CLIENT_FOUND_ROWS is
// off, so an UPDATE that changes nothing reports 0 rows.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/db_adapters/client_handle.h"
#include "core/value.h"

namespace varnek::db {

class MysqlSession {
public:
    // Opens the connection; throws ConnectionError when the server cannot
    // be reached, DatabaseError when it refuses (login, unknown schema).
    explicit MysqlSession(Map args);
    ~MysqlSession();
    MysqlSession(const MysqlSession&) = delete;
    MysqlSession& operator=(const MysqlSession&) = delete;

    // The live handle, its session settings applied; throws
    // ConnectionError after a failed reconnect.
    MYSQL* handle();
    const Map& args() const { return args_; }
    bool autocommit() const { return autocommit_; }

    // Sends one statement; its result (if any) is left for the caller.
    void query(std::string_view sql);
    void commit();
    void rollback();
    // One round trip that shows the connection works: the session settings
    // still owed after a reset when there are any, else a ping. False when
    // the connection is gone.
    bool ping();
    // The same answer without a round trip when the connection answered
    // the server moments ago (within `recent`) and owes nothing: what a
    // transaction asks of a connection just taken from the pool.
    bool alive(std::chrono::milliseconds recent);
    // Closes and opens the connection again with the same arguments.
    void reconnect();
    // Up to `attempts` reconnects, `delay` apart. Returns nothing on
    // success, else the error of the last attempt.
    std::exception_ptr reconnect_with_retries(int attempts, std::chrono::milliseconds delay);
    // Resets the server session (rolling back, dropping locks, variables and
    // temporary tables): one round trip. The server gives the session back
    // its character set from the handshake and its autocommit from the
    // server's default; what then differs from this session's settings
    // (checked once per connection for the character set, on every reset
    // for autocommit from the server's answer) is owed and applied before
    // anything else reaches the server (a statement, the handle, a ping).
    void reset_session();
    // Whether settings are owed after the last reset (for tests).
    bool settings_owed() const { return settings_owed_; }

    // Throws the error of the last call on this connection.
    [[noreturn]] void raise_error() const;

private:
    void open();
    MYSQL* live();
    void send(std::string_view sql);
    // Applies the session settings owed after a reset, if any.
    void settle();
    // Notes that the server just answered.
    void answered();

    Map args_;
    ClientHandle mysql_;
    bool autocommit_ = false;
    bool settings_owed_ = false;
    // Whether a reset keeps the character set (asked once per connection).
    std::optional<bool> reset_keeps_charset_;
    std::chrono::steady_clock::time_point last_answer_{};
    std::string charset_;
};

// Throws the error the server or client reported: ConnectionError for a
// connection that cannot be reached or was lost, DatabaseError otherwise;
// the text is "<errno> (<sqlstate>): <message>".
[[noreturn]] void raise_client_error(unsigned int errnum, const char* sqlstate, const char* message);

// True for the client errors that mean the connection is unusable.
bool is_connection_error(unsigned int errnum);

}  // namespace varnek::db
