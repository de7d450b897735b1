/*
 * Lends sessions under one mutex, with open_ counting idle and lent ones together. borrow takes an
 * idle session or reserves a slot and connects; give_back cleans the session, then parks it in
 * idle_ or frees its slot. Connecting and cleaning talk to the server, so both run without the
 * lock and do not hold up other holders.
 */
#include "core/db_adapters/connection_pool.h"

#include "core/errors.h"

namespace varnek::db {

ConnectionPool::ConnectionPool(std::string name, int size, bool reset_session, Map connect_args,
                               std::chrono::milliseconds wait_limit)
    : name_(std::move(name)),
      size_(size > 0 ? size : 1),
      reset_session_(reset_session),
      connect_args_(std::move(connect_args)),
      wait_limit_(wait_limit) {}

ConnectionPool::~ConnectionPool() { close(); }

std::unique_ptr<MysqlSession> ConnectionPool::borrow() {
    std::unique_lock lock(mutex_);
    const bool available = returned_.wait_for(lock, wait_limit_, [&] {
        return closed_ || !idle_.empty() || open_ < size_;
    });
    // Closing also ends the wait, so this is checked before a session is taken.
    if (closed_) throw DatabaseError("Baglanti havuzu kapatildi: " + name_);
    if (!available) {
        throw DatabaseError("Baglanti havuzu '" + name_ + "' tukendi: " + std::to_string(size_) +
                            " baglantinin hepsi kullanimda (" + std::to_string(wait_limit_.count()) +
                            " ms beklendi).");
    }
    if (!idle_.empty()) {
        auto session = std::move(idle_.back());
        idle_.pop_back();
        return session;
    }
    // The slot is counted before unlocking, so two borrowers cannot both take the last one: with
    // size_ 5 and open_ 4, the second sees 5 and waits.
    ++open_;
    lock.unlock();
    try {
        return std::make_unique<MysqlSession>(connect_args_);
    } catch (...) {
        lock.lock();
        // Frees the reserved slot and wakes a waiter, which can then try to connect itself.
        --open_;
        returned_.notify_one();
        throw;
    }
}

void ConnectionPool::give_back(std::unique_ptr<MysqlSession> session) {
    if (!session) return;
    bool usable = true;
    try {
        if (reset_session_)
            session->reset_session();
        else
            session->rollback();
    } catch (...) {
        usable = false;  // a broken connection is dropped; a new one takes its place
    }
    std::lock_guard lock(mutex_);
    if (usable && !closed_) {
        idle_.push_back(std::move(session));
    } else {
        --open_;
        session.reset();
    }
    returned_.notify_one();
}

void ConnectionPool::close() {
    // Declared outside the locked block, so the sessions are destroyed after the mutex is
    // released.
    std::vector<std::unique_ptr<MysqlSession>> idle;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        open_ -= static_cast<int>(idle_.size());
        idle.swap(idle_);
    }
    returned_.notify_all();
}

int ConnectionPool::lent() const {
    std::lock_guard lock(mutex_);
    return open_ - static_cast<int>(idle_.size());
}

}  // namespace varnek::db
