/*
 * Serves the account record from a file and answers the session questions without contacting a
 * service. A factory hands out short-lived session objects, each with its own TenantManager over
 * the record's path, so the record is read from disk on each load.
 */
#include "ui/app/cloud_session.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/config/app_config.h"
#include "core/json.h"
#include "core/tenant_manager.h"

namespace varnek::app {

std::optional<std::string> get_api_token(const TenantManager&) { return std::nullopt; }

// Without a token there is no desktop session at the service to end.
bool logout_current_desktop_session(const TenantManager&) { return true; }

void clear_account_record(const TenantManager& tenant) {
    std::error_code ec;
    // Removing a file that does not exist sets no error, so clearing twice is silent.
    std::filesystem::remove(tenant.account_file(), ec);
    if (ec) config::logger().warning("Hesap kayd\xC4\xB1 silinemedi: " + tenant.account_file() + ": " + ec.message());
}

namespace {

class FileCloudSession : public CloudAccountSession {
public:
    explicit FileCloudSession(std::string file) : tenant_(std::move(file)) {}

    Map load_account_record() override {
        std::error_code ec;
        if (!std::filesystem::exists(tenant_.account_file(), ec)) return {};
        try {
            std::ifstream in(tenant_.account_file(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            const Value record = json::parse(text.str());
            if (record.is_map()) return record.as_map();
        } catch (const std::exception& e) {
            config::logger().warning(std::string("Hesap kayd\xC4\xB1 okunamad\xC4\xB1: ") + e.what());
        }
        return {};
    }
    // The app:: prefix is needed: inside the class the bare name finds this method, which hides
    // the free function.
    void logout_current_desktop_session() override { app::logout_current_desktop_session(tenant_); }

private:
    TenantManager tenant_;
};

}  // namespace

std::unique_ptr<CloudAccountSession> make_cloud_account_session(const std::string& account_file) {
    return std::make_unique<FileCloudSession>(account_file);
}

CloudSessionFactory& cloud_session_factory() {
    // The factory is built on first use and returned by reference, so assigning to it changes it
    // for the whole process. The default path is worked out on each call.
    static CloudSessionFactory factory = [] { return make_cloud_account_session(default_cloud_account_file()); };
    return factory;
}

}  // namespace varnek::app
