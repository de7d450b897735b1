#pragma once
// The cloud account component, as far as change capture needs it: whether
// a cloud account record is stored in the application data folder. The
// sign-in, token and sign-out parts come with the cloud session.

#include <string>

namespace varnek {

class TenantManager {
public:
    // Over the record at its default place (cloud_account.json in the
    // application data folder).
    TenantManager();
    explicit TenantManager(std::string account_file);

    // True when a cloud account record is stored; read on every call.
    bool is_profile_sync_enabled() const;

    const std::string& account_file() const { return account_file_; }

private:
    std::string account_file_;
};

// The default place of the cloud account record.
std::string default_cloud_account_file();

}  // namespace varnek
