/*
 * Tells whether the cloud account record exists, looking only at the file's presence and not at
 * its content.
 */
#include "core/tenant_manager.h"

#include <filesystem>

#include "core/config/app_config.h"

namespace varnek {

std::string default_cloud_account_file() {
    return (std::filesystem::path(config::get_app_data_directory()) / "cloud_account.json").string();
}

TenantManager::TenantManager() : account_file_(default_cloud_account_file()) {}

TenantManager::TenantManager(std::string account_file) : account_file_(std::move(account_file)) {}

bool TenantManager::is_profile_sync_enabled() const {
    std::error_code ec;
    // With the error_code overload, a missing or unreachable path gives false and does not throw.
    return std::filesystem::is_regular_file(account_file_, ec);
}

}  // namespace varnek
