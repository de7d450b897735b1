#pragma once
// A real private MariaDB server for the tests of one binary, run by the
// program's own server manager: started on first use in a folder under the
// temporary HOME, on a free loopback port,
// and stopped when the binary ends (or dies: the server gets SIGTERM when
// its parent goes away).

#include <string>

namespace varnek::test {

struct TestServerInfo {
    std::string host = "127.0.0.1";
    int port = 0;
    std::string user = "root";
    std::string password;
    std::string socket;
    std::string datadir;
};

// Starts the server if it is not running yet; fails the calling test with
// a clear message (by throwing) when it cannot start.
const TestServerInfo& test_server();
void stop_test_server();

// A schema name unique within this binary, e.g. "t_stock_3".
std::string unique_schema(const std::string& suite);

// A free TCP port on 127.0.0.1 at the moment of the call.
int free_loopback_port();

}  // namespace varnek::test
