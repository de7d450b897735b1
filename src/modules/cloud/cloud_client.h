#pragma once
// The blocking HTTPS client of the cloud service. One request per call on
// the calling (GUI) thread: it waits in a nested event loop until the
// answer, an error or its time-out. The server certificate is always
// verified against the system's authorities plus those given to
// trust_cloud_certificates() (a private installation, the tests' own
// authority).

#include <QList>
#include <QSslCertificate>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varnek::cloud {

// The global setting naming the cloud service's host ("host" or "host:port").
inline constexpr const char* CLOUD_HOST_SETTING = "cloud_host";
inline constexpr const char* DEFAULT_CLOUD_HOST = "cloud.varnek.invalid";

// "https://<cloud_host>" (no trailing slash).
std::string cloud_base_url();

// Authorities trusted beside the system's for every cloud request.
void trust_cloud_certificates(const QList<QSslCertificate>& certificates);

struct CloudAnswer {
    bool transported = false;  // an HTTP answer came back whole
    int status = 0;            // HTTP status, 0 when none came back
    std::string body;
    // Without an answer: why (no connection, certificate, time-out). With
    // an answer of status 400 or above: the client's description of it.
    std::string error;
};

struct CloudRequest {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> json_body;  // sent as application/json when set
    int timeout_ms = 10000;
    // While waiting, user input is only taken when the caller allows it
    // (a shown dialog whose buttons are disabled); else it waits.
    bool allow_user_input = false;
};

// Sends one request and waits for its end.
CloudAnswer send_cloud_request(const CloudRequest& request);

// The text of an answer shown to the user: taken as plain text and cut at
// 300 characters.
inline constexpr int SHOWN_ANSWER_TEXT_LIMIT = 300;
std::string shown_answer_text(const std::string& text);

}  // namespace varnek::cloud
