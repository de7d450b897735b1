#include "modules/cloud/cloud_client.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include "core/config/app_config.h"
#include "core/number_text.h"
#include "core/text.h"
#include "core/value.h"

namespace varnek::cloud {

namespace {

QList<QSslCertificate>& extra_authorities() {
    static QList<QSslCertificate> cas;
    return cas;
}

}  // namespace

std::string cloud_base_url() {
    std::string host = text::strip(config::get_global_setting(CLOUD_HOST_SETTING, Value(DEFAULT_CLOUD_HOST)).to_text());
    if (host.empty()) host = DEFAULT_CLOUD_HOST;
    return "https://" + host;
}

void trust_cloud_certificates(const QList<QSslCertificate>& certificates) { extra_authorities() = certificates; }

std::string shown_answer_text(const std::string& text) {
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QList<uint> points = s.toUcs4();
    if (points.size() <= SHOWN_ANSWER_TEXT_LIMIT) return s.toStdString();
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), SHOWN_ANSWER_TEXT_LIMIT)
        .toStdString();
}

CloudAnswer send_cloud_request(const CloudRequest& request) {
    CloudAnswer out;
    const QUrl url(QString::fromStdString(request.url));
    if (!url.isValid() || url.scheme() != QLatin1String("https")) {
        out.error = "Geçersiz adres: " + request.url;
        return out;
    }
    QNetworkAccessManager nam;
    QNetworkRequest req(url);
    for (const auto& [name, value] : request.headers)
        req.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!extra_authorities().isEmpty()) ssl.addCaCertificates(extra_authorities());
    req.setSslConfiguration(ssl);

    QNetworkReply* reply = nullptr;
    if (request.method == "POST") {
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        reply = nam.post(req, QByteArray::fromStdString(request.json_body.value_or("")));
    } else {
        reply = nam.get(req);
    }
    bool timed_out = false;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timed_out = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) {
        deadline.start(request.timeout_ms);
        loop.exec(request.allow_user_input ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    deadline.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    out.status = status.isValid() ? status.toInt() : 0;
    if (!timed_out) out.body = reply->readAll().toStdString();
    if (timed_out) {
        out.status = 0;
        out.error = "Zaman aşımı: sunucu " + number::fixed(request.timeout_ms / 1000.0, 1) +
                    " saniye içinde yanıt vermedi.";
    } else if (out.status > 0) {
        out.transported = true;
        if (out.status >= 400) {
            const QString phrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            out.error = "HTTP " + std::to_string(out.status) +
                        (phrase.isEmpty() ? std::string() : ": " + shown_answer_text(phrase.toStdString()));
        }
    } else {
        out.error = reply->errorString().toStdString();
    }
    delete reply;
    return out;
}

}  // namespace varnek::cloud
