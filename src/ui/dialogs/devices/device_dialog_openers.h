#pragma once
// The openers of the cloud device dialogs. Each dialog gets a new cloud
// account session from the installed factory; with none installed (the
// program has no cloud session yet) the opener says so and opens nothing.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "modules/cloud/device_requests.h"

class QWidget;

namespace varnek::ui::devices {

using CloudSessionFactory = std::function<std::unique_ptr<cloud::CloudAccountSession>()>;
void set_cloud_session_factory(CloudSessionFactory factory);
// A new session from the installed factory, none without one (nothing is
// shown).
std::unique_ptr<cloud::CloudAccountSession> make_cloud_session();
// The text of the box and of the lists that have no session to ask with.
inline constexpr const char* NO_CLOUD_SESSION_TEXT = "Bulut oturumu bu sürümde henüz yok.";

// Runs the pairing dialog; on a linked phone tells the user so and calls
// `refresh` (the caller's device list). True when a phone was linked.
bool open_device_pairing_dialog(QWidget* parent, const std::function<void()>& refresh = {});
// Runs the linked-device list; no screen calls it yet.
void open_device_management_dialog(QWidget* parent);
// Runs the scanner: none unless a scan completed; else its barcode ("" when
// the phone sent none).
std::optional<std::string> open_remote_barcode_scanner_dialog(QWidget* parent);

// Installs the scanner as the phone scan of the stock entry dialogs.
void install_device_dialog_openers();

}  // namespace varnek::ui::devices
