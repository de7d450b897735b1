/*
 * A small HTTPS server for tests, listening on the loopback address and driven by Qt's event loop,
 * so that loop must run for requests to be answered. A private authority and a server certificate
 * signed by it are generated in memory once per process and shared by all server objects. Each
 * connection collects bytes until a whole request is there, records it, picks an answer by path
 * and closes. Call start() before asking for the port or URL, and give clients the authority
 * certificate so that they accept the server.
 */
#include "support/https_test_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QTimer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace varnek::test {

namespace {

// Lets the smart pointers release OpenSSL objects even when a failed check throws halfway through.
struct KeyDeleter {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertDeleter {
    void operator()(X509* c) const { X509_free(c); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using CertPtr = std::unique_ptr<X509, CertDeleter>;

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

KeyPtr make_key() {
    KeyPtr key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation failed");
    return key;
}

// The context tells OpenSSL which certificates to take key identifiers from, so the subject's
// public key must be set before this is called. X509_add_ext stores a copy, which is why the
// extension is freed here.
void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for `key` named `common_name`, signed by `issuer_key` (the
// issuer certificate is null for the self-signed authority).
CertPtr make_cert(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key,
                  long serial, bool is_ca) {
    CertPtr cert(X509_new());
    check(cert != nullptr, "X509_new");
    // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Valid from one hour before creation until 30 days after it (60 * 60 * 24 * 30 = 2592000
    // seconds).
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 30);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Varnek Tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
    // A self-signed certificate is its own signer. Its issuer name is copied from the subject, so
    // the subject entries have to be added first.
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (is_ca) {
        add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
    } else {
        add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        add_extension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        add_extension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        // Taken from the signer's subject key identifier, so the authority must already carry that
        // extension.
        add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid");
    }
    // Signing comes last because the signature covers every field and extension above. X509_sign
    // returns the signature's length, or 0 on failure.
    check(X509_sign(cert.get(), issuer_key, EVP_sha256()) > 0, "signing");
    return cert;
}

std::string bio_text(BIO* bio) {
    char* data = nullptr;
    // The bytes still belong to the BIO, so they are copied into the string before the caller
    // frees it.
    long len = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(len));
}

std::string cert_pem(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    std::string out = bio_text(bio);
    BIO_free(bio);
    return out;
}

std::string key_pem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    // No cipher is given, so the key is written unencrypted and Qt can read it without a
    // passphrase.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::string out = bio_text(bio);
    BIO_free(bio);
    return out;
}

// The authority comes first because the server certificate needs its name, key identifier and
// private key. That private key is dropped on return; only the authority's certificate is handed
// out.
TestCertificates make_certificates() {
    KeyPtr ca_key = make_key();
    CertPtr ca = make_cert(ca_key.get(), "Varnek Test CA", nullptr, ca_key.get(), 1, true);
    KeyPtr srv_key = make_key();
    CertPtr srv = make_cert(srv_key.get(), "127.0.0.1", ca.get(), ca_key.get(), 2, false);

    TestCertificates out;
    out.ca_pem = cert_pem(ca.get());
    out.ca = QSslCertificate(QByteArray::fromStdString(out.ca_pem), QSsl::Pem);
    out.server = QSslCertificate(QByteArray::fromStdString(cert_pem(srv.get())), QSsl::Pem);
    out.server_key = QSslKey(QByteArray::fromStdString(key_pem(srv_key.get())), QSsl::Ec, QSsl::Pem);
    // Qt reports unreadable PEM as a null object rather than an exception, so it is checked here.
    check(!out.ca.isNull() && !out.server.isNull() && !out.server_key.isNull(), "Qt could not read them");
    return out;
}

std::string lower(std::string s) {
    // std::tolower is undefined for negative values, hence the cast to unsigned char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "/rates?base=USD" becomes "/rates". Without a question mark, find returns npos and the whole
// target is kept.
std::string path_only(const std::string& target) { return target.substr(0, target.find('?')); }

const char* reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

}  // namespace

const TestCertificates& test_certificates() {
    // Made on the first call and kept for the rest of the process, so one authority certificate
    // fits every server in the run.
    static const TestCertificates certs = make_certificates();
    return certs;
}

// Names match in any letter case and the first of several equal headers wins. A missing header and
// an empty one both give an empty string.
std::string RecordedRequest::header(const std::string& name) const {
    const std::string want = lower(name);
    for (const auto& [k, v] : headers)
        if (lower(k) == want) return v;
    return {};
}

class HttpsTestServer::Impl : public QTcpServer {
public:
    std::map<std::string, Route> routes;
    std::map<std::string, std::deque<Route>> queued;
    std::vector<RecordedRequest> requests;

protected:
    // Replaces the plain TCP socket QTcpServer would create with a TLS one on the same descriptor.
    // The server is its parent, so open connections go away with the server.
    void incomingConnection(qintptr handle) override {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            return;
        }
        const TestCertificates& certs = test_certificates();
        socket->setLocalCertificate(certs.server);
        socket->setPrivateKey(certs.server_key);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        // Shared with the lambda so that the bytes of one request gather over several readyRead
        // signals, for as long as the connection exists.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            serve_if_complete(socket, *buffer);
        });
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // Also covers connections that fail during the handshake. If disconnected fires as well,
        // the second deleteLater has no further effect.
        QObject::connect(socket, &QSslSocket::errorOccurred, socket, [socket](QAbstractSocket::SocketError) {
            socket->deleteLater();
        });
        socket->startServerEncryption();
    }

private:
    void serve_if_complete(QSslSocket* socket, QByteArray& buffer) {
        const qsizetype head_end = buffer.indexOf("\r\n\r\n");
        // Nothing is consumed on an early return; the next readyRead parses again from the start
        // of the buffer.
        if (head_end < 0) return;
        RecordedRequest req;
        const QList<QByteArray> lines = buffer.left(head_end).split('\n');
        if (lines.isEmpty()) return;
        const QList<QByteArray> first = lines.front().trimmed().split(' ');
        if (first.size() >= 2) {
            req.method = first[0].toStdString();
            req.path = first[1].toStdString();
        }
        qsizetype content_length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) continue;
            std::string k = line.left(colon).trimmed().toStdString();
            std::string v = line.mid(colon + 1).trimmed().toStdString();
            if (lower(k) == "content-length") content_length = std::stoll(v);
            req.headers.emplace_back(std::move(k), std::move(v));
        }
        // The 4 skips the blank line's "\r\n\r\n". With head_end 100 and Content-Length 20, the
        // request is complete at 124 bytes. Without that header, the body counts as empty.
        const qsizetype body_start = head_end + 4;
        if (buffer.size() - body_start < content_length) return;  // wait for the rest
        req.body = buffer.mid(body_start, content_length).toStdString();
        // Emptied so that later bytes on this connection do not serve the same request twice.
        buffer.clear();

        Route route{404, R"({"error": "not found"})", "application/json"};
        // Queued answers are used up first, in order; then the fixed route applies, and 404
        // remains if neither exists. The method and query play no part in the match.
        if (auto q = queued.find(path_only(req.path)); q != queued.end() && !q->second.empty()) {
            route = q->second.front();
            q->second.pop_front();
        } else if (auto it = routes.find(path_only(req.path)); it != routes.end()) {
            route = it->second;
        }
        // Recorded before the answer is written, so a client that has its answer finds the request
        // already listed, even for a 404.
        requests.push_back(std::move(req));

        QByteArray answer = "HTTP/1.1 " + QByteArray::number(route.status) + " " + reason(route.status) +
                            "\r\nContent-Type: " + QByteArray::fromStdString(route.content_type) +
                            "\r\nContent-Length: " + QByteArray::number(qsizetype(route.body.size())) +
                            "\r\nConnection: close\r\n\r\n" + QByteArray::fromStdString(route.body);
        if (route.delay_ms <= 0) {
            socket->write(answer);
            // Closes only after the pending answer has been written out.
            socket->disconnectFromHost();
            return;
        }
        // The guard turns null when the socket is deleted during the delay. The server is the
        // timer's context, so destroying it drops answers still waiting.
        QPointer<QSslSocket> later(socket);
        QTimer::singleShot(route.delay_ms, this, [later, answer] {
            if (!later) return;  // the client gave up and the socket is gone
            later->write(answer);
            later->disconnectFromHost();
        });
    }
};

HttpsTestServer::HttpsTestServer() : impl_(std::make_unique<Impl>()) {}
HttpsTestServer::~HttpsTestServer() = default;

void HttpsTestServer::start() {
    test_certificates();  // made before the first client arrives
    // Port 0 lets the system pick a free port, so port() and the URLs built from it are meaningful
    // only after this succeeds.
    if (!impl_->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("HttpsTestServer: cannot listen: " + impl_->errorString().toStdString());
}

int HttpsTestServer::port() const { return impl_->serverPort(); }
std::string HttpsTestServer::host_port() const { return "127.0.0.1:" + std::to_string(port()); }
std::string HttpsTestServer::base_url() const { return "https://" + host_port(); }

void HttpsTestServer::set_route(const std::string& path, int status, const std::string& body,
                                const std::string& content_type) {
    impl_->routes[path] = Route{status, body, content_type};
}
void HttpsTestServer::set_route(const std::string& path, const Route& route) { impl_->routes[path] = route; }
void HttpsTestServer::queue_answer(const std::string& path, const Route& route) {
    // Each queued answer serves one request; repeated calls line up behind each other.
    impl_->queued[path].push_back(route);
}
void HttpsTestServer::clear_routes() {
    impl_->routes.clear();
    impl_->queued.clear();
}

const std::vector<RecordedRequest>& HttpsTestServer::requests() const { return impl_->requests; }

// Requests are compared without their query, so pass the bare path: "/rates" also counts
// "/rates?base=USD".
int HttpsTestServer::request_count(const std::string& path) const {
    int n = 0;
    for (const auto& r : impl_->requests)
        if (path_only(r.path) == path) ++n;
    return n;
}

// Forgets the recorded requests only; routes and queued answers stay.
void HttpsTestServer::clear_requests() { impl_->requests.clear(); }

QList<QSslCertificate> HttpsTestServer::ca_certificates() { return {test_certificates().ca}; }

}  // namespace varnek::test
