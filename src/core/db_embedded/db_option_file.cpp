/*
 * Keeps the database account in an option file: parses it, fills in what is missing and writes the
 * result back. ensure_option_file ties the steps together: it returns the account as read when
 * user, password and port suit, and otherwise renders a merged account and replaces the file.
 * Nothing is held in memory between calls, so the file alone carries the password from one run to
 * the next.
 */
#include "core/db_embedded/db_option_file.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/config/app_config.h"
#include "core/text.h"

namespace fs = std::filesystem;

namespace varnek::db_embedded {

namespace {

constexpr int FALLBACK_PORT = 3308;

// Strips one pair of matching quotes and leaves escapes inside as they are; the size check keeps a
// lone quote character from counting as both ends.
std::string unquote(std::string v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

void write_private_file(const std::string& path, const std::string& content) {
    fs::path target(path);
    if (target.has_parent_path()) fs::create_directories(target.parent_path());
    // The temporary file sits beside the target so that the rename stays on one file system, where
    // it replaces the old file in one step.
    const std::string tmp = path + ".tmp";
    ::unlink(tmp.c_str());
    // O_EXCL insists on a new file, so the 0600 mode applies from the start instead of the mode of
    // a leftover.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot write " + tmp);
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, because close and unlink may overwrite errno.
            int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            throw std::system_error(err, std::generic_category(), "cannot write " + tmp);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        throw std::system_error(err, std::generic_category(), "cannot replace " + path);
    }
}

std::string render(const DbAccount& a) {
    return "# The database account of this installation; keep this file private.\n"
           "[client]\n"
           "user=" + a.user + "\n"
           "password=" + a.password + "\n"
           "host=" + a.host + "\n"
           "port=" + std::to_string(a.port) + "\n";
}

}  // namespace

std::string default_option_file_path() {
    return (fs::path(config::paths().app_data_dir) / "db.cnf").string();
}

int configured_db_port() {
    const Value v = config::get_global_setting("db_port", FALLBACK_PORT);
    std::optional<double> n = v.is_bool() ? std::nullopt : v.to_number();
    // The round trip through int refuses fractions: 3306.5 becomes 3306, differs, and gives the
    // fallback.
    if (!n || *n != static_cast<double>(static_cast<int>(*n)) || *n < 1 || *n > 65535) return FALLBACK_PORT;
    return static_cast<int>(*n);
}

std::optional<DbAccount> read_option_file(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    DbAccount a;
    bool in_client = false;
    bool has_password = false;
    std::string line;
    while (std::getline(in, line)) {
        std::string t = text::strip(line);
        if (t.empty() || t[0] == '#' || t[0] == ';') continue;
        if (t.front() == '[') {
            // Any other group header switches reading off again, so a user under [mysqld] is
            // ignored.
            in_client = t == "[client]";
            continue;
        }
        if (!in_client) continue;
        // Splits at the first equals sign only: password=a=b gives a=b.
        auto eq = t.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = text::strip(t.substr(0, eq));
        const std::string val = unquote(text::strip(t.substr(eq + 1)));
        if (key == "user") a.user = val;
        else if (key == "password") {
            a.password = val;
            has_password = true;
        } else if (key == "host") a.host = val;
        else if (key == "port") a.port = std::atoi(val.c_str());
    }
    // An empty password still counts as present here; ensure_option_file is what replaces it.
    if (!has_password) return std::nullopt;
    return a;
}

std::string generate_db_password() {
    static constexpr char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    constexpr std::size_t n = sizeof(alphabet) - 1;
    std::string out;
    // Rejected bytes can leave a batch of 32 short of 24 letters, so the loop draws again until
    // the length is reached.
    while (out.size() < 24) {
        unsigned char buf[32];
        if (RAND_bytes(buf, sizeof buf) != 1) throw std::runtime_error("no random source for the database password");
        for (unsigned char b : buf) {
            // Reject the top of the range so every letter is equally likely.
            if (b >= 256 - (256 % n)) continue;
            // With 57 letters, 256 % 57 is 28, so bytes from 228 up were skipped and each letter
            // has exactly four byte values.
            out.push_back(alphabet[b % n]);
            if (out.size() == 24) break;
        }
    }
    return out;
}

DbAccount ensure_option_file(const std::string& path, int port) {
    std::optional<DbAccount> found = read_option_file(path);
    if (found && !found->password.empty() && found->port == port && !found->user.empty()) return *found;
    DbAccount a;
    // Each usable field survives on its own: a file with only a password keeps it and gains root
    // and 127.0.0.1.
    a.user = found && !found->user.empty() ? found->user : "root";
    a.password = found && !found->password.empty() ? found->password : generate_db_password();
    a.host = found && !found->host.empty() ? found->host : "127.0.0.1";
    a.port = port;
    write_private_file(path, render(a));
    return a;
}

}  // namespace varnek::db_embedded
