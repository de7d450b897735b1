#pragma once
// The cloud service's requests about the devices linked to a shop's
// account: the pairing code and its status, the device list and removal,
// and a phone's barcode scan. Each request sends nothing without a bearer
// token; every text taken from an answer comes back ready to be shown as
// plain text (cut at 300 characters).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/value.h"

namespace varnek::cloud {

// What the cloud account session gives these requests.
class CloudAccountSession {
public:
    virtual ~CloudAccountSession() = default;
    // The bearer token with surrounding blanks removed, or none.
    virtual std::optional<std::string> get_api_token() = 0;
};

inline constexpr const char* NO_TOKEN_TEXT = "API token bulunamadı. Lütfen tekrar giriş yapın.";
inline constexpr const char* MAC_USER_AGENT = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36";
// The longest barcode a phone scan may bring back.
inline constexpr int MAX_SCANNED_BARCODE_LENGTH = 64;

// Time-outs and poll intervals; tests put shorter ones in place.
struct DeviceTimings {
    std::optional<int> pairing_code_timeout_ms;    // unset: the platform's (10 s, 20 s on macOS)
    std::optional<int> pairing_status_timeout_ms;  // unset: the platform's (5 s, 15 s on macOS)
    int device_list_timeout_ms = 10000;
    int device_removal_timeout_ms = 10000;
    int scanner_list_timeout_ms = 5000;
    int scan_request_timeout_ms = 5000;
    int scan_poll_timeout_ms = 3000;
    int pairing_poll_interval_ms = 2000;
    int scan_poll_interval_ms = 1500;
};
const DeviceTimings& device_timings();
// Puts other timings in place while it lives (nesting restores the outer ones).
class ScopedDeviceTimings {
public:
    explicit ScopedDeviceTimings(DeviceTimings timings);
    ~ScopedDeviceTimings();
    ScopedDeviceTimings(const ScopedDeviceTimings&) = delete;
    ScopedDeviceTimings& operator=(const ScopedDeviceTimings&) = delete;

private:
    DeviceTimings previous_;
};

// The platform's pairing time-outs: "macos" 20 s and 15 s, every other
// supported system 10 s and 5 s.
int pairing_code_timeout_ms(const std::string& platform);
int pairing_status_timeout_ms(const std::string& platform);

enum class Outcome { Done, Refused, Failed };

struct PairingCode {
    Outcome outcome = Outcome::Failed;
    std::string pairing_token;
    std::string pin_code;
    std::optional<std::string> message;  // a refusal's reason, when it gave one
    std::string error;                   // a failure's text
};

enum class PairingState { Waiting, Paired, Expired };

struct DeviceListing {
    bool ok = false;
    List devices;  // the records, in the answer's order
    std::string error;
};

struct DeviceRemoval {
    bool ok = false;
    std::string error;
};

// The web devices a scan can go to.
struct ScannerDevice {
    Value id;  // as the list gave it: a whole number or a text of digits
    std::string name;
};
struct ScannerListing {
    enum class Result { Listed, Refused, Failed } result = Result::Failed;
    std::vector<ScannerDevice> devices;  // also those read before a failure
};

struct ScanRequest {
    Outcome outcome = Outcome::Failed;
    Value request_id;
    std::string message;  // a refusal's text (its own when the answer gave none)
    std::string error;    // a failure's text
};

struct ScanPoll {
    enum class State { Waiting, Completed, Cancelled, Refused } state = State::Waiting;
    std::optional<std::string> barcode;  // with Completed, when the answer held a text
};

// One row of the linked-device list: the id and the text shown.
struct DeviceRow {
    std::int64_t id = 0;
    std::string text;
};
// Throws InvalidValueError when the record is no object or its id,
// active_sessions or is_blocked is no whole number.
DeviceRow device_row(const Value& record);
// A whole number as the service may write it: null and "" are 0, true is
// 1, a number or the text of one; throws InvalidValueError else.
std::int64_t whole_number(const Value& v);

// The error text of an answer of status 400 or above: its JSON message,
// else the whole body, trimmed.
std::string extract_api_error_message(const std::string& body);

class DeviceRequests {
public:
    // `base_address` is the service's ("https://host"); the token is read
    // by the caller once and kept.
    DeviceRequests(std::optional<std::string> api_token, std::string base_address);

    // While a request waits, user input is taken (a shown dialog with its
    // buttons disabled) or held back (before the dialog is shown).
    void set_allow_user_input(bool allow) { allow_user_input_ = allow; }
    bool has_token() const { return token_.has_value(); }

    PairingCode request_pairing_code();
    PairingState check_pairing_status(const std::string& pairing_token);
    DeviceListing list_devices();
    DeviceRemoval remove_device(std::int64_t device_id);

    ScannerListing list_scanner_devices();
    ScanRequest request_scan(const Value& device_id);
    ScanPoll poll_scan(const Value& request_id);

private:
    struct Sent;
    Sent send(const std::string& method, const std::string& path, const std::optional<Value>& body, int timeout_ms,
              const std::string& user_agent = "");

    std::optional<std::string> token_;
    std::string base_;
    bool allow_user_input_ = false;
};

}  // namespace varnek::cloud
