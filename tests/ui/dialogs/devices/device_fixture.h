#pragma once
// The cloud device dialogs against the local HTTPS server: the service's
// host and test authority put in place, short poll intervals, a recording
// cloud session and a scripted prompter.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "core/config/app_config.h"
#include "core/runtime_platform.h"
#include "modules/cloud/cloud_client.h"
#include "modules/cloud/device_requests.h"
#include "support/fake_prompter.h"
#include "support/https_test_server.h"

namespace varnek::ui::devices::test {

// A cloud session that hands out a fixed token and counts the reads.
class RecordingSession : public cloud::CloudAccountSession {
public:
    explicit RecordingSession(std::optional<std::string> token = std::string("tok-1")) : token(std::move(token)) {}
    std::optional<std::string> get_api_token() override {
        ++reads;
        return token;
    }
    std::optional<std::string> token;
    int reads = 0;
};

inline cloud::DeviceTimings quick_timings() {
    cloud::DeviceTimings t;
    t.pairing_poll_interval_ms = 40;
    t.scan_poll_interval_ms = 40;
    return t;
}

// Turns the event loop until `done` holds or the time is up.
inline bool wait_until(const std::function<bool()>& done, int timeout_ms = 3000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout_ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
inline void turn_events_for(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

inline void press_escape(QWidget* w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

class CloudDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.start();
        cloud::trust_cloud_certificates(varnek::test::HttpsTestServer::ca_certificates());
        config::set_global_setting(cloud::CLOUD_HOST_SETTING, Value(server.host_port()));
    }
    void TearDown() override { cloud::trust_cloud_certificates({}); }

    const varnek::test::FakePrompter::Shown* last_box() const {
        return prompter.shown.empty() ? nullptr : &prompter.shown.back();
    }

    varnek::test::HttpsTestServer server;
    varnek::test::FakePrompter prompter;
    RecordingSession session;
    ScopedSystemNames linux_names{"Linux", "x86_64"};
    cloud::ScopedDeviceTimings timings{quick_timings()};
};

}  // namespace varnek::ui::devices::test
