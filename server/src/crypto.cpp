// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto.h"

#include <sodium.h>

#include <stdexcept>

namespace crypto {
namespace {

// Wraps libsodium for password records, random tokens and digests. init has to succeed before the
// rest is used. A password record carries its own salt and limits, so verifyPassword needs no
// strength and older records still match after that setting changes. Tokens and digests leave as
// 64 lower-case hex digits.
std::string toHex(const unsigned char* data, size_t size) {
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, size);
    // sodium_bin2hex also writes a terminating NUL: 32 bytes need 65 characters, and this drops
    // the last.
    out.pop_back();
    return out;
}

} // namespace

void init() {
    // A repeated call returns 1, which is no failure.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

std::string hashPassword(const std::string& password, HashStrength strength) {
    unsigned long long ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    size_t mem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (strength == HashStrength::moderate) {
        ops = crypto_pwhash_OPSLIMIT_MODERATE;
        mem = crypto_pwhash_MEMLIMIT_MODERATE;
    } else if (strength == HashStrength::sensitive) {
        ops = crypto_pwhash_OPSLIMIT_SENSITIVE;
        mem = crypto_pwhash_MEMLIMIT_SENSITIVE;
    }
    char record[crypto_pwhash_STRBYTES];
    // crypto_pwhash_str uses Argon2id, the library's default algorithm since 1.0.15.
    if (crypto_pwhash_str_alg(record, password.data(), password.size(), ops, mem,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return record;
}

bool verifyPassword(const std::string& password, const std::string& record) {
    // A record must fit crypto_pwhash_STRBYTES with its NUL.
    if (record.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(record.c_str(), password.data(), password.size()) == 0;
}

std::string randomToken() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return toHex(bytes, sizeof bytes);
}

std::string sha256Hex(const std::string& text) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return toHex(digest, sizeof digest);
}

bool equalConstantTime(const std::string& a, const std::string& b) {
    // Sizes are compared first because sodium_memcmp reads a.size() bytes from both.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace crypto
