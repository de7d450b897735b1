/*
 * Checks the password hashing functions on their own, without a database. Fresh hashes are tested
 * for shape and round trip, and a fixed salt ties the derivation to reference values. Stored texts
 * are then varied one defect at a time to pin down what the reader accepts. The legacy MD5
 * functions are held to a stricter format, and the comparison helper is checked for its results,
 * not for its timing.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "core/auth/password_hash.h"

namespace varnek::auth {
namespace {

// Reference values computed independently (PBKDF2-HMAC-SHA-256, 100000
// iterations, 32-byte key; MD5 of the UTF-8 bytes).
const std::string kSalt16 = [] {
    // The salt is the bytes 0 to 15. It is built in a loop because it starts with a zero byte, at
    // which a string made from a plain literal would end.
    std::string s;
    for (int i = 0; i < 16; ++i) s.push_back(static_cast<char>(i));
    return s;
}();
// The same 16 bytes in hex, the way they appear before the separator of a stored hash.
const std::string kSalt16Hex = "000102030405060708090a0b0c0d0e0f";
const std::string kTurkishPassword = "şifre-Ğ1";
const std::string kTurkishKeyHex = "6785a305d1e13bb0bcc0acb8e008d74e8a51518d9129923b88fabeed2798b473";
// Joins constants declared above it; namespace-scope objects of one source file are initialised in
// order of declaration, so it must stay below them.
const std::string kTurkishHash = kSalt16Hex + "$" + kTurkishKeyHex;

// An empty string passes too, so callers check the length first.
bool is_lower_hex(const std::string& s) {
    return s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(PasswordHash, FreshHashHasTheStoredShapeAndVerifies) {
    const std::string a = hash_password("gizli");
    const std::string b = hash_password("gizli");
    for (const auto& h : {a, b}) {
        // An assertion that stops the test, since the fixed positions read below need the full
        // length: salt at 0 to 31, separator at 32, key from 33 to 96.
        ASSERT_EQ(h.size(), 97u);
        EXPECT_EQ(h[32], '$');
        EXPECT_TRUE(is_lower_hex(h.substr(0, 32))) << h;
        EXPECT_TRUE(is_lower_hex(h.substr(33))) << h;
        EXPECT_TRUE(verify_pbkdf2_hash("gizli", h));
        EXPECT_FALSE(verify_pbkdf2_hash("Gizli", h));
        EXPECT_FALSE(verify_pbkdf2_hash("", h));
    }
    EXPECT_NE(a, b) << "every hash draws a fresh salt";
}

TEST(PasswordHash, GivenSaltMatchesReferenceDerivation) {
    EXPECT_EQ(hash_password_with_salt(kTurkishPassword, kSalt16), kTurkishHash);
    // The second call shows that a given salt yields the same text again, unlike hash_password,
    // which draws a new one.
    EXPECT_EQ(hash_password_with_salt(kTurkishPassword, kSalt16), kTurkishHash);
    // An empty salt means a fresh one, not an empty one.
    const std::string fresh = hash_password_with_salt(kTurkishPassword, "");
    EXPECT_NE(fresh.substr(0, 32), std::string(32, '0'));
    EXPECT_TRUE(verify_pbkdf2_hash(kTurkishPassword, fresh));
}

// Hashing an empty password gives an ordinary hash that a blank does not match. The meaning of an
// empty stored text is decided by the repository, not here.
TEST(PasswordHash, EmptyPasswordIsHashedLikeAnyOther) {
    const std::string h = hash_password("");
    EXPECT_TRUE(verify_pbkdf2_hash("", h));
    EXPECT_FALSE(verify_pbkdf2_hash(" ", h));
}

TEST(PasswordHash, LenientReadingOfStoredText) {
    std::string upper = kTurkishHash;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A shorter salt of even length: the key is derived over that salt.
    const std::string short_salt = hash_password_with_salt(kTurkishPassword, "ab");
    // The salt is two raw bytes, 0x61 and 0x62, so it takes four hex digits. This confirms that
    // the short-salt case below really has a short salt.
    ASSERT_EQ(short_salt.substr(0, 5), "6162$");

    struct Case {
        const char* name;
        std::string stored;
        bool expected;
    };
    // Salt length is free as long as its digits pair up, but the key must be complete: 62 digits
    // decode cleanly to 31 bytes and still fail. Dropping one digit leaves 31 for the salt or 63
    // for the key, both odd. A leading blank fails here although the repository accepts it when
    // checking a user.
    const Case cases[] = {
        {"reference", kTurkishHash, true},
        {"upper-case digits", upper, true},
        {"short even salt", short_salt, true},
        {"empty", "", false},
        {"no separator", kSalt16Hex + kTurkishKeyHex, false},
        {"second separator", kTurkishHash + "$00", false},
        {"odd salt digits", kSalt16Hex.substr(1) + "$" + kTurkishKeyHex, false},
        {"odd key digits", kSalt16Hex + "$" + kTurkishKeyHex.substr(1), false},
        {"non-hex salt", "zz" + kSalt16Hex.substr(2) + "$" + kTurkishKeyHex, false},
        {"truncated key", kSalt16Hex + "$" + kTurkishKeyHex.substr(0, 62), false},
        {"empty key", kSalt16Hex + "$", false},
        {"not trimmed here", " " + kTurkishHash, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(verify_pbkdf2_hash(kTurkishPassword, c.stored), c.expected) << c.name;
    }
}

TEST(LegacyMd5, ShapeAndExactComparison) {
    struct Case {
        std::string stored;
        bool legacy;
    };
    // Shape means exactly 32 hex digits. The fourth entry has the right length but ends in the
    // separator, which keeps hashes in the newer format out of the legacy path.
    const Case shapes[] = {
        {"ff170e1b84b05183c67ae78519b35506", true},
        {"ff170e1b84b05183c67ae78519b3550", false},    // 31
        {"ff170e1b84b05183c67ae78519b355066", false},  // 33
        {"ff170e1b84b05183c67ae78519b3550$", false},
        {"", false},
    };
    for (const auto& c : shapes) EXPECT_EQ(is_legacy_md5_hash(c.stored), c.legacy) << c.stored;

    EXPECT_TRUE(verify_legacy_md5("gizli", "ff170e1b84b05183c67ae78519b35506"));
    // The letter is two bytes in UTF-8, so this fails if the digest is taken over another
    // encoding.
    EXPECT_TRUE(verify_legacy_md5("ş", "f77d0141628dbee6c01939f685637c85"));
    EXPECT_FALSE(verify_legacy_md5("Gizli", "ff170e1b84b05183c67ae78519b35506"));
    // The digest is compared as text, while the PBKDF2 reader decodes hex and so ignores case.
    EXPECT_FALSE(verify_legacy_md5("gizli", "FF170E1B84B05183C67AE78519B35506")) << "case counts";
}

TEST(ConstantTimeEquals, ComparesWholeContent) {
    EXPECT_TRUE(constant_time_equals("", ""));
    // The explicit length keeps the embedded zero byte. A comparison that stopped there would also
    // call the next pair equal, as they differ only after it.
    EXPECT_TRUE(constant_time_equals(std::string("a\0b", 3), std::string("a\0b", 3)));
    EXPECT_FALSE(constant_time_equals(std::string("a\0b", 3), std::string("a\0c", 3)));
    // A common prefix is not enough: three characters against four must fail, and so must a
    // difference in the last position.
    EXPECT_FALSE(constant_time_equals("abc", "abcd"));
    EXPECT_FALSE(constant_time_equals("abcd", "abce"));
}

}  // namespace
}  // namespace varnek::auth
