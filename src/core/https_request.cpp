/*
 * Turns one HTTPS request into a blocking call. send refuses a URL that does not parse or has
 * another scheme, builds and starts the network request, then waits in a local event loop that the
 * finished signal ends, with a timer that aborts the reply at the deadline. The outcome is copied
 * into a plain Reply, so nothing of Qt's reply outlives the call.
 */
#include "core/https_request.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace varnek::https {

Reply send(const Request& request, QNetworkAccessManager* nam) {
    Reply out;
    const QUrl url(QString::fromStdString(request.url));
    if (!url.isValid() || url.scheme() != QLatin1String("https")) return out;
    out.sent = true;

    std::unique_ptr<QNetworkAccessManager> own;
    if (!nam) {
        own = std::make_unique<QNetworkAccessManager>();
        nam = own.get();
    }
    QNetworkRequest req(url);
    for (const auto& [name, value] : request.headers)
        req.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    if (request.transfer_timeout_ms > 0) req.setTransferTimeout(request.transfer_timeout_ms);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!request.extra_authorities.isEmpty()) ssl.addCaCertificates(request.extra_authorities);
    req.setSslConfiguration(ssl);

    QNetworkReply* reply = nullptr;
    if (request.method == "POST") {
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        reply = nam->post(req, QByteArray::fromStdString(request.json_body.value_or("")));
    } else {
        reply = nam->get(req);
    }
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    // timed_out is set before abort() because abort() makes the reply emit finished, which quits
    // the loop. The reply then carries a cancellation error, so network_error is true after a
    // time-out as well.
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        out.timed_out = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished does not emit finished again, so entering the loop then
    // would wait without end.
    if (!reply->isFinished()) {
        if (request.deadline_ms > 0) deadline.start(request.deadline_ms);
        loop.exec(request.allow_user_input ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    deadline.stop();

    if (!out.timed_out) {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        out.status = status.isValid() ? status.toInt() : 0;
        out.reason_phrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString();
        out.body = reply->readAll().toStdString();
    }
    out.network_error = reply->error() != QNetworkReply::NoError;
    if (out.network_error) out.error_text = reply->errorString().toStdString();
    // The reply is a child of its manager: with a caller's `nam` it would otherwise pile up there
    // until that manager goes.
    delete reply;
    return out;
}

}  // namespace varnek::https
