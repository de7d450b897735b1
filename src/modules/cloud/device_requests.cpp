/*
 * Calls the cloud service's device and scanner endpoints and turns each JSON answer into a small
 * result struct. Requests go through send(), which adds the bearer token or, without one, returns
 * an error and sends nothing. The answer is then checked for transport, JSON, HTTP status and the
 * body's own "status" member, in an order that differs between endpoints. Pairing runs from
 * request_pairing_code() to check_pairing_status() with the token received, and scanning from
 * request_scan() to poll_scan() with the request id. Time limits come from one shared set that
 * ScopedDeviceTimings replaces for its lifetime.
 */
#include "modules/cloud/device_requests.h"

#include <QChar>
#include <QString>
#include <cmath>

#include "core/errors.h"
#include "core/json.h"
#include "core/runtime_platform.h"
#include "core/text.h"
#include "modules/cloud/cloud_client.h"

namespace varnek::cloud {

namespace {

DeviceTimings& timings_in_place() {
    static DeviceTimings t;
    return t;
}

// The answer of one request, its body read as JSON when it is JSON.
struct Read {
    // While this is false, json holds nothing of the body and json_error has the parser's text.
    bool json_ok = false;
    Value json;
    std::string json_error;
};

// Turns a parse exception into a field, so callers can treat a body that is not JSON as one more
// answer.
Read read_json(const std::string& body) {
    Read r;
    try {
        r.json = json::parse(body);
        r.json_ok = true;
    } catch (const std::exception& e) {
        r.json_error = shown_answer_text(e.what());
    }
    return r;
}

bool is_ok(const Value& object) {
    // The match is exact in type and case: true or "OK" does not count. Callers make sure first
    // that the value is a map.
    const Value& s = object["status"];
    return s.is_string() && s.as_string() == "ok";
}

// A member as text ("" for null or absent), trimmed.
std::string member_text(const Value& object, const char* key) {
    return text::strip(object[key].to_text());
}

const char* kNotObject = "Sunucu yanıtı bir JSON nesnesi değil.";

bool digits_only(const std::string& s) {
    // Empty text is refused here, so in whole_number() a sign with no digits after it is not a
    // number.
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Control characters removed, surrounding blanks trimmed.
std::string clean_barcode(const std::string& raw) {
    const QString in = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
    QString out;
    // Control characters go from the middle too, not just the ends: "12", a tab and "34" become
    // "1234".
    for (const QChar c : in)
        if (c.category() != QChar::Other_Control) out.append(c);
    return out.trimmed().toStdString();
}

qsizetype character_count(const std::string& s) {
    // Code points are counted, so a character stored as a surrogate pair in UTF-16 counts once.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toUcs4().size();
}

}  // namespace

// Declared outside the unnamed namespace because json_before_status() calls it; inside, the name
// would mean a different function from the one defined below.
std::string extract_api_error_message(const std::string& body);

namespace {

// The answer's body as a JSON object: the failure's text, or none.
std::optional<std::string> json_object(const CloudAnswer& answer, Read& r) {
    // Failure is told by the optional being set, not by its text, so an empty error would still
    // count as a failure.
    if (!answer.transported) return answer.error;
    r = read_json(answer.body);
    if (!r.json_ok) return r.json_error;
    if (!r.json.is_map()) return std::string(kNotObject);
    return std::nullopt;
}

// The pairing code and the device list read the body as JSON before they
// look at the status: the failure's text, or none with `r` an object.
std::optional<std::string> json_before_status(const CloudAnswer& answer, Read& r) {
    if (!answer.transported) return answer.error;
    r = read_json(answer.body);
    if (!r.json_ok) return r.json_error;
    // Tested before the object check, so an error answer whose body is a JSON list is still
    // reported through its body. A 500 with an HTML page has already ended above with the parser's
    // text.
    if (answer.status >= 400) return extract_api_error_message(answer.body);
    if (!r.json.is_map()) return std::string(kNotObject);
    return std::nullopt;
}

}  // namespace

const DeviceTimings& device_timings() { return timings_in_place(); }

// The old timings are saved in the initializer, before the body overwrites them. Nested scopes
// must end in reverse order, or an inner set would be put back last.
ScopedDeviceTimings::ScopedDeviceTimings(DeviceTimings timings) : previous_(timings_in_place()) {
    timings_in_place() = std::move(timings);
}
ScopedDeviceTimings::~ScopedDeviceTimings() { timings_in_place() = previous_; }

int pairing_code_timeout_ms(const std::string& platform) { return platform == "macos" ? 20000 : 10000; }
int pairing_status_timeout_ms(const std::string& platform) { return platform == "macos" ? 15000 : 5000; }

std::int64_t whole_number(const Value& v) {
    switch (v.type()) {
        case Value::Type::Null: return 0;
        case Value::Type::Bool: return v.as_bool() ? 1 : 0;
        case Value::Type::Int: return v.as_int();
        case Value::Type::Double: {
            const double d = v.as_double();
            // Converting a double outside the 64-bit range is undefined, so the range is tested
            // first; 9.0e18 lies just below the limit of about 9.22e18. The fraction is cut
            // towards zero: 2.9 gives 2 and -2.9 gives -2.
            if (std::isfinite(d) && std::fabs(d) < 9.0e18) return static_cast<std::int64_t>(d);
            break;
        }
        case Value::Type::String: {
            const std::string s = text::strip(v.as_string());
            // Blank text counts as 0, as null does.
            if (s.empty()) return 0;
            const bool negative = s[0] == '-';
            const std::string digits = (s[0] == '-' || s[0] == '+') ? s.substr(1) : s;
            // Eighteen digits always fit in 64 bits, with either sign. "-42" gives the digits
            // "42", then 42, then -42; the text "3.5" is refused although the number 3.5 gives 3.
            if (digits_only(digits) && digits.size() <= 18) {
                std::int64_t n = 0;
                for (char c : digits) n = n * 10 + (c - '0');
                return negative ? -n : n;
            }
            break;
        }
        default: break;
    }
    // Reached by lists, maps and the values the cases above broke out on.
    throw InvalidValueError("Tam sayı bekleniyordu: " + shown_answer_text(v.to_text()));
}

// Throws for a record that is no object or whose id, session count or blocked flag does not read
// as a whole number, so the caller must expect a single record to fail.
DeviceRow device_row(const Value& record) {
    if (!record.is_map()) throw InvalidValueError("Cihaz kaydı bir JSON nesnesi değil.");
    DeviceRow row;
    row.id = whole_number(record["id"]);
    // The fallback replaces empty text only; a name made of blanks is kept, since nothing is
    // trimmed here.
    auto or_default = [&](const char* key, const std::string& fallback) {
        const std::string t = shown_answer_text(record[key].to_text());
        return t.empty() ? fallback : t;
    };
    const std::string name = or_default("device_name", "Adsız Cihaz");
    const std::string type = or_default("device_type", "web");
    const std::int64_t sessions = whole_number(record["active_sessions"]);
    std::string last = or_default("last_active_at", "");
    // The last login stands in for a missing last activity, and "-" for both missing.
    if (last.empty()) last = or_default("last_login", "-");
    // Goes through whole_number(), so true, 1 and "1" all mean blocked, while 2 does not.
    const bool blocked = whole_number(record["is_blocked"]) == 1;
    row.text = name + " | Tip: " + type + " | Aktif Web Oturum: " + std::to_string(sessions) +
               " | Son Aktivite: " + last + " | Durum: " + (blocked ? "Engelli" : "Aktif");
    return row;
}

// A body of {"message": "Limit"} gives "Limit". Without a usable message the whole body is shown
// instead, trimmed and cut, so a plain-text error page still says something.
std::string extract_api_error_message(const std::string& body) {
    const Read r = read_json(body);
    if (r.json_ok && r.json.is_map()) {
        const std::string message = member_text(r.json, "message");
        if (!message.empty()) return shown_answer_text(message);
    }
    return shown_answer_text(text::strip(body));
}

struct DeviceRequests::Sent {
    bool sent = false;  // false: no token, nothing went out
    CloudAnswer answer;
};

DeviceRequests::DeviceRequests(std::optional<std::string> api_token, std::string base_address)
    : base_(std::move(base_address)) {
    if (api_token) {
        std::string t = text::strip(*api_token);
        // Blank text is treated as no token, which lets send() test the optional alone.
        if (!t.empty()) token_ = std::move(t);
    }
}

DeviceRequests::Sent DeviceRequests::send(const std::string& method, const std::string& path,
                                          const std::optional<Value>& body, int timeout_ms,
                                          const std::string& user_agent) {
    Sent out;
    if (!token_) {
        out.answer.error = NO_TOKEN_TEXT;
        return out;
    }
    CloudRequest request;
    request.method = method;
    // The paths begin with a slash, so the base address must not end with one.
    request.url = base_ + path;
    request.headers.emplace_back("Authorization", "Bearer " + *token_);
    if (!user_agent.empty()) request.headers.emplace_back("User-Agent", user_agent);
    // A POST without a value gets a body that is set but empty, while a GET without one keeps it
    // unset.
    if (body) request.json_body = json::dump(*body);
    else if (method == "POST") request.json_body = "";
    request.timeout_ms = timeout_ms;
    request.allow_user_input = allow_user_input_;
    out.sent = true;
    out.answer = send_cloud_request(request);
    return out;
}

PairingCode DeviceRequests::request_pairing_code() {
    PairingCode out;
    std::string platform;
    try {
        platform = detect_runtime_platform();
    } catch (const std::exception& e) {
        out.error = e.what();
        return out;
    }
    const DeviceTimings& t = device_timings();
    // A time limit set in the shared timings wins; otherwise the platform decides, 20000 ms on
    // macOS and 10000 ms elsewhere.
    const Sent s = send("POST", "/api/devices/generate_qr.php", std::nullopt,
                        t.pairing_code_timeout_ms.value_or(pairing_code_timeout_ms(platform)),
                        platform == "macos" ? MAC_USER_AGENT : "");
    Read r;
    if (auto failure = json_before_status(s.answer, r)) {
        out.error = *failure;
        return out;
    }
    // The service answered properly but said no, so its text goes to message and not to error,
    // which is kept for failures.
    if (!is_ok(r.json)) {
        out.outcome = Outcome::Refused;
        const std::string message = member_text(r.json, "message");
        if (!message.empty()) out.message = shown_answer_text(message);
        return out;
    }
    for (const char* key : {"pairing_token", "pin_code"}) {
        const Value& v = r.json[key];
        // An empty PIN passes but an empty pairing token does not, because check_pairing_status()
        // has to send the token back.
        if (!v.is_string() || (v.as_string().empty() && std::string(key) == "pairing_token")) {
            out.error = std::string("Sunucu yanıtında geçerli bir ") + key + " yok.";
            return out;
        }
    }
    // Kept whole because it is sent back to the service; the PIN goes through the cut for shown
    // text.
    out.pairing_token = r.json["pairing_token"].as_string();
    out.pin_code = shown_answer_text(r.json["pin_code"].as_string());
    out.outcome = Outcome::Done;
    return out;
}

PairingState DeviceRequests::check_pairing_status(const std::string& pairing_token) {
    std::string platform;
    try {
        platform = detect_runtime_platform();
    } catch (const std::exception&) {
        // Whatever is unclear here or below counts as still waiting, so one lost or garbled answer
        // does not end a pairing. Only the words "paired" and "expired" do.
        return PairingState::Waiting;
    }
    const DeviceTimings& t = device_timings();
    const Sent s = send("POST", "/api/devices/check_qr_status.php", Value(Map{{"pairing_token", Value(pairing_token)}}),
                        t.pairing_status_timeout_ms.value_or(pairing_status_timeout_ms(platform)),
                        platform == "macos" ? MAC_USER_AGENT : "");
    if (!s.answer.transported || s.answer.status != 200) return PairingState::Waiting;
    const Read r = read_json(s.answer.body);
    if (!r.json_ok || !r.json.is_map()) return PairingState::Waiting;
    const Value& state = r.json["pairing_status"];
    if (state.is_string() && state.as_string() == "paired") return PairingState::Paired;
    if (state.is_string() && state.as_string() == "expired") return PairingState::Expired;
    return PairingState::Waiting;
}

DeviceListing DeviceRequests::list_devices() {
    DeviceListing out;
    const Sent s = send("GET", "/api/devices/list.php", std::nullopt, device_timings().device_list_timeout_ms);
    Read r;
    if (auto failure = json_before_status(s.answer, r)) {
        out.error = *failure;
        return out;
    }
    if (!is_ok(r.json)) {
        const std::string message = member_text(r.json, "message");
        out.error = message.empty() ? "Cihaz listesi alınamadı." : shown_answer_text(message);
        return out;
    }
    // A missing or null member means no devices and is a success; any other type that is not a
    // list is an error.
    const Value& devices = r.json["devices"];
    if (devices.is_list()) {
        out.devices = devices.as_list();
    } else if (!devices.is_null()) {
        out.error = "Sunucu yanıtındaki devices bir dizi değil.";
        return out;
    }
    out.ok = true;
    return out;
}

DeviceRemoval DeviceRequests::remove_device(std::int64_t device_id) {
    DeviceRemoval out;
    const Sent s = send("POST", "/api/devices/remove.php", Value(Map{{"device_id", Value(device_id)}}),
                        device_timings().device_removal_timeout_ms);
    // The status is read before the body.
    Read r;
    // With a 404 the client's HTTP text is used and the body is not read. Without an answer the
    // status is 0, so json_object() is called and returns the transport error.
    if (auto failure = s.answer.status >= 400 ? s.answer.error : json_object(s.answer, r)) {
        out.error = *failure;
        return out;
    }
    if (!is_ok(r.json)) {
        const std::string message = member_text(r.json, "message");
        out.error = message.empty() ? "Cihaz silinemedi." : shown_answer_text(message);
        return out;
    }
    out.ok = true;
    return out;
}

ScannerListing DeviceRequests::list_scanner_devices() {
    ScannerListing out;
    const Sent s = send("GET", "/api/devices/list.php", std::nullopt, device_timings().scanner_list_timeout_ms);
    // Early returns from here on keep the result ScannerListing starts with, which tells an
    // unusable answer from Refused and Listed. The HTTP status is not looked at.
    if (!s.answer.transported) return out;
    const Read r = read_json(s.answer.body);
    if (!r.json_ok || !r.json.is_map()) return out;
    if (!is_ok(r.json)) {
        out.result = ScannerListing::Result::Refused;
        return out;
    }
    // An absent member is a valid empty list; a member that is present but null fails the list
    // test below.
    if (!r.json.as_map().contains("devices")) {
        out.result = ScannerListing::Result::Listed;
        return out;
    }
    const Value& devices = r.json["devices"];
    if (!devices.is_list()) return out;
    for (const Value& entry : devices.as_list()) {
        // One entry that is no object gives up the whole listing. Devices collected before it stay
        // in the struct, so result must be read before devices.
        if (!entry.is_map()) return out;
        const Value& type = entry["device_type"];
        if (!type.is_string() || type.as_string() != "web") continue;
        const Value& id = entry["id"];
        // Only an id the service can have issued goes back to it.
        if (!id.is_int() && !(id.is_string() && digits_only(id.as_string()))) continue;
        std::string name = shown_answer_text(entry["device_name"].to_text());
        if (name.empty()) name = "Adsız Cihaz";
        // The id keeps the type it came with, number or text, and request_scan() sends it back in
        // that form.
        out.devices.push_back({id, std::move(name)});
    }
    out.result = ScannerListing::Result::Listed;
    return out;
}

ScanRequest DeviceRequests::request_scan(const Value& device_id) {
    ScanRequest out;
    const Sent s = send("POST", "/api/scanner/request.php", Value(Map{{"device_id", device_id}}),
                        device_timings().scan_request_timeout_ms);
    Read r;
    if (auto failure = json_object(s.answer, r)) {
        out.error = *failure;
        return out;
    }
    // Set ahead so that both returns below report a refusal with a text; success overwrites the
    // outcome and clears the message.
    out.outcome = Outcome::Refused;
    out.message = "İstek gönderilemedi.";
    if (!is_ok(r.json)) {
        const std::string message = member_text(r.json, "message");
        if (!message.empty()) out.message = shown_answer_text(message);
        return out;
    }
    // An id no poll could carry would leave the wait without an end.
    const Value& id = r.json["request_id"];
    // Null, empty text and a number equal to 0 are refused.
    const bool usable = !id.is_null() && !(id.is_string() && id.as_string().empty()) &&
                        !(id.is_number() && id.to_number().value_or(0) == 0);
    if (!usable) return out;
    out.outcome = Outcome::Done;
    out.message.clear();
    out.request_id = id;
    return out;
}

ScanPoll DeviceRequests::poll_scan(const Value& request_id) {
    ScanPoll out;
    const Sent s = send("POST", "/api/scanner/poll.php", Value(Map{{"request_id", request_id}}),
                        device_timings().scan_poll_timeout_ms);
    // An unreadable answer leaves the state at its starting value, as does a status word other
    // than the two below.
    if (!s.answer.transported) return out;
    const Read r = read_json(s.answer.body);
    if (!r.json_ok || !r.json.is_map()) return out;
    const Value& state = r.json["scan_status"];
    if (!state.is_string()) return out;
    if (state.as_string() == "cancelled") {
        out.state = ScanPoll::State::Cancelled;
    } else if (state.as_string() == "completed") {
        out.state = ScanPoll::State::Completed;
        const Value& barcode = r.json["barcode"];
        // A completed scan whose barcode is not text stays Completed, with no barcode set.
        if (barcode.is_string()) {
            std::string clean = clean_barcode(barcode.as_string());
            // Measured after cleaning, so removed control characters do not count towards the
            // limit. A code that is too long is refused whole, not cut, since a shortened one
            // would be a different code.
            if (character_count(clean) > MAX_SCANNED_BARCODE_LENGTH) {
                out.state = ScanPoll::State::Refused;
                return out;
            }
            out.barcode = std::move(clean);
        }
    }
    return out;
}

}  // namespace varnek::cloud
