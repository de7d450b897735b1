#pragma once
// The settings page with a cloud service of the test's own: the local
// HTTPS server as the cloud host, its authority trusted, and a fake cloud
// account session holding a token (or none).

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config/app_config.h"
#include "core/json.h"
#include "modules/cloud/cloud_client.h"
#include "modules/cloud/device_requests.h"
#include "settings_fixture.h"
#include "support/https_test_server.h"
#include "ui/dialogs/devices/device_dialog_openers.h"

namespace varnek::ui::test {

inline const std::string kList = "/api/devices/list.php";
inline const std::string kRemove = "/api/devices/remove.php";

class TokenSession : public cloud::CloudAccountSession {
public:
    explicit TokenSession(std::optional<std::string> token) : token_(std::move(token)) {}
    std::optional<std::string> get_api_token() override { return token_; }

private:
    std::optional<std::string> token_;
};

class DevicesTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        server.start();
        cloud::trust_cloud_certificates(varnek::test::HttpsTestServer::ca_certificates());
        config::set_global_setting(cloud::CLOUD_HOST_SETTING, Value(server.host_port()));
    }
    void TearDown() override {
        devices::set_cloud_session_factory(nullptr);
        cloud::trust_cloud_certificates({});
        SettingsTest::TearDown();
    }
    void with_session(std::optional<std::string> token = std::string("tok-9")) {
        devices::set_cloud_session_factory([token] { return std::make_unique<TokenSession>(token); });
    }
    void answer_list(const List& devices) {
        server.set_route(kList, 200, json::dump(Map{{"status", "ok"}, {"devices", devices}}));
    }
    // Builds the page and waits for the first fill of the list.
    SettingsPage& build_and_fill(int list_requests = 1) {
        SettingsPage& p = build();
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.request_count(kList) >= list_requests; }, 5000));
        QApplication::processEvents();
        return p;
    }
    static std::vector<std::string> rows(const QListWidget& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.count(); ++i) out.push_back(list.item(i)->text().toStdString());
        return out;
    }
    varnek::test::HttpsTestServer server;
};

}  // namespace varnek::ui::test
