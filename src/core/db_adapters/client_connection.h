#pragma once
// The Connection and Cursor of the adapter over MariaDB Connector/C.
//
// Two statement styles: "%s" statements whose values the cursor escapes on
// the live connection and writes into the text (pooled_client and
// plain_client), and prepared statements with "?" placeholders
// (mariadb_client; "%s" is accepted there too). Results are buffered when
// the statement runs. A cursor must be closed before its connection.

#include <memory>
#include <string>
#include <vector>

#include "core/db_adapters/base_db_adapter.h"
#include "core/db_adapters/mysql_session.h"

namespace varnek::db {

class ConnectionPool;

enum class StatementStyle { Format, Prepared };

class ClientConnection : public Connection {
public:
    // `pool` is set for a pooled connection: closing gives the session back.
    ClientConnection(std::unique_ptr<MysqlSession> session, StatementStyle style,
                     std::shared_ptr<ConnectionPool> pool = nullptr);
    ~ClientConnection() override;

    std::unique_ptr<Cursor> cursor(bool dictionary = true) override;
    void commit() override;
    void rollback() override;
    void close() override;

    // The live session; throws when the connection is closed.
    MysqlSession& session();
    bool pooled() const { return pool_ != nullptr; }
    // Opens a transaction explicitly when the session commits by itself;
    // with autocommit off the first statement opens one anyway.
    void begin();

private:
    std::unique_ptr<MysqlSession> session_;
    StatementStyle style_;
    std::shared_ptr<ConnectionPool> pool_;
};

// The buffered result shared by both cursor kinds.
class BufferedCursor : public Cursor {
public:
    Rows fetchall() override;
    std::optional<Row> fetchone() override;
    std::int64_t rowcount() const override { return rowcount_; }
    std::int64_t lastrowid() const override { return lastrowid_; }
    void close() override;

protected:
    explicit BufferedCursor(ClientConnection& conn) : conn_(&conn) {}
    MysqlSession& session();
    void reset_result();
    // Sends a complete statement text and buffers its result.
    void run_text(std::string_view sql);

    ClientConnection* conn_;
    Rows rows_;
    std::size_t next_ = 0;
    std::int64_t rowcount_ = -1;
    std::int64_t lastrowid_ = 0;
};

// "%s" placeholders, values escaped on the connection. Without parameters
// the text is sent as written.
class FormatCursor : public BufferedCursor {
public:
    explicit FormatCursor(ClientConnection& conn) : BufferedCursor(conn) {}
    void execute(std::string_view sql, const Params& params = {}) override;
};

// Prepared statements; "%s" placeholders are read as "?".
class PreparedCursor : public BufferedCursor {
public:
    explicit PreparedCursor(ClientConnection& conn) : BufferedCursor(conn) {}
    void execute(std::string_view sql, const Params& params = {}) override;
};

// The statement text with every "%s" replaced by its escaped value; throws
// DatabaseError when the counts of placeholders and values differ.
std::string bind_format_params(MYSQL* mysql, std::string_view sql, const Params& params);

}  // namespace varnek::db
