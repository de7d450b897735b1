#pragma once
// The stored form of every password: a salted PBKDF2 hash text
//   <32 hex digits of a 16-byte salt>$<64 hex digits of a 32-byte key>
// derived with PBKDF2-HMAC-SHA-256 over the UTF-8 password and 100000
// iterations. Other machines of a shop read the same text, so its shape and
// iteration count are fixed. A bare MD5 digest (legacy) is still accepted
// by the callers and replaced at its first successful use.
//
// Every comparison of digests here is constant-time.

#include <string>
#include <string_view>

namespace varnek::auth {

inline constexpr int kPbkdf2Iterations = 100000;
inline constexpr std::size_t kSaltBytes = 16;
inline constexpr std::size_t kDerivedKeyBytes = 32;
inline constexpr std::size_t kLegacyMd5Length = 32;

// A new hash text with 16 fresh random bytes of salt.
std::string hash_password(std::string_view password);
// A hash text over the given salt bytes; an empty salt draws a fresh one.
std::string hash_password_with_salt(std::string_view password, std::string_view salt);

// True when the typed text matches the stored hash text. Lenient reading:
// upper-case digits and a salt of any even length are accepted. Never
// throws: a malformed stored text gives false.
bool verify_pbkdf2_hash(std::string_view password_input, std::string_view stored_hash);

// A legacy value: exactly 32 characters without "$" (the caller trims).
bool is_legacy_md5_hash(std::string_view stored_hash);
// The MD5 of the UTF-8 password as 32 lower-case hex digits, compared with
// the stored text exactly (letter case counts) in constant time.
bool verify_legacy_md5(std::string_view password_input, std::string_view stored_hash);

// Equality of two byte strings whose content is secret; only their lengths
// may leak.
bool constant_time_equals(std::string_view a, std::string_view b);

}  // namespace varnek::auth
