/*
 * Runs SQL statements over one MySQL session and buffers their results as rows. A ClientConnection
 * owns the session and hands out cursors of the kind its style asks for; a cursor keeps a bare
 * pointer to the connection and reaches the session through it. execute clears the old result,
 * then either writes escaped values into the text and sends it through run_text, or prepares,
 * binds and fetches. Both paths set rowcount_ and fill rows_ when there are rows, and fetchone and
 * fetchall move them out. Closing a pooled connection hands its session to the pool.
 */
#include "core/db_adapters/client_connection.h"

#include <mysql.h>

#include "core/db_adapters/connection_pool.h"
#include "core/db_adapters/sql_scanner.h"
#include "core/db_adapters/sql_values.h"

namespace varnek::db {

// ---- connection ----------------------------------------------------------

ClientConnection::ClientConnection(std::unique_ptr<MysqlSession> session, StatementStyle style,
                                   std::shared_ptr<ConnectionPool> pool)
    : session_(std::move(session)), style_(style), pool_(std::move(pool)) {}

// An exception leaving a destructor would end the program, so a failure while closing is dropped
// here; callers who need to see it call close themselves.
ClientConnection::~ClientConnection() {
    try {
        close();
    } catch (...) {
    }
}

MysqlSession& ClientConnection::session() {
    if (!session_) throw DatabaseError("Baglanti kapali.");
    return *session_;
}

std::unique_ptr<Cursor> ClientConnection::cursor(bool /*dictionary*/) {
    // Rows are ordered maps in both kinds, so a positional reader takes
    // them in column order.
    session();
    if (style_ == StatementStyle::Prepared) return std::make_unique<PreparedCursor>(*this);
    return std::make_unique<FormatCursor>(*this);
}

void ClientConnection::commit() { session().commit(); }
void ClientConnection::rollback() { session().rollback(); }

void ClientConnection::begin() {
    if (session().autocommit()) session().query("START TRANSACTION");
}

void ClientConnection::close() {
    // Makes a second close harmless, including the one the destructor runs after an explicit
    // close.
    if (!session_) return;
    if (pool_) {
        // The local pointer keeps the pool alive until give_back returns, even if this connection
        // held the last reference to it. Moving pool_ out also makes pooled() false from here on.
        auto pool = std::move(pool_);
        pool->give_back(std::move(session_));
    } else {
        session_.reset();
    }
}

// ---- buffered results ----------------------------------------------------

MysqlSession& BufferedCursor::session() {
    // conn_ is null once the cursor is closed, so a later execute stops here.
    if (!conn_) throw DatabaseError("Imlec kapali.");
    return conn_->session();
}

// Leaves lastrowid_ as it was, so the id of an earlier insert can still be read after a statement
// that returns rows. A statement that fails after this point leaves rowcount_ at -1.
void BufferedCursor::reset_result() {
    rows_.clear();
    next_ = 0;
    rowcount_ = -1;
}

Rows BufferedCursor::fetchall() {
    Rows out;
    // Only the rows not yet fetched are handed out: with 5 buffered rows and two fetchone calls
    // before, next_ is 2 and three rows are moved.
    if (next_ < rows_.size()) {
        out.assign(std::make_move_iterator(rows_.begin() + static_cast<std::ptrdiff_t>(next_)),
                   std::make_move_iterator(rows_.end()));
    }
    // The moved rows are still in rows_ as emptied objects, so next_ must pass them; a second call
    // then returns nothing.
    next_ = rows_.size();
    return out;
}

std::optional<Row> BufferedCursor::fetchone() {
    if (next_ >= rows_.size()) return std::nullopt;
    return std::move(rows_[next_++]);
}

// Touches only the cursor, not the connection. Afterwards fetchone finds no row and fetchall
// returns an empty list, while execute throws.
void BufferedCursor::close() {
    rows_.clear();
    next_ = 0;
    conn_ = nullptr;
}

// ---- "%s" statements -----------------------------------------------------

std::string bind_format_params(MYSQL* mysql, std::string_view sql, const Params& params) {
    // Counts the placeholders met, including those without a value, so one number tells both
    // mismatches apart: 3 placeholders with 2 values end at 3, which is too few values, and 1
    // placeholder with 2 values ends at 1, which is too many.
    std::size_t used = 0;
    std::string out = replace_placeholders(sql, [&](std::string& o, std::size_t index) {
        if (index >= params.size()) {
            ++used;
            return;
        }
        append_sql_literal(o, mysql, params[index]);
        ++used;
    });
    if (used > params.size()) throw DatabaseError("Not enough parameters for the SQL statement");
    if (used < params.size()) throw DatabaseError("Not all parameters were used in the SQL statement");
    return out;
}

namespace {

// Reads and frees the results left after the first one, as a CALL or a multi-statement text can
// produce. While results are pending the client refuses the next command on this connection as out
// of sync.
void drain_more_results(MysqlSession& s) {
    MYSQL* m = s.handle();
    while (mysql_more_results(m)) {
        // A positive code is an error; -1 only means that no further result exists.
        if (mysql_next_result(m) > 0) s.raise_error();
        if (MYSQL_RES* extra = mysql_store_result(m)) mysql_free_result(extra);
    }
}

}  // namespace

// Buffers the first result only; later ones are read and dropped by drain_more_results. Callers
// run reset_result first, because rows are appended to rows_.
void BufferedCursor::run_text(std::string_view sql) {
    MysqlSession& s = session();
    MYSQL* m = s.handle();
    s.query(sql);
    MYSQL_RES* res = mysql_store_result(m);
    if (!res) {
        // A null result is normal for a statement without columns, such as an UPDATE. If the
        // statement does have columns, null means that reading the rows failed.
        if (mysql_field_count(m) != 0) s.raise_error();
        rowcount_ = static_cast<std::int64_t>(mysql_affected_rows(m));
        lastrowid_ = static_cast<std::int64_t>(mysql_insert_id(m));
        drain_more_results(s);
        return;
    }
    const unsigned int nfields = mysql_num_fields(res);
    const MYSQL_FIELD* fields = mysql_fetch_fields(res);
    rows_.reserve(mysql_num_rows(res));
    while (MYSQL_ROW r = mysql_fetch_row(res)) {
        const unsigned long* lengths = mysql_fetch_lengths(res);
        Row row;
        // The lengths go along because a value may contain zero bytes, so its end cannot be found
        // by searching for one. A NULL column arrives as a null r[i].
        for (unsigned int i = 0; i < nfields; ++i) row.set(fields[i].name, value_from_field(fields[i], r[i], lengths[i]));
        rows_.push_back(std::move(row));
    }
    mysql_free_result(res);
    rowcount_ = static_cast<std::int64_t>(rows_.size());
    drain_more_results(s);
}

void FormatCursor::execute(std::string_view sql, const Params& params) {
    // Taken before reset_result, so a closed cursor or connection throws while the earlier result
    // is still intact.
    MysqlSession& s = session();
    reset_result();
    if (params.empty())
        run_text(sql);
    else
        run_text(bind_format_params(s.handle(), sql, params));
}

// ---- prepared statements -------------------------------------------------

namespace {

constexpr unsigned int kUnsupportedPrepared = 1295;  // ER_UNSUPPORTED_PS

// Closes the statement on every way out of execute, including the exceptions.
struct StmtCloser {
    void operator()(MYSQL_STMT* st) const { mysql_stmt_close(st); }
};
struct ResCloser {
    void operator()(MYSQL_RES* r) const { mysql_free_result(r); }
};

// Failures of the mysql_stmt calls are recorded on the statement handle, so the code, state and
// message are read from there. The statement must still be open.
[[noreturn]] void raise_stmt_error(MYSQL_STMT* st) {
    raise_client_error(mysql_stmt_errno(st), mysql_stmt_sqlstate(st), mysql_stmt_error(st));
}

MYSQL_TIME to_mysql_time(const DateTime& d, enum_mysql_timestamp_type type) {
    MYSQL_TIME t{};
    t.year = static_cast<unsigned>(d.date.year);
    t.month = static_cast<unsigned>(d.date.month);
    t.day = static_cast<unsigned>(d.date.day);
    t.hour = static_cast<unsigned>(d.hour);
    t.minute = static_cast<unsigned>(d.minute);
    t.second = static_cast<unsigned>(d.second);
    // second_part counts microseconds: 12:30:05.25 gives second 5 and second_part 250000.
    t.second_part = static_cast<unsigned long>(d.microsecond);
    t.time_type = type;
    return t;
}

// Parameter buffers that stay in place while the statement runs.
class ParamBinds {
public:
    // bind stores the addresses of vector elements, so no vector may reallocate while values are
    // added. Each value adds at most one element to one of the vectors, so room for params.size()
    // in each is enough. A new kind of buffer needs the same reserve.
    explicit ParamBinds(const Params& params) : binds_(params.size()) {
        texts_.reserve(params.size());
        ints_.reserve(params.size());
        doubles_.reserve(params.size());
        times_.reserve(params.size());
        for (std::size_t i = 0; i < params.size(); ++i) bind(binds_[i], params[i]);
    }
    MYSQL_BIND* data() { return binds_.data(); }

private:
    void bind_text(MYSQL_BIND& b, std::string text, enum_field_types type) {
        texts_.push_back(std::move(text));
        b.buffer_type = type;
        // The address is taken only after the string sits in texts_, since a short string keeps
        // its characters inside the object and they would move with it.
        b.buffer = texts_.back().data();
        b.buffer_length = static_cast<unsigned long>(texts_.back().size());
    }
    void bind(MYSQL_BIND& b, const Value& v) {
        switch (v.type()) {
        case Value::Type::Null:
            b.buffer_type = MYSQL_TYPE_NULL;
            return;
        case Value::Type::Bool:
        case Value::Type::Int:
            // Booleans travel as the integers 1 and 0.
            ints_.push_back(v.is_bool() ? (v.as_bool() ? 1 : 0) : v.as_int());
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &ints_.back();
            return;
        case Value::Type::Double:
            doubles_.push_back(finite_parameter(v));
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = &doubles_.back();
            return;
        case Value::Type::Decimal:
            // Sent as its decimal text, so no digit is lost by passing through a double.
            bind_text(b, v.as_decimal().text, MYSQL_TYPE_STRING);
            return;
        case Value::Type::String:
            bind_text(b, v.as_string(), MYSQL_TYPE_STRING);
            return;
        case Value::Type::Date:
            // The time fields are zero and the DATE type leaves them out of what is sent.
            times_.push_back(to_mysql_time(DateTime::at_midnight(v.as_date()), MYSQL_TIMESTAMP_DATE));
            b.buffer_type = MYSQL_TYPE_DATE;
            b.buffer = &times_.back();
            return;
        case Value::Type::DateTime:
            times_.push_back(to_mysql_time(v.as_datetime(), MYSQL_TIMESTAMP_DATETIME));
            b.buffer_type = MYSQL_TYPE_DATETIME;
            b.buffer = &times_.back();
            return;
        case Value::Type::Bytes:
            // The BLOB type marks the data as binary, which keeps the server from converting it
            // between character sets.
            bind_text(b, v.as_bytes().data, MYSQL_TYPE_BLOB);
            return;
        case Value::Type::List:
        case Value::Type::Map:
            bind_text(b, json_parameter_text(v), MYSQL_TYPE_STRING);
            return;
        }
    }

    std::vector<MYSQL_BIND> binds_;
    std::vector<std::string> texts_;
    std::vector<long long> ints_;
    std::vector<double> doubles_;
    std::vector<MYSQL_TIME> times_;
};

// Result buffers: DOUBLE columns as doubles (exact), everything else as
// text the client converts, then read like a text-protocol field.
class ResultBinds {
public:
    // All vectors get their full size up front, because the binds point at their elements. fields
    // belongs to the metadata result, which has to outlive this object.
    ResultBinds(const MYSQL_FIELD* fields, unsigned int n) : fields_(fields), binds_(n), buffers_(n), lengths_(n), nulls_(n), doubles_(n) {
        for (unsigned int i = 0; i < n; ++i) {
            MYSQL_BIND& b = binds_[i];
            b.length = &lengths_[i];
            b.is_null = &nulls_[i];
            if (fields[i].type == MYSQL_TYPE_DOUBLE) {
                b.buffer_type = MYSQL_TYPE_DOUBLE;
                b.buffer = &doubles_[i];
                continue;
            }
            // max_length is the longest value the stored result holds for the column. A maximum of
            // 10 gives a buffer of 65 bytes, one of 200 gives 201.
            buffers_[i].resize(std::max<unsigned long>(fields[i].max_length, 64) + 1);
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = buffers_[i].data();
            b.buffer_length = static_cast<unsigned long>(buffers_[i].size());
        }
    }
    MYSQL_BIND* data() { return binds_.data(); }

    // Reads the row of the latest mysql_stmt_fetch; the next fetch overwrites the same buffers.
    Row row(MYSQL_STMT* st) {
        Row out;
        for (unsigned int i = 0; i < binds_.size(); ++i) out.set(fields_[i].name, value(st, i));
        return out;
    }

private:
    Value value(MYSQL_STMT* st, unsigned int i) {
        // Checked first, since the buffer of a NULL column holds nothing that belongs to this row.
        if (nulls_[i]) return Value();
        if (fields_[i].type == MYSQL_TYPE_DOUBLE) return doubles_[i];
        if (lengths_[i] > binds_[i].buffer_length) {
            buffers_[i].resize(lengths_[i] + 1);
            binds_[i].buffer = buffers_[i].data();
            binds_[i].buffer_length = static_cast<unsigned long>(buffers_[i].size());
            if (mysql_stmt_fetch_column(st, &binds_[i], i, 0) != 0) raise_stmt_error(st);
        }
        return value_from_field(fields_[i], buffers_[i].data(), lengths_[i]);
    }

    const MYSQL_FIELD* fields_;
    std::vector<MYSQL_BIND> binds_;
    std::vector<std::string> buffers_;
    std::vector<unsigned long> lengths_;
    std::vector<my_bool> nulls_;
    std::vector<double> doubles_;
};

}  // namespace

// Prepares, binds, executes and, if the statement has columns, stores and fetches the whole result
// before returning. The statement handle lives only for this call, so the same text is prepared
// again each time.
void PreparedCursor::execute(std::string_view sql, const Params& params) {
    MysqlSession& s = session();
    reset_result();
    const std::string text = translate_pyformat_to_qmark(sql);
    std::unique_ptr<MYSQL_STMT, StmtCloser> st(mysql_stmt_init(s.handle()));
    if (!st) s.raise_error();
    if (mysql_stmt_prepare(st.get(), text.data(), static_cast<unsigned long>(text.size())) != 0) {
        // Statements the server cannot prepare (LOCK TABLES, ...) run as
        // text when they carry no values.
        if (mysql_stmt_errno(st.get()) == kUnsupportedPrepared && params.empty()) {
            // Closes the refused statement before the connection is used again. The text sent is
            // the caller's sql, not the translated one.
            st.reset();
            run_text(sql);
            return;
        }
        raise_stmt_error(st.get());
    }
    const unsigned long expected = mysql_stmt_param_count(st.get());
    // Must come before binding: mysql_stmt_bind_param takes no count and reads one bind per
    // placeholder, so a shorter array would be read past its end.
    if (expected != params.size())
        throw DatabaseError(expected > params.size() ? "Not enough parameters for the SQL statement"
                                                     : "Not all parameters were used in the SQL statement");
    ParamBinds in(params);
    if (!params.empty() && mysql_stmt_bind_param(st.get(), in.data()) != 0) raise_stmt_error(st.get());
    if (mysql_stmt_execute(st.get()) != 0) raise_stmt_error(st.get());

    std::unique_ptr<MYSQL_RES, ResCloser> meta(mysql_stmt_result_metadata(st.get()));
    // A statement without columns, such as an INSERT, has no metadata; its outcome is the affected
    // rows and the insert id.
    if (!meta) {
        rowcount_ = static_cast<std::int64_t>(mysql_stmt_affected_rows(st.get()));
        lastrowid_ = static_cast<std::int64_t>(mysql_stmt_insert_id(st.get()));
        return;
    }
    const my_bool update_max = 1;
    // Has to be set before the result is stored, otherwise max_length is not worked out and
    // ResultBinds cannot size its buffers by it.
    mysql_stmt_attr_set(st.get(), STMT_ATTR_UPDATE_MAX_LENGTH, &update_max);
    if (mysql_stmt_store_result(st.get()) != 0) raise_stmt_error(st.get());
    const unsigned int nfields = mysql_num_fields(meta.get());
    ResultBinds out(mysql_fetch_fields(meta.get()), nfields);
    if (mysql_stmt_bind_result(st.get(), out.data()) != 0) raise_stmt_error(st.get());
    for (;;) {
        const int rc = mysql_stmt_fetch(st.get());
        if (rc == MYSQL_NO_DATA) break;
        // Only 1 is a failure. MYSQL_DATA_TRUNCATED still delivers a row, so it goes on to row().
        if (rc == 1) raise_stmt_error(st.get());
        rows_.push_back(out.row(st.get()));
    }
    rowcount_ = static_cast<std::int64_t>(rows_.size());
}

}  // namespace varnek::db
