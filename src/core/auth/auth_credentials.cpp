// Password hashing and the sign-in check of a user.

#include "core/auth/auth_repository.h"
#include "core/auth/auth_internal.h"
#include "core/auth/password_hash.h"
#include "core/text.h"

namespace varnek::auth {

std::string AuthRepository::hash_password(std::string_view password) { return auth::hash_password(password); }

std::string AuthRepository::hash_password_with_salt(std::string_view password, std::string_view salt) {
    return auth::hash_password_with_salt(password, salt);
}

bool AuthRepository::verify_pbkdf2_hash(std::string_view password_input, std::string_view stored_hash) {
    return auth::verify_pbkdf2_hash(password_input, stored_hash);
}

bool AuthRepository::verify_credentials(const std::string& user_id, std::string_view password_input) {
    const auto user = db_.fetch_one(
        "SELECT password_hash FROM users WHERE id = %s AND profile_id = %s AND is_deleted = 0 AND is_active = 1",
        {user_id, profile_id_});
    if (!user) return false;
    if (password_input.empty() && can_passwordless_login(user_id)) return true;

    const std::string stored = text::strip(detail::text_of(user->get("password_hash")));
    if (stored.empty()) return false;
    if (is_legacy_md5_hash(stored)) {
        if (!verify_legacy_md5(password_input, stored)) return false;
        // Replaced at once by the current form; over the read-only context
        // the legacy value stays until a writable sign-in.
        if (!read_only_) {
            db_.execute_non_query("UPDATE users SET password_hash=%s WHERE id=%s",
                                  {auth::hash_password(password_input), user_id});
        }
        return true;
    }
    // The current form splits at its one "$" into exactly two parts.
    if (std::count(stored.begin(), stored.end(), '$') != 1) return false;
    return auth::verify_pbkdf2_hash(password_input, stored);
}

}  // namespace varnek::auth
