#pragma once
// A database server lost while the main window is open. The window's
// refresh wrapper and the workers hand the errors they catch to the open
// watch, and the watch itself notices when the program's own server
// process has ended. A lost connection shows one box: the program starts
// its server again once; when that fails it says so and offers to close.
// Whatever failed meanwhile reported its own error and wrote nothing: the
// box says so, so nobody takes a lost sale for a booked one.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <functional>
#include <string>

class QTimer;

namespace varnek::db {
class BaseDBAdapter;
}

namespace varnek::ui {

// Client errors that mean the server is gone: 2002 (no server at the
// address), 2006 (server gone away), 2013 (connection lost during a query),
// on the error itself or on an error nested in it.
bool is_lost_connection(const std::exception& e);

extern const char* const kLostServerTitle;
extern const char* const kLostServerRestoredText;
// Followed by the failure's description and the question.
extern const char* const kLostServerFailedText;
extern const char* const kLostServerCloseQuestion;

class ServerWatch : public QObject {
    Q_OBJECT
public:
    // Watches `adapter` for the window `parent` (the boxes' parent); the
    // process has one watch at a time, and this one is it until it goes.
    // `poll_ms`: how often the own server process is looked at.
    ServerWatch(db::BaseDBAdapter& adapter, QWidget* parent, int poll_ms = 1000);
    ~ServerWatch() override;
    ServerWatch(const ServerWatch&) = delete;
    ServerWatch& operator=(const ServerWatch&) = delete;

    // Called when the user agrees to close after a failed restart; default
    // ends the event loop with exit code 1.
    std::function<void()> close_program;

    // A caught error; GUI thread. Handled when it is a lost connection and
    // the server really cannot be reached now.
    void notice(const std::exception& e);
    int restart_attempts() const { return restart_attempts_; }

private:
    void poll();
    void handle_lost(const std::string& detail);

    db::BaseDBAdapter& adapter_;
    QPointer<QWidget> parent_;
    QTimer* timer_ = nullptr;
    bool handling_ = false;
    bool given_up_ = false;
    int restart_attempts_ = 0;
};

// The hook of the window's refresh wrapper and of the workers: hands a
// caught error to the open watch, if there is one. Any thread; from a
// worker the watch takes it up on the GUI thread.
void notice_database_error(const std::exception& e);

}  // namespace varnek::ui
