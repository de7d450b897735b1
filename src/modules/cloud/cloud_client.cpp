/*
 * Sends one cloud request over HTTPS and sorts the reply into an HTTP answer or an error text. The
 * host comes from a global setting. The extra certificate authorities are shared by the whole
 * process and copied into each request, so they must be set before the request that needs them.
 */
#include "modules/cloud/cloud_client.h"

#include <QString>

#include "core/config/app_config.h"
#include "core/https_request.h"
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
    // Counted in code points, not UTF-16 units, so the cut cannot split a surrogate pair.
    const QList<uint> points = s.toUcs4();
    if (points.size() <= SHOWN_ANSWER_TEXT_LIMIT) return s.toStdString();
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), SHOWN_ANSWER_TEXT_LIMIT)
        .toStdString();
}

CloudAnswer send_cloud_request(const CloudRequest& request) {
    https::Request req;
    req.method = request.method;
    req.url = request.url;
    req.headers = request.headers;
    req.json_body = request.json_body;
    req.extra_authorities = extra_authorities();
    req.deadline_ms = request.timeout_ms;
    req.allow_user_input = request.allow_user_input;
    const https::Reply reply = https::send(req);

    CloudAnswer out;
    // The time-out is tested before the status, so a reply that timed out counts as no answer even
    // if it carries a status.
    if (!reply.sent) {
        out.error = "Geçersiz adres: " + request.url;
    } else if (reply.timed_out) {
        out.error = "Zaman aşımı: sunucu " + number::fixed(request.timeout_ms / 1000.0, 1) +
                    " saniye içinde yanıt vermedi.";
    } else if (reply.status > 0) {
        // A 404 counts as transported too: it keeps its status and body and also gets an error
        // text.
        out.transported = true;
        out.status = reply.status;
        out.body = reply.body;
        if (out.status >= 400)
            out.error = "HTTP " + std::to_string(out.status) +
                        (reply.reason_phrase.empty() ? std::string() : ": " + shown_answer_text(reply.reason_phrase));
    } else {
        out.body = reply.body;
        out.error = reply.error_text;
    }
    return out;
}

}  // namespace varnek::cloud
