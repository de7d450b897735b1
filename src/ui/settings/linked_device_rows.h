#pragma once
// The rows of the settings page's linked-device list, read from the
// device records of the cloud's list answer. Only web devices are shown
// (a type that, lower-cased, is "web", or none). A row reads
// "[group] name | Son Görülme: ... | Oturum: n | IP: ... | Durum: ...",
// each member taken from its first non-empty source; its id goes with it.

#include "core/value.h"
#include "modules/cloud/device_requests.h"

namespace varnek::ui {

// Whether a member counts as empty: missing, null, false, zero, an empty
// text, list or map (a text of blanks is not empty).
bool is_empty_member(const Value& v);
// Throws InvalidValueError for a record that is no object.
bool is_linked_web_device(const Value& record);
// Throws InvalidValueError when the record is no object or its id,
// active_sessions, is_active_device or is_blocked is no whole number.
cloud::DeviceRow linked_device_row(const Value& record);

}  // namespace varnek::ui
