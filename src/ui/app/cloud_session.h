#pragma once
// The least of the cloud account session that start-up and sign-out need,
// over the stored account record of TenantManager, until the cloud session
// itself lands: no token is ever held here, so a stored record means the
// program runs offline and a sign-out has no desktop session to end.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/value.h"

namespace varnek {
class TenantManager;
}

namespace varnek::app {

// The stored bearer token, or none (none stored, or past its expiry).
std::optional<std::string> get_api_token(const TenantManager& tenant);
// True when there is no session to end; throws when ending one fails.
bool logout_current_desktop_session(const TenantManager& tenant);
// Deletes the stored account record; a file that cannot be deleted is
// logged as a warning and left.
void clear_account_record(const TenantManager& tenant);

// What the settings screens use of the cloud account session.
class CloudAccountSession {
public:
    virtual ~CloudAccountSession() = default;
    // The stored account record; empty when none is stored, when it cannot
    // be read (logged) or when it holds no map. Never raises.
    virtual Map load_account_record() = 0;
    // Tells the cloud service this desktop signs out; returns at once
    // without a token; raises when the service cannot be told.
    virtual void logout_current_desktop_session() = 0;
};

// The session over an account record file.
std::unique_ptr<CloudAccountSession> make_cloud_account_session(const std::string& account_file);
// A new session over the record at its default place; tests replace it.
using CloudSessionFactory = std::function<std::unique_ptr<CloudAccountSession>()>;
CloudSessionFactory& cloud_session_factory();

}  // namespace varnek::app
