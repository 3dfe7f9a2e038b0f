// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config.h"
#include "database.h"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

/// An answer before it goes on the wire: the HTTP status, the JSON body and extra headers.
struct Reply {
    int status = 200;
    nlohmann::json body;
    std::map<std::string, std::string> headers;
};

/// A fixed number of slots, handed out first come, first served (so no sign-in waits behind later ones).
class HashSlots {
public:
    explicit HashSlots(int count);
    void acquire();
    void release();

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    uint64_t _nextTicket = 0;
    uint64_t _serving = 0;
    int _free;
};

/// The account operations of the player's protocol, over the database. Holds no state of its own
/// besides settings: tokens, accounts and sign-in attempt counters are all in the database.
class Accounts {
public:
    Accounts(db::Database& database, const Config& config);

    /// The request bodies as the client sends them; @p address is the client's address, @p bearer the
    /// token of its Authorization header (empty when none).
    Reply signup(const std::string& body, const std::string& address);
    Reply login(const std::string& body, const std::string& address);
    Reply updateProfile(const std::string& body, const std::string& bearer);
    Reply updateDna(const std::string& body, const std::string& bearer);

    /// Milliseconds since 1970 (tokens, attempt counters); tests move it.
    std::function<int64_t()> now;

private:
    Reply update(const std::string& body, const std::string& bearer, bool statisticsOnly);
    /// The milliseconds until @p keys may try again (0 or less: now).
    int64_t waitFor(db::Transaction& tx, const std::vector<std::string>& keys, int64_t at);
    void countFailure(const std::string& key, int freeAttempts, int64_t at);
    std::string issueToken(db::Transaction& tx, int64_t userId, int64_t at);
    std::string hash(const std::string& password);
    bool verify(const std::string& password, const std::string& record);

    db::Database& _db;
    Config _config;
    HashSlots _hashSlots;
    /// Verified against when the e-mail has no account, so that both failures take the same time.
    std::string _decoyRecord;
};

/// The lower-cased, trimmed e-mail under which an account is found.
std::string emailKey(const std::string& email);
