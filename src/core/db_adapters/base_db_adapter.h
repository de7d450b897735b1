#pragma once
// The one road to the database. Statements are SQL text with "%s"
// placeholders; values always travel as parameters and are bound by the
// adapter on the live connection, never pasted by callers.
//
// A transaction is one call of transaction_scope: the block receives the
// scope's cursor; a normal return commits, an exception rolls back and is
// passed on unchanged. Managers take `Cursor* cursor = nullptr` and run on
// the caller's cursor when one is given, so one business operation commits
// or rolls back as a whole.

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/errors.h"
#include "core/value.h"

namespace varnek::db {

using Params = List;

class ClientConnection;
class ConnectionPool;
struct ClientDriver;

// A statement runner on one connection. Rows are ordered maps from column
// name (or alias) to value; results are buffered when the statement runs.
class Cursor {
public:
    virtual ~Cursor() = default;
    // Runs one statement; "%s" placeholders take `params` in order.
    // Throws DatabaseError with the server's errno and SQL state.
    virtual void execute(std::string_view sql, const Params& params = {}) = 0;
    virtual Rows fetchall() = 0;
    virtual std::optional<Row> fetchone() = 0;
    // Rows changed by the last statement, or rows returned by a query.
    virtual std::int64_t rowcount() const = 0;
    virtual std::int64_t lastrowid() const = 0;
    virtual void close() = 0;
};

// One connection to the server (pooled or plain).
class Connection {
public:
    virtual ~Connection() = default;
    virtual std::unique_ptr<Cursor> cursor(bool dictionary = true) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual void close() = 0;
};

class BaseDBAdapter {
public:
    explicit BaseDBAdapter(Map db_config, std::string db_name = "Varnk");
    virtual ~BaseDBAdapter();
    BaseDBAdapter(const BaseDBAdapter&) = delete;
    BaseDBAdapter& operator=(const BaseDBAdapter&) = delete;

    // Chooses the back-end, starts it and prepares the schema (variants).
    virtual void connect();
    virtual void close();
    bool is_connected() const;

    // The transaction of one business operation (see the file comment).
    void transaction_scope(const std::function<void(Cursor&)>& block);
    // Same, returning the block's value.
    template <typename F>
    auto transaction(F&& block) -> std::invoke_result_t<F, Cursor&> {
        using R = std::invoke_result_t<F, Cursor&>;
        if constexpr (std::is_void_v<R>) {
            transaction_scope([&](Cursor& c) { block(c); });
        } else {
            std::optional<R> out;
            transaction_scope([&](Cursor& c) { out.emplace(block(c)); });
            return std::move(*out);
        }
    }

    // A connection of its own, closed (or returned to the pool) afterwards;
    // nothing is committed unless the block commits.
    void get_connection(const std::function<void(Connection&)>& block);
    // A cursor on a connection of its own; nothing is committed.
    void get_cursor(const std::function<void(Cursor&)>& block, bool dictionary = true);

    // One statement in a transaction of its own; returns the row count.
    std::int64_t execute(std::string_view query, const Params& params = {});
    std::int64_t execute_non_query(std::string_view query, const Params& params = {});
    // Reads on a connection of their own (they do not see a caller's
    // uncommitted rows).
    Rows fetch_all(std::string_view query, const Params& params = {});
    std::optional<Row> fetch_one(std::string_view query, const Params& params = {});
    // Several reads, in order, on one connection of their own: one
    // checkout for what belongs together (a page and its total).
    struct Read {
        std::string query;
        Params params;
    };
    std::vector<Rows> fetch_all_each(const std::vector<Read>& reads);

    // Column names of a table of the schema, cached per name as spelt.
    std::set<std::string> get_table_columns(const std::string& table_name);
    bool has_column(const std::string& table_name, const std::string& column_name);
    void invalidate_table_columns_cache(const std::optional<std::string>& table_name = std::nullopt);

    // Removes one store profile and every row that carries its id, in one
    // transaction; 1 when the profile row was deleted, else 0.
    std::int64_t delete_profile(const std::string& profile_id);

    const Map& db_config() const { return db_config_; }
    const Map& runtime_options() const { return runtime_options_; }
    const std::string& database_name() const { return db_name_; }
    // The chosen client back-end ("pooled_client", "plain_client",
    // "mariadb_client"), or "" before one is chosen.
    const std::string& driver_name() const { return driver_name_; }

    // "%s" placeholders outside quotes and comments become "?".
    static std::string _translate_pyformat_to_qmark(std::string_view sql);

protected:
    // Back-end start: the schema database, then the pool for pooled_client.
    void _initialize_backend();
    // Chooses the first available back-end of `preferred`.
    void _select_driver(const std::vector<std::string>& preferred);
    // The arguments for one connection of the chosen back-end.
    Map _driver_connect_kwargs(bool include_database = true) const;
    // The statement as the chosen back-end takes it.
    std::string _adapt_query(std::string_view query) const;
    // CREATE DATABASE IF NOT EXISTS for the schema of the settings.
    void _ensure_database_exists();
    std::unique_ptr<Cursor> _cursor_for_connection(Connection& conn, bool dictionary = true);

    // Each probe gives the back-end's handle, or null when it cannot be
    // used in this process. Never throws.
    virtual const ClientDriver* _probe_pooled_client() const;
    virtual const ClientDriver* _probe_plain_client() const;
    virtual const ClientDriver* _probe_mariadb_client() const;

    // A connection from the pool or a fresh one (connecting first when the
    // adapter is not connected).
    std::unique_ptr<ClientConnection> open_connection();
    // The pool of the current connection, or null.
    std::shared_ptr<ConnectionPool> pool() const;
    bool connected_flag() const { return connected_.load(); }
    void set_connected(bool on) { connected_.store(on); }

    Map db_config_;
    Map runtime_options_;
    std::string db_name_;
    std::vector<std::string> preferred_drivers_;
    std::string driver_name_;
    const ClientDriver* driver_module_ = nullptr;
    // How long a borrower waits for a pooled connection to come free.
    std::chrono::milliseconds pool_wait_limit_{std::chrono::seconds(30)};
    // Reconnecting a lost pooled connection: attempts and the pause between.
    int reconnect_attempts_ = 3;
    std::chrono::milliseconds reconnect_delay_{std::chrono::seconds(1)};

private:
    mutable std::mutex state_mutex_;
    std::shared_ptr<ConnectionPool> pool_;
    std::atomic<bool> connected_{false};

    std::mutex cache_mutex_;
    std::map<std::string, std::set<std::string>> table_columns_cache_;
};

}  // namespace varnek::db
