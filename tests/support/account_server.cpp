// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/account_server.h"

#include "support/loopback_server.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace {

// Answers sign-up, sign-in, profile and statistics posts on a loopback HTTP server, backed by one
// in-memory SQLite table. Each post is parsed and recorded first, then the chosen behaviour may
// fail it or make it hang, and what passes goes to _handle, which picks the helper by path. _mutex
// guards the request list, the database and the failure message; _signup, _login, _update and
// _userId expect their caller to hold it. Hanging posts wait on a separate mutex, so a test can
// still inspect the server meanwhile.
const char* const kProfileColumns[] = {"display_name",   "avatar_index",       "playlists_json",
                                       "favorites_json", "vibe_total_seconds", "vibe_play_counts"};

// Decides how a stored column is read back: these two as 64-bit integers, the others as text.
bool isIntegerColumn(const std::string& column) {
    return column == "avatar_index" || column == "vibe_total_seconds";
}

std::string toHex(const unsigned char* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        // The high half of the byte comes first: 0xa7 gives 10, then 7, so "a7".
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

/// "pbkdf2-sha256$iterations$salt$hash", hex encoded.
std::string hashPassword(const std::string& password, int iterations, const std::string& saltHex = {}) {
    // Filled only when the caller passes no salt, which means a new password is being stored.
    unsigned char salt[16];
    std::string saltText = saltHex;
    if (saltText.empty()) {
        if (RAND_bytes(salt, sizeof salt) != 1)
            throw std::runtime_error("no random salt");
        // PBKDF2 is fed this hex text, not the raw bytes behind it, so the salt cut from a stored
        // record can be passed back in unchanged.
        saltText = toHex(salt, sizeof salt);
    }
    unsigned char key[32];
    if (PKCS5_PBKDF2_HMAC(password.data(), int(password.size()),
                          reinterpret_cast<const unsigned char*>(saltText.data()), int(saltText.size()),
                          iterations, EVP_sha256(), sizeof key, key) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + saltText + "$" + toHex(key, sizeof key);
}

// Hashes the password again with the record's own iteration count and salt, then compares the two
// whole records.
bool verifyPassword(const std::string& password, const std::string& record) {
    // A failed search gives npos, and npos + 1 wraps to 0, so the next search starts over and may
    // find an earlier "$". That is why all three positions are checked, not just the last.
    const size_t a = record.find('$'), b = record.find('$', a + 1), c = record.find('$', b + 1);
    if (a == std::string::npos || b == std::string::npos || c == std::string::npos)
        return false;
    // In "pbkdf2-sha256$20000$..." a is 13 and b is 19, so five characters from position 14 are
    // read: "20000".
    const int iterations = std::stoi(record.substr(a + 1, b - a - 1));
    const std::string expected = hashPassword(password, iterations, record.substr(b + 1, c - b - 1));
    // The lengths are compared first because CRYPTO_memcmp reads record.size() bytes from both
    // sides.
    return expected.size() == record.size() &&
           CRYPTO_memcmp(expected.data(), record.data(), record.size()) == 0;
}

/// One prepared statement, finalised on scope exit.
class Statement {
public:
    // A constructor that throws runs no destructor; SQLite leaves _stmt null when preparing fails,
    // so nothing leaks.
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(_stmt); }
    // Parameter numbers start at 1. SQLITE_TRANSIENT makes SQLite copy the text, so a temporary
    // such as the result of hashPassword may be passed.
    void bind(int i, const std::string& text) {
        sqlite3_bind_text(_stmt, i, text.c_str(), -1, SQLITE_TRANSIENT);
    }
    void bind(int i, int64_t value) { sqlite3_bind_int64(_stmt, i, value); }
    void bind(int i, double value) { sqlite3_bind_double(_stmt, i, value); }
    // True while a row is ready to read. Statements without rows, such as INSERT and UPDATE, give
    // false when they finish.
    bool step() { return sqlite3_step(_stmt) == SQLITE_ROW; }
    // Text read from a column through this pointer lives only until the next step or the end of
    // the Statement, so copy it before then.
    sqlite3_stmt* get() { return _stmt; }

private:
    sqlite3_stmt* _stmt = nullptr;
};

} // namespace

// The table and the handler are set up before the server starts, because a request may arrive as
// soon as it listens.
AccountServer::AccountServer(int pbkdf2Iterations)
    : _iterations(pbkdf2Iterations), _server(std::make_unique<LoopbackServer>()) {
    if (sqlite3_open(":memory:", &_db) != SQLITE_OK)
        throw std::runtime_error("no database");
    // AUTOINCREMENT ids start at 1, which leaves 0 free as the "no account" value of _userId.
    sqlite3_exec(_db,
                 "CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, email TEXT UNIQUE NOT NULL,"
                 " password TEXT NOT NULL, display_name TEXT, avatar_index INTEGER, playlists_json TEXT,"
                 " favorites_json TEXT, vibe_total_seconds INTEGER, vibe_play_counts TEXT);",
                 nullptr, nullptr, nullptr);
    _server->http().Post(R"(/player_api/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        OrderedJson body;
        try {
            body = OrderedJson::parse(req.body);
        } catch (...) {
            // An unreadable body is recorded as null, and _handle later answers it with 400.
            body = OrderedJson();
        }
        {
            // The lock ends with this block, before any hanging, so requests() can already show a
            // post that is still waiting.
            std::lock_guard lock(_mutex);
            _requests.append({QString::fromStdString(req.path), body,
                              QString::fromStdString(req.get_header_value("Content-Type"))});
        }
        // Read once, so a post that hangs keeps the behaviour it arrived under.
        const Behaviour behaviour = _behaviour.load();
        const bool auth = req.path == "/player_api/login.php" || req.path == "/player_api/signup.php";
        if (behaviour == Behaviour::status500) {
            res.status = 500;
            res.set_content("Internal Server Error", "text/plain");
            return;
        }
        if (auth && behaviour == Behaviour::notJson) {
            res.set_content("<html><body>Maintenance</body></html>", "text/html");
            return;
        }
        if (auth && behaviour == Behaviour::stall) {
            std::unique_lock lock(_stallMutex);
            _stallWake.wait(lock, [this] { return _stopping; });
            return;
        }
        if (!auth && behaviour == Behaviour::stallSync) {
            std::unique_lock lock(_stallMutex);
            // Waiting for the count to change frees every post hanging at that moment and no later
            // one: a post that arrives at count 0 leaves at 1, while one that arrives at 1 waits
            // for 2.
            const int releases = _releases;
            _stallWake.wait(lock, [this, releases] { return _stopping || _releases != releases; });
            if (_stopping)
                return;
        }
        int status = 200;
        const OrderedJson answer = _handle(req.path, body, status);
        res.status = status;
        res.set_content(answer.dump(), "application/json");
    });
    _server->start();
    _baseUrl = _server->baseUrl();
}

// Wakes the hanging handlers before stopping the server, and closes the database last because
// handlers use it.
AccountServer::~AccountServer() {
    {
        // Setting the flag under the mutex keeps a handler from missing the wake-up between its
        // check and its sleep.
        std::lock_guard lock(_stallMutex);
        _stopping = true;
    }
    _stallWake.notify_all();
    _server->stop();
    sqlite3_close(_db);
}

// The caller presets status to 200, so a refused sign-in or sign-up is still HTTP 200 with "error"
// in the body. The body is checked before the path: a bad body sent to an unknown path gives 400,
// not 404.
OrderedJson AccountServer::_handle(const std::string& path, const OrderedJson& body, int& status) {
    if (!body.is_object() || !body.contains("email") || !body["email"].is_string()) {
        status = 400;
        return {{"status", "error"}, {"message", "Bad request"}};
    }
    std::lock_guard lock(_mutex);
    if (path == "/player_api/signup.php")
        return _signup(body);
    if (path == "/player_api/login.php")
        return _login(body);
    if (path == "/player_api/update_profile.php" || path == "/player_api/update_dna.php") {
        // Both paths store whichever profile columns the body holds, and the answer is the same if
        // no account matches.
        _update(body);
        return {{"status", "success"}};
    }
    status = 404;
    return {{"status", "error"}, {"message", "Not found"}};
}

// Returns 0 when the address has no account.
int64_t AccountServer::_userId(const std::string& email) const {
    Statement q(_db, "SELECT id FROM users WHERE email = ?");
    q.bind(1, email);
    return q.step() ? sqlite3_column_int64(q.get(), 0) : 0;
}

OrderedJson AccountServer::_signup(const OrderedJson& body) {
    // Indexing a const object needs the key to exist; _handle has checked it, and createAccount
    // supplies it.
    const std::string email = body["email"];
    const std::string password = body.value("password", "");
    if (_userId(email) != 0)
        return {{"status", "error"}, {"message", "This e-mail already has an account"}};
    Statement insert(_db, "INSERT INTO users (email, password) VALUES (?, ?)");
    insert.bind(1, email);
    insert.bind(2, hashPassword(password, _iterations));
    insert.step();
    const int64_t id = _userId(email);
    OrderedJson answer = {{"status", "success"}, {"user_id", id}, {"message", ""}};
    // For account 7 the id is sent as "7" here, or as "user-7" in the next case.
    if (_behaviour == Behaviour::userIdText)
        answer["user_id"] = std::to_string(id);
    if (_behaviour == Behaviour::userIdWords)
        answer["user_id"] = "user-" + std::to_string(id);
    return answer;
}

OrderedJson AccountServer::_login(const OrderedJson& body) {
    const std::string email = body["email"];
    const std::string password = body.value("password", "");
    Statement q(_db, "SELECT id, password, display_name, avatar_index, playlists_json, favorites_json,"
                     " vibe_total_seconds, vibe_play_counts FROM users WHERE email = ?");
    q.bind(1, email);
    // An unknown address and a wrong password get the same message. The password column is read
    // only once a row was found.
    if (!q.step() ||
        !verifyPassword(password, reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 1))))
        return {{"status", "error"}, {"message", _failureMessage}};
    const int64_t id = sqlite3_column_int64(q.get(), 0);
    OrderedJson answer = {{"status", "success"}, {"user_id", id}};
    if (_behaviour == Behaviour::userIdText)
        answer["user_id"] = std::to_string(id);
    if (_behaviour == Behaviour::userIdWords)
        answer["user_id"] = "user-" + std::to_string(id);
    // Absent columns stay out of the answer, as the real server leaves them out.
    for (int i = 0; i < 6; ++i) {
        // The SELECT lists the profile columns in the order of kProfileColumns after id and
        // password, so i = 0 is column 2 and i = 5 is column 7. Change both lists together.
        const int column = i + 2;
        if (sqlite3_column_type(q.get(), column) == SQLITE_NULL)
            continue;
        // An INTEGER column keeps 12.5 as a real number but turns 12.0 into 12, so a fraction is
        // sent back as it was stored.
        if (sqlite3_column_type(q.get(), column) == SQLITE_FLOAT)
            answer[kProfileColumns[i]] = sqlite3_column_double(q.get(), column);
        else if (isIntegerColumn(kProfileColumns[i]))
            answer[kProfileColumns[i]] = sqlite3_column_int64(q.get(), column);
        else
            answer[kProfileColumns[i]] = reinterpret_cast<const char*>(sqlite3_column_text(q.get(), column));
    }
    return answer;
}

// Writes only the columns present in the body; the others keep their values.
void AccountServer::_update(const OrderedJson& body) {
    const std::string email = body["email"];
    for (const char* column : kProfileColumns) {
        if (!body.contains(column))
            continue;
        // A column name can't be a bound parameter. It comes from the fixed list above, never from
        // the request.
        const std::string sql = std::string("UPDATE users SET ") + column + " = ? WHERE email = ?";
        Statement update(_db, sql.c_str());
        const OrderedJson& value = body[column];
        // Numbers keep their type and strings are stored as they are. Anything else is stored as
        // its JSON text, so an empty array becomes "[]".
        if (value.is_number_integer())
            update.bind(1, value.get<int64_t>());
        else if (value.is_number_float())
            update.bind(1, value.get<double>());
        else
            update.bind(1, value.is_string() ? value.get<std::string>() : value.dump());
        update.bind(2, email);
        update.step();
    }
}

// Frees the posts hanging now; the behaviour stays, so the next ones hang again.
void AccountServer::releaseStalled() {
    {
        std::lock_guard lock(_stallMutex);
        ++_releases;
    }
    _stallWake.notify_all();
}

void AccountServer::setFailureMessage(const QString& message) {
    std::lock_guard lock(_mutex);
    _failureMessage = message.toStdString();
}

QList<AccountServer::Request> AccountServer::requests() const {
    std::lock_guard lock(_mutex);
    return _requests;
}

QList<AccountServer::Request> AccountServer::requestsTo(const QString& path) const {
    QList<Request> out;
    // requests() takes the lock and returns a copy. Locking here as well would deadlock, as the
    // mutex is not recursive.
    for (const Request& r : requests())
        if (r.path == path)
            out.append(r);
    return out;
}

void AccountServer::clearRequests() {
    std::lock_guard lock(_mutex);
    _requests.clear();
}

std::optional<OrderedJson> AccountServer::account(const QString& email) const {
    std::lock_guard lock(_mutex);
    Statement q(_db, "SELECT id, display_name, avatar_index, playlists_json, favorites_json,"
                     " vibe_total_seconds, vibe_play_counts FROM users WHERE email = ?");
    q.bind(1, email.toStdString());
    if (!q.step())
        return std::nullopt;
    OrderedJson out = {{"user_id", sqlite3_column_int64(q.get(), 0)}};
    for (int i = 0; i < 6; ++i) {
        // No password column in this SELECT, so the offset is 1 rather than the 2 used in _login.
        const int column = i + 1;
        if (sqlite3_column_type(q.get(), column) == SQLITE_NULL)
            continue;
        // A stored 12.5 is cut to 12 here, while _login sends the fraction.
        if (isIntegerColumn(kProfileColumns[i]))
            out[kProfileColumns[i]] = sqlite3_column_int64(q.get(), column);
        else
            out[kProfileColumns[i]] = reinterpret_cast<const char*>(sqlite3_column_text(q.get(), column));
    }
    return out;
}

// Goes straight to _signup, so no request is recorded. An address that already has an account
// keeps its old password.
void AccountServer::createAccount(const QString& email, const QString& password) {
    std::lock_guard lock(_mutex);
    _signup({{"email", email.toStdString()}, {"password", password.toStdString()}});
}

void AccountServer::putProfile(const QString& email, const OrderedJson& fields) {
    OrderedJson body = fields;
    // Replaces any "email" among the fields, so the update goes to the given account.
    body["email"] = email.toStdString();
    std::lock_guard lock(_mutex);
    _update(body);
}

QByteArray AccountServer::storedPasswordRecord(const QString& email) const {
    std::lock_guard lock(_mutex);
    Statement q(_db, "SELECT password FROM users WHERE email = ?");
    q.bind(1, email.toStdString());
    // The bytes are copied into the QByteArray before the statement is finalised; the result is
    // empty without an account.
    return q.step() ? QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 0)))
                    : QByteArray();
}
