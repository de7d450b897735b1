#pragma once
// The error hierarchy of the system. what() is always the exact message that
// the screens show or the log records.

#include <exception>
#include <stdexcept>
#include <string>

namespace varnek {

class VarnekError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A write in a read-only context, or an action the user may not take.
class PermissionError : public VarnekError {
public:
    using VarnekError::VarnekError;
};

// A business rule or an input that is not acceptable.
class InvalidValueError : public VarnekError {
public:
    using VarnekError::VarnekError;
};

class NotFoundError : public VarnekError {
public:
    using VarnekError::VarnekError;
};

// A failed statement: the server's error number and SQL state are kept.
class DatabaseError : public VarnekError {
public:
    DatabaseError(const std::string& message, unsigned int errnum = 0, std::string sqlstate = {})
        : VarnekError(message), errnum_(errnum), sqlstate_(std::move(sqlstate)) {}
    unsigned int errnum() const { return errnum_; }
    const std::string& sqlstate() const { return sqlstate_; }

private:
    unsigned int errnum_;
    std::string sqlstate_;
};

// The server cannot be reached or the connection was lost.
class ConnectionError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// An operation that a derived class must provide and does not.
class NotImplementedError : public VarnekError {
public:
    using VarnekError::VarnekError;
};

// A component the program needs (a client library, a server) is missing.
class MissingComponentError : public VarnekError {
public:
    using VarnekError::VarnekError;
};

// The platform is not one this code path supports.
class UnsupportedPlatformError : public VarnekError {
public:
    using VarnekError::VarnekError;
};

// The error's message and those of the errors nested in it, one per line:
// what a box shows when the step's own message alone would not say what
// actually failed.
inline std::string message_with_causes(const std::exception& e) {
    std::string text = e.what();
    try {
        std::rethrow_if_nested(e);
    } catch (const std::exception& inner) {
        text += "\n" + message_with_causes(inner);
    } catch (...) {
    }
    return text;
}

}  // namespace varnek
