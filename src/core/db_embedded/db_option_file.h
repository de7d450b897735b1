#pragma once
// The installation's database account: a MySQL option file (0600) with a
// [client] group of user, password, host and port. The password is random,
// made when the file is first needed; the server set-up, the connection
// settings and `mariadb --defaults-extra-file=<file>` all read this file,
// so the password never goes on a command line or into the log.

#include <optional>
#include <string>

namespace varnek::db_embedded {

struct DbAccount {
    std::string user;
    std::string password;
    std::string host;
    int port = 0;
};

// <app data folder>/db.cnf
std::string default_option_file_path();

// The "db_port" global setting when it is a port number, else 3308.
int configured_db_port();

// The [client] group of an option file; nullopt when it is missing or has
// no password member.
std::optional<DbAccount> read_option_file(const std::string& path);

// The account of the file; when the file is missing (or holds no password)
// it is written anew with a random password, and when its port differs
// from `port` the port is rewritten, keeping the password. Writes replace
// the file atomically and leave it readable by its owner alone.
DbAccount ensure_option_file(const std::string& path, int port);

// A random password of letters and digits.
std::string generate_db_password();

}  // namespace varnek::db_embedded
