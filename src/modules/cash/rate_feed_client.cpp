#include "modules/cash/rate_feed_client.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>

namespace varnek::cash {

RateFeedClient::RateFeedClient(int timeout_ms) : timeout_ms_(timeout_ms) {}
RateFeedClient::~RateFeedClient() = default;

void RateFeedClient::add_ca_certificates(const QList<QSslCertificate>& certificates) {
    extra_cas_.append(certificates);
}

FeedResponse RateFeedClient::get(const std::string& url, const Headers& headers) {
    FeedResponse out;
    const QUrl qurl(QString::fromStdString(url));
    if (!qurl.isValid() || qurl.scheme() != QLatin1String("https")) {
        out.error = "not an https URL: " + url;
        return out;
    }
    if (!nam_) nam_ = std::make_unique<QNetworkAccessManager>();

    QNetworkRequest request(qurl);
    for (const auto& [name, value] : headers)
        request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    request.setTransferTimeout(timeout_ms_);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!extra_cas_.isEmpty()) ssl.addCaCertificates(extra_cas_);
    request.setSslConfiguration(ssl);

    QNetworkReply* reply = nam_->get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    out.status = status.isValid() ? status.toInt() : 0;
    out.body = reply->readAll().toStdString();
    if (reply->error() != QNetworkReply::NoError) {
        out.error = reply->errorString().toStdString();
    } else if (out.status >= 400) {
        out.error = "HTTP " + std::to_string(out.status);
    } else {
        out.ok = true;
    }
    reply->deleteLater();
    return out;
}

}  // namespace varnek::cash
