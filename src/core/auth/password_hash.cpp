/*
 * Turns a password into a salted PBKDF2 text and checks typed passwords against such a text or a
 * bare MD5 digest. Hashing goes from salt to derived key to hex, with both parts joined by "$";
 * verifying splits at that sign, decodes both halves and derives the key again with the stored
 * salt. Nothing is kept between calls. The two verify functions don't detect the format
 * themselves, so the caller chooses, for which is_legacy_md5_hash looks at length and separator.
 */
#include "core/auth/password_hash.h"

#include <optional>
#include <stdexcept>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace varnek::auth {
namespace {

std::string to_hex(const unsigned char* data, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(kDigits[data[i] >> 4]);
        out.push_back(kDigits[data[i] & 0x0f]);
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Strict hexadecimal: an even number of digits of either case, nothing else.
std::optional<std::string> from_hex(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = hex_digit(text[i]);
        const int lo = hex_digit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // The first digit is the high half: "4f" gives 4 << 4 | 15 = 79.
        out.push_back(static_cast<char>((hi << 4) | lo));
    }
    return out;
}

std::string derive_key(std::string_view password, std::string_view salt) {
    unsigned char key[kDerivedKeyBytes];
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()),
                          static_cast<int>(salt.size()), kPbkdf2Iterations, EVP_sha256(),
                          static_cast<int>(sizeof key), key) != 1) {
        throw std::runtime_error("PBKDF2 key derivation failed");
    }
    std::string out(reinterpret_cast<const char*>(key), sizeof key);
    // Unlike a plain memset before the return, this wipe isn't dropped by the optimizer.
    OPENSSL_cleanse(key, sizeof key);
    return out;
}

std::string random_salt() {
    unsigned char salt[kSaltBytes];
    if (RAND_bytes(salt, static_cast<int>(sizeof salt)) != 1) {
        throw std::runtime_error("No random bytes available for a password salt");
    }
    return std::string(reinterpret_cast<const char*>(salt), sizeof salt);
}

std::string md5_hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr) != 1) {
        throw std::runtime_error("MD5 digest failed");
    }
    return to_hex(digest, size);
}

}  // namespace

bool constant_time_equals(std::string_view a, std::string_view b) {
    // CRYPTO_memcmp reads a.size() bytes from both sides, so the lengths must agree first.
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string hash_password_with_salt(std::string_view password, std::string_view salt) {
    // The salt is used as raw bytes here; hex is only its stored form, so verifying must decode it
    // before deriving.
    const std::string used_salt = salt.empty() ? random_salt() : std::string(salt);
    const std::string key = derive_key(password, used_salt);
    return to_hex(reinterpret_cast<const unsigned char*>(used_salt.data()), used_salt.size()) + "$" +
           to_hex(reinterpret_cast<const unsigned char*>(key.data()), key.size());
}

std::string hash_password(std::string_view password) { return hash_password_with_salt(password, {}); }

bool verify_pbkdf2_hash(std::string_view password_input, std::string_view stored_hash) {
    const auto sep = stored_hash.find('$');
    // Without this test sep + 1 would wrap from npos to 0 and the whole text would be read as the
    // key.
    if (stored_hash.empty() || sep == std::string_view::npos) return false;
    try {
        const auto salt = from_hex(stored_hash.substr(0, sep));
        // The split is at the first "$"; a second one lands in this half, where from_hex refuses
        // it.
        const auto expected = from_hex(stored_hash.substr(sep + 1));
        if (!salt || !expected) return false;
        // The derived key is 32 bytes, so a stored key of another length fails on size alone.
        return constant_time_equals(derive_key(password_input, *salt), *expected);
    } catch (const std::exception&) {
        return false;
    }
}

bool is_legacy_md5_hash(std::string_view stored_hash) {
    return stored_hash.size() == kLegacyMd5Length && stored_hash.find('$') == std::string_view::npos;
}

bool verify_legacy_md5(std::string_view password_input, std::string_view stored_hash) {
    return constant_time_equals(md5_hex(password_input), stored_hash);
}

}  // namespace varnek::auth
