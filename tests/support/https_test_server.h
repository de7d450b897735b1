#pragma once
// A small HTTPS server for client tests, on 127.0.0.1 only. Its certificate
// is issued at run time by a test certificate authority, so a client that
// trusts ca_certificates() verifies the server as it would a real one.
//
// The server runs on the thread that made it and serves while that thread's
// event loop turns (a blocking client that waits in a local event loop is
// served too). One request per connection; the answer closes it.

#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace varnek::test {

// A test authority and one server certificate for 127.0.0.1 and localhost,
// made once per test binary.
struct TestCertificates {
    QSslCertificate ca;
    QSslCertificate server;
    QSslKey server_key;
    std::string ca_pem;
};
const TestCertificates& test_certificates();

struct RecordedRequest {
    std::string method;
    std::string path;  // as sent, query included
    std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
    std::string body;
    // The first header of that name (case-insensitive), or "".
    std::string header(const std::string& name) const;
};

struct Route {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    int delay_ms = 0;  // the answer is written this long after the request
};

class HttpsTestServer {
public:
    HttpsTestServer();
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    // Listens on a free port of 127.0.0.1 (throws when it cannot).
    void start();
    int port() const;
    // "https://127.0.0.1:<port>"
    std::string base_url() const;
    // "127.0.0.1:<port>"
    std::string host_port() const;

    // The answer for a path (query ignored when matching); unknown paths get 404.
    void set_route(const std::string& path, int status, const std::string& body,
                   const std::string& content_type = "application/json");
    void set_route(const std::string& path, const Route& route);
    // Answers given once each, in order, before the path's route.
    void queue_answer(const std::string& path, const Route& route);
    void clear_routes();

    const std::vector<RecordedRequest>& requests() const;
    // Requests whose path (without query) is `path`.
    int request_count(const std::string& path) const;
    void clear_requests();

    // The certificates a client must trust to reach this server.
    static QList<QSslCertificate> ca_certificates();

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace varnek::test
