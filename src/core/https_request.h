#pragma once
// One blocking HTTPS request on the calling thread: it waits in a nested
// event loop until the answer, an error or a time-out. The server
// certificate is always verified, against the system's authorities plus the
// ones the request names (a private installation, the tests' own
// authority); there is no way to switch verification off.
//
// The answer is given raw: each client turns it into its own result and
// its own texts.

#include <QList>
#include <QSslCertificate>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QNetworkAccessManager;

namespace varnek::https {

struct Request {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;             // must be an https URL
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> json_body;  // POST: sent as application/json
    // Trusted in addition to the system's authorities.
    QList<QSslCertificate> extra_authorities;
    // The whole request is abandoned this long after it was sent (0: no limit).
    int deadline_ms = 0;
    // The transfer is cut when no byte moves for this long (0: no limit); it
    // then ends as a network error of the reply.
    int transfer_timeout_ms = 0;
    // While waiting, user input is only taken when the caller allows it
    // (a shown dialog whose buttons are disabled); else it waits.
    bool allow_user_input = false;
};

struct Reply {
    bool sent = false;             // false: the URL was not a valid https URL
    bool timed_out = false;        // the deadline passed before the end
    int status = 0;                // HTTP status, 0 when none came back
    std::string reason_phrase;     // the status line's text, as sent
    bool network_error = false;    // the reply ended with an error (HTTP 4xx/5xx included)
    std::string error_text;        // the network layer's description of that error
    std::string body;              // empty after a time-out
};

// Sends the request and waits for its end. `nam`, when given, carries the
// request (so a client can keep its connections); else a manager of its own
// does, for this call only.
Reply send(const Request& request, QNetworkAccessManager* nam = nullptr);

}  // namespace varnek::https
