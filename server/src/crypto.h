// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace crypto {

/// How much work one password hash costs: libsodium's Argon2id limits of the same names.
enum class HashStrength { interactive, moderate, sensitive };

/// Initialises libsodium; throws when it cannot.
void init();
/// An Argon2id hash record of @p password in libsodium's self-describing text form ("$argon2id$...").
std::string hashPassword(const std::string& password, HashStrength strength);
/// Whether @p password matches @p record (constant-time comparison inside libsodium).
bool verifyPassword(const std::string& password, const std::string& record);
/// 256 random bits as 64 lower-case hex digits.
std::string randomToken();
/// SHA-256 of @p text as 64 lower-case hex digits.
std::string sha256Hex(const std::string& text);
/// Whether two texts are equal, taking the same time wherever they differ.
bool equalConstantTime(const std::string& a, const std::string& b);

} // namespace crypto
