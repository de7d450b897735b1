/*
 * Lends connections to blocks of work and runs statements on them. Writes go from execute through
 * transaction_scope, which commits or rolls back; reads go through get_cursor and get_connection,
 * which do not commit. Both roads get their connection from open_connection, which borrows from
 * the pool when there is one and opens a plain session otherwise. The pool pointer is guarded by
 * state_mutex_ and the column cache by cache_mutex_, and neither lock is held while a pool is
 * closed or a query runs.
 */
#include "core/db_adapters/base_db_adapter.h"

#include <thread>

#include "core/db/change_capture.h"
#include "core/db_adapters/client_connection.h"
#include "core/db_adapters/client_drivers.h"
#include "core/db_adapters/connection_pool.h"
#include "core/logging.h"

namespace varnek::db {

namespace {

const Logger& log() {
    static const Logger logger = get_logger("core.config");
    return logger;
}

template <typename F>
void ignoring_errors(F&& step) {
    try {
        step();
    } catch (...) {
    }
}

}  // namespace

// Splits the settings by their first character: a key that starts with '_' becomes a runtime
// option, and the rest become connection settings.
BaseDBAdapter::BaseDBAdapter(Map db_config, std::string db_name) : db_name_(std::move(db_name)) {
    for (auto& [key, value] : db_config) {
        if (!key.empty() && key[0] == '_')
            runtime_options_.set(key, std::move(value));
        else
            db_config_.set(key, std::move(value));
    }
    // Set after the loop, so db_name_ replaces a "database" entry that came with the settings.
    db_config_.set("database", db_name_);
}

BaseDBAdapter::~BaseDBAdapter() {
    std::shared_ptr<ConnectionPool> pool;
    {
        std::lock_guard lock(state_mutex_);
        // Takes the pool out under the lock and closes it after the lock is released. The
        // destructor does this itself because a derived close() can no longer be reached from
        // here.
        pool.swap(pool_);
    }
    if (pool) pool->close();
}

// ---- connecting ------------------------------------------------------------

void BaseDBAdapter::connect() {
    // The base class cannot connect by itself; a variant has to override this, or the first
    // open_connection throws.
    if (connected_flag()) return;
    throw NotImplementedError("BaseDBAdapter.connect must be implemented");
}

void BaseDBAdapter::close() {
    std::shared_ptr<ConnectionPool> pool;
    {
        std::lock_guard lock(state_mutex_);
        set_connected(false);
        pool.swap(pool_);
    }
    // Lent connections keep the pool alive and are closed when they come back.
    if (pool) pool->close();
}

bool BaseDBAdapter::is_connected() const { return connected_flag(); }

void BaseDBAdapter::_initialize_backend() {
    // Comes before the pool, whose connection arguments name this database. The driver must be
    // chosen before this call, since without one no pool is built.
    _ensure_database_exists();
    std::shared_ptr<ConnectionPool> pool;
    if (driver_module_ && driver_module_->has_pool) {
        // A pool_size that gives no number means 10 connections, and a missing pool_reset_session
        // means true; an explicit false is kept.
        const auto size = db_config_.get("pool_size").to_number();
        const Value& reset = db_config_.get("pool_reset_session");
        pool = std::make_shared<ConnectionPool>(db_config_.get("pool_name", Value("varnek_pool")).to_text(),
                                                size ? static_cast<int>(*size) : 10,
                                                reset.is_null() ? true : reset.truthy(), _driver_connect_kwargs(true),
                                                pool_wait_limit_);
    }
    std::shared_ptr<ConnectionPool> old;
    {
        std::lock_guard lock(state_mutex_);
        // The new pool is complete before the exchange, so a failure while building it leaves the
        // old one in place. For a back-end without a pool this stores null.
        old = std::exchange(pool_, pool);
    }
    if (old) old->close();
}

std::shared_ptr<ConnectionPool> BaseDBAdapter::pool() const {
    std::lock_guard lock(state_mutex_);
    // Returns a shared copy, so the pool outlives a close() on another thread for as long as the
    // caller holds it.
    return pool_;
}

std::unique_ptr<ClientConnection> BaseDBAdapter::open_connection() {
    if (!connected_flag()) connect();
    const ClientDriver* driver = driver_module_;
    const StatementStyle style = driver ? driver->style : StatementStyle::Format;
    // Tests and borrows through one copy of the pointer, so a close() in between cannot turn it
    // null.
    if (auto p = pool()) return std::make_unique<ClientConnection>(p->borrow(), style, p);
    return std::make_unique<ClientConnection>(std::make_unique<MysqlSession>(_driver_connect_kwargs(true)), style);
}

std::unique_ptr<Cursor> BaseDBAdapter::_cursor_for_connection(Connection& conn, bool dictionary) {
    return conn.cursor(dictionary);
}

// ---- scopes ----------------------------------------------------------------

void BaseDBAdapter::get_connection(const std::function<void(Connection&)>& block) {
    std::unique_ptr<ClientConnection> conn = open_connection();
    try {
        block(*conn);
    } catch (...) {
        // An error from closing is dropped here so that the block's own exception reaches the
        // caller. After a normal return the close below is not shielded, and its error passes on.
        ignoring_errors([&] { conn->close(); });
        throw;
    }
    conn->close();
}

void BaseDBAdapter::get_cursor(const std::function<void(Cursor&)>& block, bool dictionary) {
    get_connection([&](Connection& conn) {
        std::unique_ptr<Cursor> cur = _cursor_for_connection(conn, dictionary);
        try {
            block(*cur);
        } catch (...) {
            ignoring_errors([&] { cur->close(); });
            throw;
        }
        // Closes the cursor while its connection is still open; get_connection closes that
        // afterwards.
        ignoring_errors([&] { cur->close(); });
    });
}

namespace {

// A pooled connection may have been dropped by the server while it sat in
// the pool; it is opened again before a transaction relies on it. One that
// answered moments ago (it was reset on its way back) is not asked again.
constexpr std::chrono::milliseconds kAnsweredRecently{2000};

void ensure_alive(MysqlSession& session, int attempts, std::chrono::milliseconds delay) {
    if (session.alive(kAnsweredRecently)) return;
    // Gives null once a reconnect worked, else the last error. With the defaults that is 3
    // attempts with a pause of 1 second.
    const std::exception_ptr last = session.reconnect_with_retries(attempts, delay);
    if (!last) return;
    try {
        // Rethrown so that it is the current exception, which throw_with_nested then stores inside
        // the ConnectionError. The client's own error stays reachable that way.
        std::rethrow_exception(last);
    } catch (...) {
        std::throw_with_nested(ConnectionError("Veritabani baglantisi koptu ve yeniden saglanamadi."));
    }
}

}  // namespace

void BaseDBAdapter::transaction_scope(const std::function<void(Cursor&)>& block) {
    // The change events of the transaction ask once whether they are kept.
    const SyncCheckScope sync_check;
    // Each call opens a connection of its own, so a call made inside a block is a separate
    // transaction. To join the outer one, pass its cursor on.
    std::unique_ptr<ClientConnection> conn;
    std::unique_ptr<Cursor> cur;
    auto release = [&] {
        if (cur) ignoring_errors([&] { cur->close(); });
        if (conn) ignoring_errors([&] { conn->close(); });
    };
    try {
        conn = open_connection();
        // A pooled connection may have gone stale and is reopened if needed; a plain one was
        // opened just above and only gets a ping.
        if (conn->pooled())
            ensure_alive(conn->session(), reconnect_attempts_, reconnect_delay_);
        else
            ignoring_errors([&] { conn->session().ping(); });
        ignoring_errors([&] { conn->begin(); });
        cur = _cursor_for_connection(*conn, true);
        block(*cur);
    } catch (...) {
        // Rolls back before release() gives the connection up. conn is null when opening it was
        // what failed.
        if (conn) ignoring_errors([&] { conn->rollback(); });
        release();
        throw;
    }
    try {
        conn->commit();
    } catch (...) {
        // A commit that failed must not look like success: what the block
        // wrote is rolled back and the commit error reaches the caller.
        ignoring_errors([&] { conn->rollback(); });
        release();
        throw;
    }
    release();
}

// ---- statements ------------------------------------------------------------

std::int64_t BaseDBAdapter::execute(std::string_view query, const Params& params) {
    const std::string sql = _adapt_query(query);
    std::int64_t count = 0;
    transaction_scope([&](Cursor& cur) {
        cur.execute(sql, params);
        count = cur.rowcount();
    });
    // A negative row count is returned as 0.
    return count > 0 ? count : 0;
}

std::int64_t BaseDBAdapter::execute_non_query(std::string_view query, const Params& params) {
    return execute(query, params);
}

Rows BaseDBAdapter::fetch_all(std::string_view query, const Params& params) {
    const std::string sql = _adapt_query(query);
    Rows rows;
    get_cursor([&](Cursor& cur) {
        cur.execute(sql, params);
        // The rows are copied out inside the block because the cursor is closed when it returns.
        rows = cur.fetchall();
    });
    return rows;
}

std::vector<Rows> BaseDBAdapter::fetch_all_each(const std::vector<Read>& reads) {
    std::vector<Rows> out;
    get_cursor([&](Cursor& cur) {
        for (const Read& r : reads) {
            cur.execute(_adapt_query(r.query), r.params);
            // Entry i of the result belongs to read i. If one read throws, the caller gets none of
            // the results.
            out.push_back(cur.fetchall());
        }
    });
    return out;
}

std::optional<Row> BaseDBAdapter::fetch_one(std::string_view query, const Params& params) {
    const std::string sql = _adapt_query(query);
    std::optional<Row> row;
    get_cursor([&](Cursor& cur) {
        cur.execute(sql, params);
        row = cur.fetchone();
    });
    return row;
}

// ---- column cache ----------------------------------------------------------

std::set<std::string> BaseDBAdapter::get_table_columns(const std::string& table_name) {
    if (table_name.empty()) return {};
    {
        std::lock_guard lock(cache_mutex_);
        auto it = table_columns_cache_.find(table_name);
        // The lock ends with this block, so the query below does not hold up other threads. Two of
        // them may then read the same table, and the later one stores its result last.
        if (it != table_columns_cache_.end()) return it->second;
    }
    std::set<std::string> columns;
    try {
        const Rows rows = fetch_all(
            "SELECT COLUMN_NAME\n"
            "FROM INFORMATION_SCHEMA.COLUMNS\n"
            "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = %s",
            {Value(table_name)});
        for (const Row& row : rows) {
            const Value& name = row.get("COLUMN_NAME");
            if (!name.is_null() && !name.to_text().empty()) columns.insert(name.to_text());
        }
    } catch (const std::exception& e) {
        log().warning("Kolon listesi alinamadi (" + table_name + "): " + e.what());
        columns.clear();
    }
    std::lock_guard lock(cache_mutex_);
    // An empty set is cached too, for an unknown table as well as after a failed read. has_column
    // then answers false until the cache is invalidated.
    table_columns_cache_[table_name] = columns;
    return columns;
}

bool BaseDBAdapter::has_column(const std::string& table_name, const std::string& column_name) {
    return get_table_columns(table_name).count(column_name) > 0;
}

void BaseDBAdapter::invalidate_table_columns_cache(const std::optional<std::string>& table_name) {
    // Entries do not expire, so a changed table keeps its old columns here until this runs. An
    // empty name clears everything, just like no name.
    std::lock_guard lock(cache_mutex_);
    if (table_name && !table_name->empty())
        table_columns_cache_.erase(*table_name);
    else
        table_columns_cache_.clear();
}

}  // namespace varnek::db
