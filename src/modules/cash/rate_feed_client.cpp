/*
 * Sends a GET through the shared HTTPS helper and sorts the outcome into a refused URL, a network
 * error, an HTTP error or success.
 */
#include "modules/cash/rate_feed_client.h"

#include <QNetworkAccessManager>

#include "core/https_request.h"

namespace varnek::cash {

RateFeedClient::RateFeedClient(int timeout_ms) : timeout_ms_(timeout_ms) {}
// Defined here because the header only declares QNetworkAccessManager, and unique_ptr needs the
// full type to delete it.
RateFeedClient::~RateFeedClient() = default;

void RateFeedClient::add_ca_certificates(const QList<QSslCertificate>& certificates) {
    extra_cas_.append(certificates);
}

FeedResponse RateFeedClient::get(const std::string& url, const Headers& headers) {
    FeedResponse out;
    https::Request request;
    request.url = url;
    request.headers = headers;
    request.extra_authorities = extra_cas_;
    request.transfer_timeout_ms = timeout_ms_;
    // Created on the first call and kept for later ones. It belongs to the thread that created it,
    // so calls must stay on that thread.
    if (!nam_) nam_ = std::make_unique<QNetworkAccessManager>();
    const https::Reply reply = https::send(request, nam_.get());
    if (!reply.sent) {
        out.error = "not an https URL: " + url;
        return out;
    }
    out.status = reply.status;
    out.body = reply.body;
    // Status and body are already copied, so a failed answer keeps them.
    if (reply.network_error) {
        out.error = reply.error_text;
    } else if (out.status >= 400) {
        out.error = "HTTP " + std::to_string(out.status);
    } else {
        out.ok = true;
    }
    return out;
}

}  // namespace varnek::cash
