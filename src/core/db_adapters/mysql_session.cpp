/*
 * Opens, probes, resets and reopens one server connection, and turns client library errors into
 * exceptions. The constructor and reconnect() both go through open(), which fills mysql_ only once
 * the server has accepted the login. Statements then take the path query(), settle(), send(), so
 * settings still owed after a reset reach the server before the caller's SQL. reset_session() sets
 * settings_owed_ and settle() clears it. Answers to statements, commits, rollbacks and resets
 * stamp last_answer_, from which alive() decides whether a round trip can be spared.
 */
#include "core/db_adapters/mysql_session.h"

#include <cctype>
#include <thread>
#include <errmsg.h>
#include <mysql.h>
#include <poll.h>

#include "core/errors.h"

namespace varnek::db {

namespace {

// A null argument becomes empty text, which open() and configure_tls() read as "not given" for the
// socket, host, database, plugin and TLS files.
std::string text_arg(const Map& args, std::string_view key) {
    const Value& v = args.get(key);
    return v.is_null() ? std::string() : v.to_text();
}

// A character set name enters a SET NAMES statement, so only a plain
// identifier is accepted.
std::string checked_charset(const std::string& name) {
    if (name.empty()) return "utf8mb4";
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            throw InvalidValueError("Gecersiz karakter seti: " + name);
    return name;
}

// Leaves the library's default in place when the argument is not a number, is zero or is negative.
void set_timeout(MYSQL* m, const Map& args, std::string_view key, mysql_option option) {
    const auto seconds = args.get(key).to_number();
    if (!seconds || *seconds <= 0) return;
    const unsigned int value = static_cast<unsigned int>(*seconds);
    mysql_options(m, option, &value);
}

void configure_tls(MYSQL* m, const Map& args) {
    const Value& ssl = args.get("ssl");
    // TLS is configured only from a map, and a truthy ssl_disabled wins over a map that is
    // present.
    if (args.get("ssl_disabled").truthy() || !ssl.is_map()) return;
    const Map& s = ssl.as_map();
    auto opt = [&](const char* key) -> std::string { return text_arg(s, key); };
    const std::string key = opt("key"), cert = opt("cert"), ca = opt("ca");
    // Empty paths are passed as null, since the library would take an empty string for a file
    // name.
    mysql_ssl_set(m, key.empty() ? nullptr : key.c_str(), cert.empty() ? nullptr : cert.c_str(),
                  ca.empty() ? nullptr : ca.c_str(), nullptr, nullptr);
    // A server reached over TLS is always verified.
    const my_bool verify = 1;
    mysql_options(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
}

}  // namespace

// Decides which exception type raise_client_error() throws, and so which failures ping() turns
// into false.
bool is_connection_error(unsigned int errnum) {
    switch (errnum) {
    case CR_CONNECTION_ERROR:
    case CR_CONN_HOST_ERROR:
    case CR_UNKNOWN_HOST:
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
    case 1927:  // ER_CONNECTION_KILLED
    case 4031:  // ER_CLIENT_INTERACTION_TIMEOUT
        return true;
    default:
        return false;
    }
}

// For example, 1045 with state 28000 gives a text starting "1045 (28000): " and a DatabaseError,
// while 2006 gives a ConnectionError. Null state or message is treated as empty.
void raise_client_error(unsigned int errnum, const char* sqlstate, const char* message) {
    const std::string state = sqlstate ? sqlstate : "";
    const std::string text = std::to_string(errnum) + " (" + state + "): " + (message ? message : "");
    if (is_connection_error(errnum)) throw ConnectionError(text, errnum, state);
    throw DatabaseError(text, errnum, state);
}

MysqlSession::MysqlSession(Map args) : args_(std::move(args)) {
    const Value& ac = args_.get("autocommit");
    autocommit_ = ac.truthy();
    // Checked before open(), because settle() later joins this name into SQL text unquoted.
    charset_ = checked_charset(text_arg(args_, "charset"));
    open();
}

MysqlSession::~MysqlSession() = default;

void MysqlSession::open() {
    settings_owed_ = false;
    // The new connection is built in a local handle, so a refused login leaves mysql_ empty and
    // the half-built handle is released during unwinding. The options below must be set before
    // mysql_real_connect() to take effect.
    ClientHandle handle = new_client_handle();
    MYSQL* m = handle.get();
    const unsigned int no_local_infile = 0;
    mysql_options(m, MYSQL_OPT_LOCAL_INFILE, &no_local_infile);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, charset_.c_str());
    set_timeout(m, args_, "connect_timeout", MYSQL_OPT_CONNECT_TIMEOUT);
    set_timeout(m, args_, "read_timeout", MYSQL_OPT_READ_TIMEOUT);
    set_timeout(m, args_, "write_timeout", MYSQL_OPT_WRITE_TIMEOUT);
    const std::string auth_plugin = text_arg(args_, "auth_plugin");
    if (!auth_plugin.empty()) mysql_options(m, MYSQL_DEFAULT_AUTH, auth_plugin.c_str());
    configure_tls(m, args_);

    const std::string socket = text_arg(args_, "unix_socket");
    const std::string host = text_arg(args_, "host");
    const std::string user = text_arg(args_, "user");
    const std::string password = text_arg(args_, "password");
    const std::string database = text_arg(args_, "database");
    const auto port = args_.get("port").to_number();
    // A socket, when given, is used whatever the host says.
    const char* host_arg = !socket.empty() ? "localhost" : (host.empty() ? nullptr : host.c_str());
    if (!mysql_real_connect(m, host_arg, user.c_str(), password.c_str(),
                            database.empty() ? nullptr : database.c_str(),
                            port ? static_cast<unsigned int>(*port) : 0,
                            socket.empty() ? nullptr : socket.c_str(), 0)) {
        // raise_error() reads from mysql_, which is not set yet, so the error is taken from the
        // local handle here.
        const unsigned int errnum = mysql_errno(m);
        const std::string state = mysql_sqlstate(m), message = mysql_error(m);
        raise_client_error(errnum, state.c_str(), message.c_str());
    }
    // Stored before the autocommit call, because raise_error() needs mysql_ to report a failure of
    // that call.
    mysql_ = std::move(handle);
    if (mysql_autocommit(m, autocommit_ ? 1 : 0) != 0) raise_error();
    answered();
}

// A steady clock keeps the age measured in alive() independent of changes to the system time.
void MysqlSession::answered() { last_answer_ = std::chrono::steady_clock::now(); }

// Does not apply owed settings, so send() and reset_session() can use it where handle() would call
// back into settle().
MYSQL* MysqlSession::live() {
    if (!mysql_) throw ConnectionError("Veritabani baglantisi kapali.", CR_SERVER_GONE_ERROR, "HY000");
    return mysql_.get();
}

void MysqlSession::raise_error() const {
    if (!mysql_) throw ConnectionError("Veritabani baglantisi kapali.", CR_SERVER_GONE_ERROR, "HY000");
    raise_client_error(mysql_errno(mysql_.get()), mysql_sqlstate(mysql_.get()), mysql_error(mysql_.get()));
}

MYSQL* MysqlSession::handle() {
    settle();
    return live();
}

void MysqlSession::send(std::string_view sql) {
    // The length is passed explicitly, so the text needs no terminator and may hold zero bytes.
    if (mysql_real_query(live(), sql.data(), static_cast<unsigned long>(sql.size())) != 0) raise_error();
    answered();
}

void MysqlSession::query(std::string_view sql) {
    settle();
    send(sql);
}

void MysqlSession::commit() {
    if (mysql_commit(live()) != 0) raise_error();
    answered();
}

void MysqlSession::rollback() {
    if (mysql_rollback(live()) != 0) raise_error();
    answered();
}

bool MysqlSession::alive(std::chrono::milliseconds recent) {
    // The shortcut needs an open handle, no owed settings and a recent answer; failing one of
    // them, the ping decides.
    if (mysql_ && !settings_owed_ && std::chrono::steady_clock::now() - last_answer_ < recent) {
        // An idle connection has nothing to read: anything there (the
        // server's close, a kill notice) means it is gone, and the ping
        // below says so. Looking costs no round trip.
        pollfd p{};
        p.fd = static_cast<int>(mysql_get_socket(mysql_.get()));
        p.events = POLLIN | POLLRDHUP;
        // A zero timeout makes poll() return at once, and a result of 0 means that no event is
        // pending.
        if (p.fd >= 0 && ::poll(&p, 1, 0) == 0) return true;
    }
    return ping();
}

bool MysqlSession::ping() {
    if (!mysql_) return false;
    // With settings owed, the statement sent by settle() doubles as the probe, so one round trip
    // does both jobs.
    if (!settings_owed_) return mysql_ping(mysql_.get()) == 0;
    try {
        settle();
        return true;
    } catch (const ConnectionError&) {
        return false;
    }
}

void MysqlSession::reconnect() {
    // The old handle goes first; if open() then throws, mysql_ stays empty until a later
    // reconnect, and live() throws ConnectionError.
    mysql_.reset();
    open();
}

// Sleeps only between attempts: with 3 attempts there are at most 2 delays. With 0 attempts the
// loop is skipped and a ConnectionError is returned, so null always means a connection was made.
std::exception_ptr MysqlSession::reconnect_with_retries(int attempts, std::chrono::milliseconds delay) {
    std::exception_ptr last;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        try {
            reconnect();
            return nullptr;
        } catch (...) {
            last = std::current_exception();
        }
        if (attempt < attempts) std::this_thread::sleep_for(delay);
    }
    if (!last) last = std::make_exception_ptr(ConnectionError("reconnect was not attempted"));
    return last;
}

void MysqlSession::reset_session() {
    MYSQL* m = live();
    if (mysql_reset_connection(m) != 0) raise_error();
    answered();
    if (!reset_keeps_charset_) {
        // Once per connection: does the server give the session its
        // handshake character set back on a reset?
        send("SELECT @@character_set_client, @@character_set_connection, @@character_set_results");
        bool kept = false;
        // The result must be fetched and freed before the connection can take another statement.
        // If there is none, kept stays false and the character set is sent again after resets.
        if (MYSQL_RES* r = mysql_store_result(m)) {
            if (MYSQL_ROW row = mysql_fetch_row(r))
                kept = row[0] && row[1] && row[2] && charset_ == row[0] && charset_ == row[1] && charset_ == row[2];
            mysql_free_result(r);
        }
        reset_keeps_charset_ = kept;
    }
    unsigned int status = 0;
    const bool known = mariadb_get_infov(m, MARIADB_CONNECTION_SERVER_STATUS, &status) == 0;
    // The status bit is compared with the wanted mode. With autocommit_ false and a server default
    // of on, the bit is set, the two differ, and the setting is owed. A status that cannot be read
    // counts as a difference.
    const bool autocommit_kept = known && ((status & SERVER_STATUS_AUTOCOMMIT) != 0) == autocommit_;
    settings_owed_ = !(*reset_keeps_charset_ && autocommit_kept);
}

void MysqlSession::settle() {
    if (!settings_owed_) return;
    // Uses send(), since query() would call settle() again. Both settings travel in one statement,
    // and the flag is cleared only after it succeeds, so a failed attempt leaves them owed.
    send("SET NAMES " + charset_ + ", autocommit = " + (autocommit_ ? "1" : "0"));
    settings_owed_ = false;
}

}  // namespace varnek::db
