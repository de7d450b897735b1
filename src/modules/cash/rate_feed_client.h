#pragma once
// The HTTPS client of the exchange-rate feed: one blocking GET per call,
// with the server certificate verified and a transfer time-out. The
// certificate authorities are the system's, plus any the owner adds (tests
// add their own authority; verification is never switched off).

#include <QList>
#include <QSslCertificate>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QNetworkAccessManager;

namespace varnek::cash {

struct FeedResponse {
    bool ok = false;          // a 2xx answer was read whole
    int status = 0;           // HTTP status, 0 when none came back
    std::string body;
    std::string error;        // the reason when !ok
};

class RateFeedClient {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    explicit RateFeedClient(int timeout_ms = 10000);
    ~RateFeedClient();
    RateFeedClient(const RateFeedClient&) = delete;
    RateFeedClient& operator=(const RateFeedClient&) = delete;

    // Trusted in addition to the system's authorities.
    void add_ca_certificates(const QList<QSslCertificate>& certificates);

    // Waits in a local event loop until the answer, an error or the time-out.
    FeedResponse get(const std::string& url, const Headers& headers);

private:
    int timeout_ms_;
    QList<QSslCertificate> extra_cas_;
    std::unique_ptr<QNetworkAccessManager> nam_;
};

}  // namespace varnek::cash
