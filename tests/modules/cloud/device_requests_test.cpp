// The cloud service's device requests against the local HTTPS server with
// its test authority: how each answer is read (status and body to result,
// refusal or failure with its text), the headers and bodies sent, the
// platform's pairing values, no token and an untrusted certificate.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config/app_config.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/runtime_platform.h"
#include "modules/cloud/cloud_client.h"
#include "modules/cloud/device_requests.h"
#include "support/https_test_server.h"

namespace varnek::cloud {
namespace {

using test::HttpsTestServer;

// A message of spaces is as good as none once trimmed. Where an error status makes the client read
// the message, the cases below expect the whole body back as the error text instead of an empty
// one.
const std::string kBlankMessage = R"({"status": "error", "message": "   "})";
const std::string kHtml = "<html><body>502 Bad Gateway</body></html>";

// Each test gets its own server, with an empty request log and no routes. requests() builds a new
// DeviceRequests on every call, so nothing is carried from one answer to the next except what the
// server recorded.
class DeviceRequestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.start();
        // Has to come before a request: without the test authority the TLS handshake fails and a
        // test would see connection errors in place of the answers it set up.
        trust_cloud_certificates(HttpsTestServer::ca_certificates());
    }
    // The trusted authorities are set through a free function, not on the client object, so they
    // would outlive this fixture and reach later tests in the same process.
    void TearDown() override { trust_cloud_certificates({}); }
    // Passing std::nullopt stands for a missing token, which is why the parameter is optional and
    // not just a string with a default.
    DeviceRequests requests(std::optional<std::string> token = std::string("tok-1")) {
        return DeviceRequests(std::move(token), server.base_url());
    }
    // Call it only after a request has reached the server: back() on an empty list is undefined
    // behaviour. After a loop it shows just the request of the final case.
    const test::RecordedRequest& last() const { return server.requests().back(); }

    HttpsTestServer server;
    // Pins the platform so that the expected headers and outcomes do not depend on the machine
    // running the tests. A test that needs another platform declares its own ScopedSystemNames on
    // top of this one.
    ScopedSystemNames linux_names{"Linux", "x86_64"};
};

TEST_F(DeviceRequestsTest, PairingCodeAnswers) {
    const std::string path = "/api/devices/generate_qr.php";
    struct Case {
        int status;
        std::string body;
        Outcome outcome;
        std::string error_or_message;  // failure: error; refusal: message ("" for none)
    };
    // With status 500 or 503 the error is the trimmed message, or the raw body if there is no
    // usable one, as with "[1, 2]". With 200 the body's own status decides: "denied" is a refusal,
    // while "ok" still fails unless both values are strings. The number 1234 therefore counts as a
    // missing pin_code.
    const std::vector<Case> cases = {
        {200, R"({"status": "ok", "pairing_token": "pt-9", "pin_code": "123456"})", Outcome::Done, ""},
        {500, R"({"status": "error", "message": "  Sunucu bakımda  "})", Outcome::Failed, "Sunucu bakımda"},
        {500, kBlankMessage, Outcome::Failed, kBlankMessage},
        {503, "[1, 2]", Outcome::Failed, "[1, 2]"},
        {200, R"({"status": "denied", "message": "Limit aşıldı"})", Outcome::Refused, "Limit aşıldı"},
        {200, R"({"status": "denied"})", Outcome::Refused, ""},
        {200, R"({"status": "denied", "message": null})", Outcome::Refused, ""},
        {200, R"({"status": "ok", "pairing_token": "pt-9"})", Outcome::Failed,
         "Sunucu yanıtında geçerli bir pin_code yok."},
        {200, R"({"status": "ok", "pin_code": "1234"})", Outcome::Failed,
         "Sunucu yanıtında geçerli bir pairing_token yok."},
        {200, R"({"status": "ok", "pairing_token": "pt-9", "pin_code": 1234})", Outcome::Failed,
         "Sunucu yanıtında geçerli bir pin_code yok."},
        {200, "[]", Outcome::Failed, "Sunucu yanıtı bir JSON nesnesi değil."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        server.set_route(path, c.status, c.body);
        const PairingCode code = requests().request_pairing_code();
        EXPECT_EQ(code.outcome, c.outcome);
        if (c.outcome == Outcome::Failed) {
            EXPECT_EQ(code.error, c.error_or_message);
        } else if (c.outcome == Outcome::Refused) {
            // An absent message and a null one are both expected here as "", so these cases do not
            // tell an empty text from no text.
            EXPECT_EQ(code.message.value_or(""), c.error_or_message);
        } else {
            EXPECT_EQ(code.pairing_token, "pt-9");
            EXPECT_EQ(code.pin_code, "123456");
        }
    }
    // A body that is not JSON fails on the JSON reader's text before the status counts.
    for (const auto& [status, body] : std::vector<std::pair<int, std::string>>{{500, ""}, {200, kHtml}, {502, kHtml}}) {
        // The pair {500, ""} shows the order of the steps: the same 500 with a JSON object gave
        // the server's message above, but an empty body already stops at the reader.
        server.set_route(path, status, body, "text/html");
        const PairingCode code = requests().request_pairing_code();
        EXPECT_EQ(code.outcome, Outcome::Failed);
        // Looks for two words only, since the rest of the reader's text may vary with the body it
        // stumbled over.
        EXPECT_NE(code.error.find("parse error"), std::string::npos) << code.error;
    }
    // Sent as a POST with an empty JSON body and the bearer token, no User-Agent of ours.
    EXPECT_EQ(last().method, "POST");
    // The body has zero bytes and is not "{}", yet the content type below still says JSON.
    EXPECT_EQ(last().body, "");
    EXPECT_EQ(last().header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(last().header("Content-Type"), "application/json");
    // Rules out just the Mac value. Whatever the HTTP layer sends by itself, or no header, passes.
    EXPECT_NE(last().header("User-Agent"), MAC_USER_AGENT);
}

// A pairing ends the wait only on status 200 with exactly "paired" or "expired". Every other
// answer maps to Waiting, so a server error or a garbled page cannot end a pairing that may still
// succeed.
TEST_F(DeviceRequestsTest, PairingStatusAnswers) {
    const std::string path = "/api/devices/check_qr_status.php";
    struct Case {
        int status;
        std::string body;
        PairingState state;
    };
    // The comparison is case sensitive, so "PAIRED" keeps waiting. The 201 case shows that the
    // code is compared with 200 itself and not with the 2xx range; the 401 and 500 cases show that
    // a good body does not make up for the status.
    const std::vector<Case> cases = {
        {200, R"({"pairing_status": "paired"})", PairingState::Paired},
        {200, R"({"pairing_status": "expired"})", PairingState::Expired},
        {200, R"({"pairing_status": "pending"})", PairingState::Waiting},
        {200, R"({"pairing_status": "PAIRED"})", PairingState::Waiting},
        {200, R"({})", PairingState::Waiting},
        {200, R"(["paired"])", PairingState::Waiting},
        {200, kHtml, PairingState::Waiting},
        {401, R"({"pairing_status": "paired"})", PairingState::Waiting},
        {500, R"({"pairing_status": "expired"})", PairingState::Waiting},
        {201, R"({"pairing_status": "paired"})", PairingState::Waiting},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body + " " + std::to_string(c.status));
        server.set_route(path, c.status, c.body);
        EXPECT_EQ(requests().check_pairing_status("pt-9"), c.state);
    }
    // Compared as text, so the space after the colon counts too: a change in how the JSON writer
    // spaces its output breaks this line and the other body checks in these tests.
    EXPECT_EQ(last().body, R"({"pairing_token": "pt-9"})");
    EXPECT_EQ(last().header("Authorization"), "Bearer tok-1");
    // No answer at all is still waiting too.
    server.set_route(path, 200, R"({"pairing_status": "paired"})");
    DeviceTimings t;
    t.pairing_status_timeout_ms = 100;
    // Must be in force before the request below and lasts to the end of the test. Only the status
    // timeout differs from the defaults in t.
    ScopedDeviceTimings quick(t);
    // The answer is held back for 600 ms against a limit of 100 ms. Its content would give Paired
    // if it were read, so Waiting can come only from the timeout.
    server.set_route(path, {200, R"({"pairing_status": "paired"})", "application/json", 600});
    EXPECT_EQ(requests().check_pairing_status("pt-9"), PairingState::Waiting);
}

TEST_F(DeviceRequestsTest, DeviceListAnswers) {
    const std::string path = "/api/devices/list.php";
    struct Case {
        int status;
        std::string body;
        bool ok;
        std::string error;
        std::size_t count;
    };
    // A missing or null devices value is an empty list, but a value of another type is an error,
    // so {"id": 1} is not taken for a list of one. A 200 refusal without a text gets the fixed
    // sentence, whereas a 403 with a blank message gets the raw body.
    const std::vector<Case> cases = {
        {200, R"({"status": "ok", "devices": [{"id": 1}, {"id": 2}]})", true, "", 2},
        {200, R"({"status": "ok"})", true, "", 0},
        {200, R"({"status": "ok", "devices": null})", true, "", 0},
        {200, R"({"status": "ok", "devices": {"id": 1}})", false, "Sunucu yanıtındaki devices bir dizi değil.", 0},
        {200, R"({"status": "error", "message": "Oturum yok"})", false, "Oturum yok", 0},
        {200, R"({"status": "error", "message": ""})", false, "Cihaz listesi alınamadı.", 0},
        {200, R"({"status": "error"})", false, "Cihaz listesi alınamadı.", 0},
        {401, R"({"message": " Yetkisiz "})", false, "Yetkisiz", 0},
        {403, kBlankMessage, false, kBlankMessage, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        server.set_route(path, c.status, c.body);
        const DeviceListing listing = requests().list_devices();
        EXPECT_EQ(listing.ok, c.ok);
        // Checked on success as well, where the error has to stay empty.
        EXPECT_EQ(listing.error, c.error);
        EXPECT_EQ(listing.devices.size(), c.count);
    }
    // Here a 500 with HTML ends in a parse error, because the body is read before the status
    // counts. remove_device, given the same answer, reports the HTTP status line.
    server.set_route(path, 500, kHtml, "text/html");
    EXPECT_NE(requests().list_devices().error.find("parse error"), std::string::npos);
    EXPECT_EQ(last().method, "GET");
    EXPECT_EQ(last().header("Authorization"), "Bearer tok-1");
}

TEST_F(DeviceRequestsTest, DeviceRemovalAnswers) {
    const std::string path = "/api/devices/remove.php";
    struct Case {
        int status;
        std::string body;
        bool ok;
        std::string error;
    };
    // The HTTP status line is used for anything the server rejects by code, and the body's message
    // only with 200. A null message there falls back to the fixed sentence.
    const std::vector<Case> cases = {
        {200, R"({"status": "ok"})", true, ""},
        // The status is read before the body: its JSON message is not used.
        {404, R"({"status": "error", "message": "Cihaz yok"})", false, "HTTP 404: Not Found"},
        {500, kHtml, false, "HTTP 500: Internal Server Error"},
        {200, R"({"status": "error", "message": "Engellenemedi"})", false, "Engellenemedi"},
        {200, R"({"status": "error", "message": null})", false, "Cihaz silinemedi."},
        {200, "[]", false, "Sunucu yanıtı bir JSON nesnesi değil."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        server.set_route(path, c.status, c.body);
        const DeviceRemoval removal = requests().remove_device(5);
        EXPECT_EQ(removal.ok, c.ok);
        EXPECT_EQ(removal.error, c.error);
    }
    // The same page that gave "HTTP 500" above now arrives with 200, so it gets as far as the JSON
    // reader and fails there.
    server.set_route(path, 200, kHtml, "text/html");
    EXPECT_NE(requests().remove_device(5).error.find("parse error"), std::string::npos);
    // The id goes out as a JSON number because the method takes an integer; scan requests instead
    // keep the type the id had in the device list.
    EXPECT_EQ(last().body, R"({"device_id": 5})");
    EXPECT_EQ(last().header("Content-Type"), "application/json");
}

TEST_F(DeviceRequestsTest, ScannerDeviceListKeepsWebDevicesWithAnId) {
    const std::string path = "/api/devices/list.php";
    // The status is 500 on purpose: this listing goes by the status in the body, so the devices
    // are still read. Of the eight records two stay. "Web", "desktop" and a missing type drop out,
    // as do the ids "7; DROP" and 8.5 and the record without one.
    server.set_route(path, 500,
                     R"({"status": "ok", "devices": [
                         {"id": 3, "device_type": "web", "device_name": "Ayşe'nin telefonu", "is_blocked": 1},
                         {"id": 4, "device_type": "Web", "device_name": "büyük harf"},
                         {"id": 5, "device_type": "desktop", "device_name": "kasa"},
                         {"id": 6, "device_name": "tipsiz"},
                         {"id": "17", "device_type": "web"},
                         {"id": "7; DROP", "device_type": "web", "device_name": "harf"},
                         {"id": 8.5, "device_type": "web", "device_name": "kesirli"},
                         {"device_type": "web", "device_name": "kimliksiz"}]})");
    const ScannerListing listing = requests().list_scanner_devices();
    ASSERT_EQ(listing.result, ScannerListing::Result::Listed);
    // Stops the test here on a wrong count, since the lines below index both devices.
    ASSERT_EQ(listing.devices.size(), 2u);
    EXPECT_EQ(listing.devices[0].id, Value(3));
    EXPECT_EQ(listing.devices[0].name, "Ayşe'nin telefonu");
    // The id stays a string although it holds digits, so it can be sent back in the form the
    // server gave it. The missing name is filled with the placeholder.
    EXPECT_EQ(listing.devices[1].id, Value("17"));
    EXPECT_EQ(listing.devices[1].name, "Adsız Cihaz");

    struct Case {
        std::string body;
        ScannerListing::Result result;
        std::size_t count;
    };
    // Unlike list_devices, a null devices value fails here, while a missing one is still an empty
    // list. A bad entry fails the listing but leaves the devices read before it: with {"id": 1}
    // then 7 the count is 1. Look at the result before using the devices.
    const std::vector<Case> cases = {
        {R"({"status": "ok"})", ScannerListing::Result::Listed, 0},
        {R"({"status": "no", "devices": [{"id": 1, "device_type": "web"}]})", ScannerListing::Result::Refused, 0},
        {R"({"status": "ok", "devices": null})", ScannerListing::Result::Failed, 0},
        {R"({"status": "ok", "devices": [{"id": 1, "device_type": "web"}, 7]})", ScannerListing::Result::Failed, 1},
        {"[]", ScannerListing::Result::Failed, 0},
        {kHtml, ScannerListing::Result::Failed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        server.set_route(path, 200, c.body);
        const ScannerListing l = requests().list_scanner_devices();
        EXPECT_EQ(l.result, c.result);
        EXPECT_EQ(l.devices.size(), c.count);
    }
}

TEST_F(DeviceRequestsTest, ScanRequestAndPollAnswers) {
    const std::string request_path = "/api/scanner/request.php";
    struct RequestCase {
        std::string body;
        Outcome outcome;
        std::string text;  // refusal message or failure error
    };
    // The id may be a number or a string, but "" and 0 count as no id. A refusal without its own
    // text gets the fixed sentence, so the caller has something to show.
    const std::vector<RequestCase> request_cases = {
        {R"({"status": "ok", "request_id": 41})", Outcome::Done, ""},
        {R"({"status": "ok", "request_id": "r-41"})", Outcome::Done, ""},
        {R"({"status": "busy", "message": "Telefon meşgul"})", Outcome::Refused, "Telefon meşgul"},
        {R"({"status": "busy"})", Outcome::Refused, "İstek gönderilemedi."},
        // "ok" with no id a poll could carry is a refusal: nothing could end the wait.
        {R"({"status": "ok"})", Outcome::Refused, "İstek gönderilemedi."},
        {R"({"status": "ok", "request_id": ""})", Outcome::Refused, "İstek gönderilemedi."},
        {R"({"status": "ok", "request_id": 0})", Outcome::Refused, "İstek gönderilemedi."},
        {"[1]", Outcome::Failed, "Sunucu yanıtı bir JSON nesnesi değil."},
    };
    for (const RequestCase& c : request_cases) {
        SCOPED_TRACE(c.body);
        server.set_route(request_path, 200, c.body);
        const ScanRequest r = requests().request_scan(Value(3));
        EXPECT_EQ(r.outcome, c.outcome);
        // Done cases go through the message branch too, with "" as the expected text, so a
        // successful request must leave the message empty.
        EXPECT_EQ(c.outcome == Outcome::Failed ? r.error : r.message, c.text);
    }
    server.set_route(request_path, 200, R"({"status": "ok", "request_id": "r-41"})");
    // Both ids pass through with their type kept: the string "17" goes out quoted, and the string
    // "r-41" comes back as the id to poll with.
    EXPECT_EQ(requests().request_scan(Value("17")).request_id, Value("r-41"));
    EXPECT_EQ(last().body, R"({"device_id": "17"})");

    const std::string poll_path = "/api/scanner/poll.php";
    using State = ScanPoll::State;
    struct PollCase {
        std::string body;
        State state;
        std::optional<std::string> barcode;
    };
    // One character more than the longest barcode accepted. The case with 64 characters passes
    // whole, and this one is refused, not cut.
    const std::string long_code(65, '7');
    const std::vector<PollCase> poll_cases = {
        {R"({"scan_status": "completed", "barcode": "B-1001"})", State::Completed, "B-1001"},
        {R"({"scan_status": "completed", "barcode": " \tB-10\u000101\r\n"})", State::Completed, "B-1001"},
        {R"({"scan_status": "completed", "barcode": ")" + std::string(64, '7') + R"("})", State::Completed,
         std::string(64, '7')},
        {R"({"scan_status": "completed", "barcode": ")" + long_code + R"("})", State::Refused, std::nullopt},
        {R"({"scan_status": "completed"})", State::Completed, std::nullopt},
        {R"({"scan_status": "completed", "barcode": 1001})", State::Completed, std::nullopt},
        {R"({"scan_status": "cancelled", "barcode": "B-1"})", State::Cancelled, std::nullopt},
        {R"({"scan_status": "waiting"})", State::Waiting, std::nullopt},
        {R"({})", State::Waiting, std::nullopt},
        {kHtml, State::Waiting, std::nullopt},
    };
    for (const PollCase& c : poll_cases) {
        SCOPED_TRACE(c.body);
        server.set_route(poll_path, 200, c.body);
        const ScanPoll p = requests().poll_scan(Value("r-41"));
        EXPECT_EQ(p.state, c.state);
        // Compares optionals, so an empty string in place of no barcode would fail the case. The
        // cancelled case also shows that a barcode sent along is dropped.
        EXPECT_EQ(p.barcode, c.barcode);
    }
    EXPECT_EQ(last().body, R"({"request_id": "r-41"})");
}

TEST_F(DeviceRequestsTest, NoTokenSendsNothing) {
    // A token of spaces has to behave like none; otherwise a header with an empty bearer value
    // would go out.
    for (const auto& token : std::vector<std::optional<std::string>>{std::nullopt, std::string("  ")}) {
        DeviceRequests r = requests(token);
        EXPECT_EQ(r.request_pairing_code().error, NO_TOKEN_TEXT);
        // The two polling calls have no error text to return, so a missing token looks the same as
        // an answer that is still pending.
        EXPECT_EQ(r.check_pairing_status("pt"), PairingState::Waiting);
        EXPECT_EQ(r.list_devices().error, NO_TOKEN_TEXT);
        EXPECT_EQ(r.remove_device(5).error, NO_TOKEN_TEXT);
        EXPECT_EQ(r.list_scanner_devices().result, ScannerListing::Result::Failed);
        EXPECT_EQ(r.request_scan(Value(3)).error, NO_TOKEN_TEXT);
        EXPECT_EQ(r.poll_scan(Value(1)).state, ScanPoll::State::Waiting);
    }
    // The results above could also follow from requests that failed, so the empty log is what
    // shows that the token is checked before a connection is used.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(DeviceRequestsTest, UntrustedCertificateAndTimeOutFail) {
    server.set_route("/api/devices/generate_qr.php", 200,
                     R"({"status": "ok", "pairing_token": "pt", "pin_code": "1"})");
    // Takes back the trust set up by the fixture. The route holds a complete answer, so without
    // the certificate check the outcome would be Done.
    trust_cloud_certificates({});
    const PairingCode refused = requests().request_pairing_code();
    EXPECT_EQ(refused.outcome, Outcome::Failed);
    // The wording comes from the TLS side and is not fixed here; it just must not be empty.
    EXPECT_FALSE(refused.error.empty());
    EXPECT_TRUE(server.requests().empty());  // the handshake failed before any request

    // Trust is restored so that the second half can fail through time alone.
    trust_cloud_certificates(HttpsTestServer::ca_certificates());
    DeviceTimings t;
    t.pairing_code_timeout_ms = 150;
    ScopedDeviceTimings quick(t);
    server.set_route("/api/devices/generate_qr.php",
                     {200, R"({"status": "ok", "pairing_token": "pt", "pin_code": "1"})", "application/json", 800});
    const PairingCode late = requests().request_pairing_code();
    EXPECT_EQ(late.outcome, Outcome::Failed);
    // The limit of 150 ms is shown with one decimal. Cutting 0.15 gives 0.1, and so does
    // formatting the nearest double, which lies just below 0.15.
    EXPECT_EQ(late.error, "Zaman aşımı: sunucu 0.1 saniye içinde yanıt vermedi.");
}

TEST_F(DeviceRequestsTest, PlatformDecidesThePairingRequests) {
    EXPECT_EQ(pairing_code_timeout_ms("windows"), 10000);
    EXPECT_EQ(pairing_code_timeout_ms("linux"), 10000);
    EXPECT_EQ(pairing_code_timeout_ms("macos"), 20000);
    EXPECT_EQ(pairing_status_timeout_ms("windows"), 5000);
    EXPECT_EQ(pairing_status_timeout_ms("macos"), 15000);

    // The three routes answer with success, so a failure further down comes from the platform and
    // not from the server.
    server.set_route("/api/devices/generate_qr.php", 200,
                     R"({"status": "ok", "pairing_token": "pt", "pin_code": "1"})");
    server.set_route("/api/devices/check_qr_status.php", 200, R"({"pairing_status": "paired"})");
    server.set_route("/api/devices/list.php", 200, R"({"status": "ok"})");
    {
        // "Darwin" is what the system reports and "macos" the name used for the timeouts above.
        // The two pairing calls carry the Mac header, but the device list sent under the same
        // names does not.
        ScopedSystemNames mac("Darwin", "arm64");
        EXPECT_EQ(requests().request_pairing_code().outcome, Outcome::Done);
        EXPECT_EQ(last().header("User-Agent"), MAC_USER_AGENT);
        EXPECT_EQ(requests().check_pairing_status("pt"), PairingState::Paired);
        EXPECT_EQ(last().header("User-Agent"), MAC_USER_AGENT);
        EXPECT_TRUE(requests().list_devices().ok);
        EXPECT_NE(last().header("User-Agent"), MAC_USER_AGENT);
    }
    {
        ScopedSystemNames windows("Windows", "AMD64");
        EXPECT_EQ(requests().request_pairing_code().outcome, Outcome::Done);
        EXPECT_NE(last().header("User-Agent"), MAC_USER_AGENT);
    }
    // Four requests have been recorded by now, three as Mac and one as Windows; they must go for
    // the empty log at the end to mean anything.
    server.clear_requests();
    // An unknown system stops the call before it is sent, with the system name in the error as
    // reported. The status check has no error to give and stays at Waiting.
    ScopedSystemNames other("FreeBSD", "amd64");
    const PairingCode code = requests().request_pairing_code();
    EXPECT_EQ(code.outcome, Outcome::Failed);
    EXPECT_EQ(code.error, "Unsupported platform: FreeBSD");
    EXPECT_EQ(requests().check_pairing_status("pt"), PairingState::Waiting);
    EXPECT_TRUE(server.requests().empty());
}

TEST(DeviceRows, RecordsToRowTexts) {
    struct Case {
        std::string record;
        std::int64_t id;
        std::string text;
    };
    // Missing and null fields take the defaults. The last activity is last_active_at, then
    // last_login if that is empty, then "-". Blocked means equal to 1: true and "1" give Engelli,
    // but 2 gives Aktif, so this is no plain truth test.
    const std::vector<Case> cases = {
        {R"({"id": 7})", 7, "Adsız Cihaz | Tip: web | Aktif Web Oturum: 0 | Son Aktivite: - | Durum: Aktif"},
        {R"({"id": "12", "device_name": "Telefon", "device_type": "web", "active_sessions": "3",
             "last_active_at": "", "last_login": "2026-12-18 09:00", "is_blocked": true})",
         12, "Telefon | Tip: web | Aktif Web Oturum: 3 | Son Aktivite: 2026-12-18 09:00 | Durum: Engelli"},
        {R"({"id": 2, "last_active_at": "dün", "last_login": "önceki", "is_blocked": 2})", 2,
         "Adsız Cihaz | Tip: web | Aktif Web Oturum: 0 | Son Aktivite: dün | Durum: Aktif"},
        {R"({"id": 3, "is_blocked": "1", "device_name": null, "active_sessions": null})", 3,
         "Adsız Cihaz | Tip: web | Aktif Web Oturum: 0 | Son Aktivite: - | Durum: Engelli"},
        {R"({"id": 4, "is_blocked": false})", 4,
         "Adsız Cihaz | Tip: web | Aktif Web Oturum: 0 | Son Aktivite: - | Durum: Aktif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        const DeviceRow row = device_row(json::parse(c.record));
        EXPECT_EQ(row.id, c.id);
        EXPECT_EQ(row.text, c.text);
    }
    // A field that is present but unreadable throws and does not take its default: null
    // active_sessions gave 0 above, while "çok" is an error.
    for (const char* bad : {R"({"id": "beş"})", R"({"id": 1, "active_sessions": "çok"})",
                            R"({"id": 1, "is_blocked": "evet"})", R"([1])", R"({"id": [1]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(device_row(json::parse(bad)), InvalidValueError);
    }
}

TEST(ShownAnswerText, PlainTextCutAt300Characters) {
    std::string turkish;
    // Each letter takes two bytes in UTF-8, so 310 letters are 620 bytes. With ASCII text a limit
    // in bytes and one in characters would look the same.
    for (int i = 0; i < 310; ++i) turkish += "ğ";
    const std::string cut = shown_answer_text(turkish);
    EXPECT_EQ(cut.size(), 600u);  // 300 two-byte letters, none split
    EXPECT_EQ(shown_answer_text("kısa"), "kısa");
    // The message taken out of a JSON body goes through the same limit, 400 down to 300. Text that
    // is not JSON is returned trimmed instead of failing.
    EXPECT_EQ(extract_api_error_message(R"({"message": ")" + std::string(400, 'x') + R"("})"),
              std::string(300, 'x'));
    EXPECT_EQ(extract_api_error_message("  düz metin  "), "düz metin");
}

}  // namespace
}  // namespace varnek::cloud
