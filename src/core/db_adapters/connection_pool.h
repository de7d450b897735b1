#pragma once
// A named pool of a fixed number of server connections. Connections are
// opened on first need, lent to one holder at a time, and given back by
// closing the holder's connection. A connection that comes back has its
// session reset and its session settings applied again (or, without the
// reset, its open transaction rolled back), so no holder sees another's
// state. A borrower that finds every connection lent waits a bounded time.
//
// Closing the pool closes its idle connections; connections lent at that
// moment are closed when they come back.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/db_adapters/mysql_session.h"

namespace varnek::db {

class ConnectionPool : public std::enable_shared_from_this<ConnectionPool> {
public:
    ConnectionPool(std::string name, int size, bool reset_session, Map connect_args,
                   std::chrono::milliseconds wait_limit);
    ~ConnectionPool();

    // A session for one holder; throws DatabaseError when none came free
    // within the wait limit, or the error of opening a new connection.
    std::unique_ptr<MysqlSession> borrow();
    void give_back(std::unique_ptr<MysqlSession> session);
    void close();

    const std::string& name() const { return name_; }
    int size() const { return size_; }
    // Connections lent out right now (for tests and diagnostics).
    int lent() const;

private:
    const std::string name_;
    const int size_;
    const bool reset_session_;
    const Map connect_args_;
    const std::chrono::milliseconds wait_limit_;

    mutable std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<MysqlSession>> idle_;
    int open_ = 0;  // idle + lent
    bool closed_ = false;
};

}  // namespace varnek::db
