#pragma once
// The least of the cloud account session that start-up and sign-out need,
// over the stored account record of TenantManager, until the cloud session
// itself lands: no token is ever held here, so a stored record means the
// program runs offline and a sign-out has no desktop session to end.

#include <optional>
#include <string>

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

}  // namespace varnek::app
