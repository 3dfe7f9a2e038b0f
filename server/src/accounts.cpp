// SPDX-License-Identifier: GPL-3.0-or-later
#include "accounts.h"

#include "crypto.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <variant>

using nlohmann::json;

namespace {

// Answers sign-up, sign-in and profile update requests against an SQL database, turning each JSON
// body into a Reply. Sign-up and sign-in reduce the e-mail to a lookup key, do the slow password
// hashing outside any transaction and within a limited number of slots, then store a session and
// return its token. Updates present that token again and must name the account it belongs to.
// Failed sign-ins are counted per e-mail and per address in the database, and those counts decide
// how long further attempts are refused.
constexpr size_t kMaxEmailBytes = 254;
constexpr size_t kMinPasswordChars = 4; // the player's own rule
constexpr size_t kMaxPasswordBytes = 1024;
constexpr size_t kMaxDisplayNameBytes = 400;
constexpr int64_t kMaxListeningSeconds = int64_t(1) << 40;
constexpr int64_t kAttemptWindowMs = 15 * 60 * 1000;
constexpr int64_t kMaxWaitMs = 5 * 60 * 1000;
constexpr int64_t kDayMs = 86400 * 1000;
constexpr const char* kWrongCredentials = "Wrong e-mail or password";

// The order is relied on in two places: login reads field i from column i + 2 of its SELECT, and
// update binds field i to parameter $(i + 1). A change here must be made in both statements too.
const char* const kProfileFields[] = {"display_name",   "avatar_index",       "playlists_json",
                                      "favorites_json", "vibe_total_seconds", "vibe_play_counts"};

// The HTTP status is the caller's choice: malformed requests get 4xx, while refusals meant for the
// user, such as a wrong password, go out as 200 with "status" set to "error".
Reply error(int status, const std::string& message) {
    return Reply{status, json{{"status", "error"}, {"message", message}}, {}};
}

/// A JSON object, or none when the body is not one.
std::optional<json> parseObject(const std::string& body) {
    // The false argument turns exceptions off: malformed text yields a discarded value, which is
    // tested next.
    json value = json::parse(body, nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    return value;
}

// A missing key and a value of another type, null included, both give none; an empty text is
// returned as it is.
std::optional<std::string> stringField(const json& body, const char* key) {
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

// The texts as the client sent them: the e-mail is not yet trimmed or lower-cased, and no length
// has been checked.
struct Credentials {
    std::string email;
    std::string password;
};

/// The e-mail and password of a sign-in or sign-up, or the error to answer when the body has none.
std::variant<Credentials, Reply> readCredentials(const std::string& body) {
    const std::optional<json> request = parseObject(body);
    if (!request)
        return error(400, "The request is not a JSON object");
    std::optional<std::string> email = stringField(*request, "email");
    std::optional<std::string> password = stringField(*request, "password");
    if (!email || !password)
        return error(400, "The request needs \"email\" and \"password\" texts");
    return Credentials{std::move(*email), std::move(*password)};
}

// Counts the bytes that do not continue a UTF-8 character (those not of the form 10xxxxxx), so "é"
// counts as 1 although it takes two bytes. Validity is not checked.
size_t utf8Length(const std::string& text) {
    return size_t(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

/// The wait in milliseconds after @p failures failed attempts, when @p freeAttempts of them cost
/// nothing: 1 s, 2 s, 4 s … up to five minutes.
int64_t waitAfter(int64_t failures, int freeAttempts) {
    if (failures <= freeAttempts)
        return 0;
    // With 5 free attempts, failure 6 gives step 0 and 1 s, and failure 14 gives step 8 and 256 s;
    // failure 15 would give 512 s and is cut to 300 s. The limit of 20 keeps the shift from
    // overflowing when failures run high.
    const int64_t step = std::min<int64_t>(failures - freeAttempts - 1, 20);
    return std::min<int64_t>(int64_t(1000) << step, kMaxWaitMs);
}

/// The processors this process may run on (taskset, cgroup cpusets), not all of the machine's.
int usableProcessors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    // Used when the affinity cannot be read. hardware_concurrency may return 0 for unknown, so at
    // least 1 is assumed.
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// Gives the wait in the message, in the body and in the Retry-After header. It is rounded up, so a
// client that waits the stated seconds does not come back too early: 1001 ms becomes 2.
Reply tooManyAttempts(int64_t waitMs) {
    const int64_t seconds = (waitMs + 999) / 1000; // a wait of 0.2 s reads as 1 second
    Reply reply = error(200, "Too many sign-in attempts. Please wait " + std::to_string(seconds) +
                                 (seconds == 1 ? " second" : " seconds") + " and try again.");
    reply.body["retry_after"] = seconds;
    reply.headers["Retry-After"] = std::to_string(seconds);
    return reply;
}

} // namespace

std::string emailKey(const std::string& email) {
    const size_t start = email.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return {};
    std::string key = email.substr(start, email.find_last_not_of(" \t\r\n") - start + 1);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return c < 0x80 ? char(std::tolower(c)) : char(c); });
    return key;
}

// Times are Unix milliseconds. Unless the configuration sets a positive number of hash slots, half
// the usable processors are taken, but at least two: 8 processors give 4 slots, 1 gives 2.
Accounts::Accounts(db::Database& database, const Config& config)
    : now([] {
          return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count());
      }),
      _db(database), _config(config),
      _hashSlots(config.hashConcurrency > 0 ? config.hashConcurrency : std::max(2, usableProcessors() / 2)) {
    // A record for login to verify against when the e-mail is unknown. It uses the same hash
    // settings as new accounts, so that the work is comparable.
    _decoyRecord = crypto::hashPassword(crypto::randomToken(), _config.passwordHash);
}

// At least one slot, since with none acquire would wait forever.
HashSlots::HashSlots(int count) : _free(std::max(1, count)) {}

// Takes a slot in order of arrival. Each caller draws a ticket and waits until that number is
// served and a slot is free, so a late caller cannot overtake an earlier one. Each acquire must be
// paired with one release.
void HashSlots::acquire() {
    std::unique_lock lock(_mutex);
    const uint64_t ticket = _nextTicket++;
    _changed.wait(lock, [&] { return ticket == _serving && _free > 0; });
    ++_serving;
    --_free;
    _changed.notify_all(); // the next ticket may find a free slot too
}

void HashSlots::release() {
    {
        std::lock_guard lock(_mutex);
        ++_free;
    }
    // All waiters are woken because only the holder of the next ticket can go on; waking a single
    // one might pick another, which would sleep again and leave the slot unused.
    _changed.notify_all();
}

// Blocks until a slot is free, so it should not be called while a transaction is open.
std::string Accounts::hash(const std::string& password) {
    _hashSlots.acquire();
    // The destructor returns the slot after the hash is computed, and also when hashing throws.
    struct Release {
        HashSlots& slots;
        ~Release() { slots.release(); }
    } release{_hashSlots};
    return crypto::hashPassword(password, _config.passwordHash);
}

// Draws on the same slots as hash, so sign-ups and sign-ins together stay within the limit.
bool Accounts::verify(const std::string& password, const std::string& record) {
    _hashSlots.acquire();
    struct Release {
        HashSlots& slots;
        ~Release() { slots.release(); }
    } release{_hashSlots};
    return crypto::verifyPassword(password, record);
}

// Runs inside the caller's transaction, so the session is stored together with the caller's other
// changes or not at all.
std::string Accounts::issueToken(db::Transaction& tx, int64_t userId, int64_t at) {
    const std::string token = crypto::randomToken();
    // Clears this user's expired sessions only; those still valid stay, so several devices can be
    // signed in at once.
    tx.exec("DELETE FROM sessions WHERE user_id = $1 AND expires_at <= $2", {userId, at});
    // The table gets the SHA-256 of the token, not the token itself, which exists only in the
    // return value. Later requests are matched by hashing what they send.
    tx.exec("INSERT INTO sessions (token_hash, user_id, created_at, expires_at) VALUES ($1, $2, $3, $4)",
            {crypto::sha256Hex(token), userId, at, at + int64_t(_config.tokenLifetimeDays) * kDayMs});
    return token;
}

Reply Accounts::signup(const std::string& body, const std::string& /*address*/) {
    std::variant<Credentials, Reply> read = readCredentials(body);
    if (const Reply* refused = std::get_if<Reply>(&read))
        return *refused;
    const Credentials& given = std::get<Credentials>(read);
    const std::string key = emailKey(given.email);
    const size_t at = key.find('@');
    // A rough check of form: "a@b" passes, while "@b", "a@" and a text without "@" do not. The
    // length limit applies to the trimmed key.
    if (key.size() > kMaxEmailBytes || at == std::string::npos || at == 0 || at + 1 == key.size())
        return error(200, "Please give a valid e-mail address");
    // The minimum counts characters and the maximum counts bytes: four "é" are 8 bytes and pass.
    if (utf8Length(given.password) < kMinPasswordChars || given.password.size() > kMaxPasswordBytes)
        return error(200, "The password needs 4 to 1024 characters");

    // This early look spares the cost of a hash for an e-mail already taken. It does not reserve
    // the e-mail; the insert below decides.
    bool exists = false;
    _db.transaction(false, [&](db::Transaction& tx) {
        exists = !tx.query("SELECT id FROM users WHERE email_key = $1", {key}).empty();
    });
    if (exists)
        return error(200, "This e-mail already has an account; please sign in");
    // Hashed outside the transaction: the write lock is held for the insert only.
    const std::string record = hash(given.password);
    const int64_t time = now();
    int64_t userId = 0;
    std::string token;
    _db.transaction(true, [&](db::Transaction& tx) {
        // The e-mail is stored as typed beside its key. On a conflict nothing is inserted and no
        // row comes back, so of two simultaneous sign-ups one gets the account.
        const std::vector<db::Row> rows =
            tx.query("INSERT INTO users (email, email_key, password_hash, created_at, updated_at)"
                     " VALUES ($1, $2, $3, $4, $4) ON CONFLICT (email_key) DO NOTHING RETURNING id",
                     {given.email, key, record, time});
        if (rows.empty())
            return; // made meanwhile by another request
        userId = db::asInt(rows[0][0]);
        token = issueToken(tx, userId, time);
    });
    // Still 0 when the insert found the key taken, which gets the same answer as the early check.
    if (userId == 0)
        return error(200, "This e-mail already has an account; please sign in");
    return Reply{200, json{{"status", "success"}, {"user_id", userId}, {"token", token}}, {}};
}

// The longest wait among the keys, or 0 when none is blocked. At time 10000, blocks until 12000
// and 9000 give 2000.
int64_t Accounts::waitFor(db::Transaction& tx, const std::vector<std::string>& keys, int64_t at) {
    int64_t wait = 0;
    for (const std::string& key : keys) {
        const std::vector<db::Row> rows =
            tx.query("SELECT blocked_until FROM sign_in_attempts WHERE key = $1", {key});
        if (!rows.empty())
            wait = std::max(wait, db::asInt(rows[0][0]) - at);
    }
    return wait;
}

void Accounts::countFailure(const std::string& key, int freeAttempts, int64_t at) {
    _db.transaction(true, [&](db::Transaction& tx) {
        // A failure long after the last one starts the count again.
        const std::vector<db::Row> rows = tx.query(
            "INSERT INTO sign_in_attempts (key, failures, last_failure, blocked_until) VALUES ($1, 1, $2, 0)"
            " ON CONFLICT (key) DO UPDATE SET"
            " failures = CASE WHEN sign_in_attempts.last_failure < $3 THEN 1"
            " ELSE sign_in_attempts.failures + 1 END,"
            " last_failure = $2 RETURNING failures",
            {key, at, at - kAttemptWindowMs});
        const int64_t failures = rows.empty() ? 1 : db::asInt(rows[0][0]);
        // Done in the same transaction as the count, so no other request sees a new count without
        // its block. With 5 free attempts, the seventh failure blocks for 2 s.
        tx.exec("UPDATE sign_in_attempts SET blocked_until = $2 WHERE key = $1",
                {key, at + waitAfter(failures, freeAttempts)});
    });
}

Reply Accounts::login(const std::string& body, const std::string& address) {
    std::variant<Credentials, Reply> read = readCredentials(body);
    if (const Reply* refused = std::get_if<Reply>(&read))
        return *refused;
    const Credentials& given = std::get<Credentials>(read);
    const std::string key = emailKey(given.email);
    // The prefixes keep e-mails and addresses apart in the one attempts table.
    const std::string emailCounter = "email:" + key, addressCounter = "address:" + address;
    const int64_t time = now();

    int64_t wait = 0;
    db::Row account;
    _db.transaction(false, [&](db::Transaction& tx) {
        // Comes before the account lookup and the hash, so a blocked attempt costs neither. It is
        // not counted as a failure either, so retrying during the wait does not lengthen it.
        wait = waitFor(tx, {emailCounter, addressCounter}, time);
        if (wait > 0)
            return;
        const std::vector<db::Row> rows =
            tx.query("SELECT id, password_hash, display_name, avatar_index, playlists_json, favorites_json,"
                     " vibe_total_seconds, vibe_play_counts FROM users WHERE email_key = $1",
                     {key});
        if (!rows.empty())
            account = rows[0];
    });
    if (wait > 0)
        return tooManyAttempts(wait);

    // An unknown e-mail costs the same hash as a wrong password and gets the same answer.
    const bool known = !account.empty();
    // The order matters: an overlong password is refused without hashing, and "known" comes last
    // so that the hash is also computed for an unknown e-mail.
    const bool matches = given.password.size() <= kMaxPasswordBytes &&
                         verify(given.password, known ? db::asText(account[1]) : _decoyRecord) && known;
    if (!matches) {
        // One failure counts against both the e-mail and the address, each with its own number of
        // free attempts.
        countFailure(emailCounter, _config.freeAttemptsPerEmail, time);
        countFailure(addressCounter, _config.freeAttemptsPerAddress, time);
        return error(200, kWrongCredentials);
    }

    const int64_t userId = db::asInt(account[0]);
    std::string token;
    _db.transaction(true, [&](db::Transaction& tx) {
        // Success clears the e-mail's count only. The address keeps its count, so signing in to
        // one account does not wipe out failures against others.
        tx.exec("DELETE FROM sign_in_attempts WHERE key = $1", {emailCounter});
        token = issueToken(tx, userId, time);
    });
    json answer = {{"status", "success"}, {"user_id", userId}};
    // Fields never stored stay out of the answer: the player then keeps its own name and avatar.
    for (size_t i = 0; i < std::size(kProfileFields); ++i) {
        // Skips id and password_hash: field 0, display_name, is column 2.
        const db::Value& cell = account[i + 2];
        if (db::isNull(cell))
            continue;
        // Integers go out as JSON numbers and the rest as texts, so playlists and favorites arrive
        // as strings holding JSON.
        if (std::holds_alternative<int64_t>(cell))
            answer[kProfileFields[i]] = std::get<int64_t>(cell);
        else
            answer[kProfileFields[i]] = db::asText(cell);
    }
    answer["token"] = token;
    return Reply{200, std::move(answer), {}};
}

Reply Accounts::updateProfile(const std::string& body, const std::string& bearer) {
    return update(body, bearer, false);
}

// Takes the two listening fields and ignores other profile fields in the request without an error.
Reply Accounts::updateDna(const std::string& body, const std::string& bearer) {
    return update(body, bearer, true);
}

// Checks every field before touching the database, so one bad value rejects the whole request and
// nothing is stored.
Reply Accounts::update(const std::string& body, const std::string& bearer, bool statisticsOnly) {
    const std::optional<json> request = parseObject(body);
    if (!request)
        return error(400, "The request is not a JSON object");
    const std::optional<std::string> email = stringField(*request, "email");
    if (!email)
        return error(400, "The request needs an \"email\" text");
    if (bearer.empty())
        return error(401, "Sign in again: profile updates need the token of a sign-in");

    // One value per profile column, NULL where the request leaves the column as it is.
    std::vector<db::Value> values(std::size(kProfileFields));
    for (size_t i = 0; i < std::size(kProfileFields); ++i) {
        const std::string field = kProfileFields[i];
        if (statisticsOnly && field != "vibe_total_seconds" && field != "vibe_play_counts")
            continue;
        // A missing field leaves its value NULL, meaning unchanged. An explicit JSON null is found
        // here and then refused by the type checks.
        const auto it = request->find(field);
        if (it == request->end())
            continue;
        const json& value = *it;
        if (field == "avatar_index") {
            // The type test must come first, as get would throw on a text. 3 is accepted; 3.0 and
            // "3" are not.
            if (!value.is_number_integer() || value.get<int64_t>() < 0 || value.get<int64_t>() > 15)
                return error(400, "avatar_index must be a whole number from 0 to 15");
            values[i] = value.get<int64_t>();
        } else if (field == "vibe_total_seconds") {
            if (!value.is_number_integer() || value.get<int64_t>() < 0 ||
                value.get<int64_t>() > kMaxListeningSeconds)
                return error(400, "vibe_total_seconds must be a whole number of seconds, 0 or more");
            values[i] = value.get<int64_t>();
        } else if (field == "display_name") {
            if (!value.is_string() || value.get<std::string>().size() > kMaxDisplayNameBytes)
                return error(400, "display_name must be a text of at most 400 bytes");
            values[i] = value.get<std::string>();
        } else {
            if (!value.is_string())
                return error(400, field + " must be a text holding JSON");
            const std::string& text = value.get_ref<const std::string&>();
            // Tested before parsing, so an oversized text is not parsed a second time.
            if (text.size() > _config.maxJsonTextBytes)
                return error(413, field + " is larger than this server accepts");
            // Parsed only to check its form; what is stored is the text exactly as received.
            const json inner = json::parse(text, nullptr, false);
            const bool wantsObject = field == "vibe_play_counts";
            if (inner.is_discarded() || (wantsObject ? !inner.is_object() : !inner.is_array()))
                return error(400,
                             field + (wantsObject ? " must hold a JSON object" : " must hold a JSON array"));
            values[i] = text;
        }
    }

    const std::string key = emailKey(*email);
    const std::string tokenHash = crypto::sha256Hex(bearer);
    const int64_t time = now();
    bool allowed = false;
    _db.transaction(true, [&](db::Transaction& tx) {
        // The token must exist, be unexpired and belong to the account named by the e-mail; a
        // valid token sent with another account's e-mail finds no row.
        const std::vector<db::Row> rows =
            tx.query("SELECT s.user_id FROM sessions s JOIN users u ON u.id = s.user_id"
                     " WHERE s.token_hash = $1 AND u.email_key = $2 AND s.expires_at > $3",
                     {tokenHash, key, time});
        if (rows.empty())
            return;
        allowed = true;
        const int64_t userId = db::asInt(rows[0][0]);
        // The six field values fill $1 to $6, followed by the time as $7 and the user id as $8.
        std::vector<db::Value> params = values;
        params.emplace_back(time);
        params.emplace_back(userId);
        // COALESCE keeps the old value where the parameter is NULL, so a request can replace a
        // column but not reset it to NULL. One without profile fields still moves updated_at and
        // renews the token.
        tx.exec("UPDATE users SET display_name = COALESCE($1, display_name),"
                " avatar_index = COALESCE($2, avatar_index), playlists_json = COALESCE($3, playlists_json),"
                " favorites_json = COALESCE($4, favorites_json),"
                " vibe_total_seconds = COALESCE($5, vibe_total_seconds),"
                " vibe_play_counts = COALESCE($6, vibe_play_counts), updated_at = $7 WHERE id = $8",
                params);
        // Renewed by use: the token lives on for the full period after each update.
        tx.exec("UPDATE sessions SET expires_at = $1 WHERE token_hash = $2",
                {time + int64_t(_config.tokenLifetimeDays) * kDayMs, tokenHash});
    });
    if (!allowed)
        return error(401, "Sign in again: the token is unknown, expired or not this account's");
    return Reply{200, json{{"status", "success"}}, {}};
}
