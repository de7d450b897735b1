#include "ui/app/cloud_session.h"

#include <filesystem>
#include <system_error>

#include "core/config/app_config.h"
#include "core/tenant_manager.h"

namespace varnek::app {

std::optional<std::string> get_api_token(const TenantManager&) { return std::nullopt; }

// Without a token there is no desktop session at the service to end.
bool logout_current_desktop_session(const TenantManager&) { return true; }

void clear_account_record(const TenantManager& tenant) {
    std::error_code ec;
    std::filesystem::remove(tenant.account_file(), ec);
    if (ec) config::logger().warning("Hesap kayd\xC4\xB1 silinemedi: " + tenant.account_file() + ": " + ec.message());
}

}  // namespace varnek::app
