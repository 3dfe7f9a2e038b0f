// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/real_account_server.h"

#include "support/loopback_server.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <sqlite3.h>

#include <stdexcept>

namespace {

// account() reads these by position, so the order has to match its SELECT after "id"; putProfile()
// writes no column outside this list.
const char* const kProfileColumns[] = {"display_name",   "avatar_index",       "playlists_json",
                                       "favorites_json", "vibe_total_seconds", "vibe_play_counts"};

/// A read or write connection to the server's database file, closed on scope exit.
class Db {
public:
    // Neither mode asks SQLite to create the file, so opening a database that does not exist yet
    // throws instead of leaving an empty one behind.
    Db(const QString& path, bool write) {
        const int flags = write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
        if (sqlite3_open_v2(path.toUtf8().constData(), &_db, flags, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the account server's database");
        // The server process has the same file open; a lock it holds is waited for up to 10
        // seconds rather than failing the statement at once.
        sqlite3_busy_timeout(_db, 10000);
    }
    ~Db() { sqlite3_close(_db); }
    sqlite3* get() { return _db; }

private:
    sqlite3* _db = nullptr;
};

std::string key(const QString& email) {
    return email.trimmed().toLower().toStdString();
}

} // namespace

// Starts the server process, learns its port from its log, and only then installs the forwarding
// handler and starts the proxy, so no request can arrive before _serverPort is known. Every
// failure on the way throws.
RealAccountServer::RealAccountServer() : _proxy(std::make_unique<LoopbackServer>()) {
#ifndef TEMBRO_ACCOUNT_SERVER_EXE
    throw std::runtime_error("built without tembro-account-server (TEMBRO_BUILD_ACCOUNT_SERVER=OFF)");
#else
    const QString config = _dir.filePath(QStringLiteral("server.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the account server's config");
    // The file holds nothing but a comment; the settings that matter travel on the command line
    // below.
    file.write("# made by the test: a free port on loopback, the database in the test's folder\n");
    file.close();
    // The child inherits the environment without the variables carrying the server's prefix, so
    // settings on the developer's machine cannot change the test.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : env.keys())
        if (name.startsWith(QLatin1String("TEMBRO_ACCOUNT_SERVER_")))
            env.remove(name);
    _process.setProcessEnvironment(env);
    // serverLog() reads this file, and the wait below finds the port in it, so standard error has
    // to be captured.
    _process.setStandardErrorFile(_dir.filePath(QStringLiteral("server.log")));
    _process.setStandardOutputFile(QProcess::nullDevice());
    // Port 0 lets the system pick a free port, so tests running side by side do not collide; the
    // number is known only once the server logs it.
    _process.start(QStringLiteral(TEMBRO_ACCOUNT_SERVER_EXE),
                   {QStringLiteral("--config"), config, QStringLiteral("--port"), QStringLiteral("0"),
                    QStringLiteral("--database"), databasePath(), QStringLiteral("--hash-concurrency"),
                    QStringLiteral("2")});
    if (!_process.waitForStarted(10000))
        throw std::runtime_error("tembro-account-server did not start");
    // The line naming the port says the server listens; a server that ends first has failed.
    static const QRegularExpression listening(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)"));
    QDeadlineTimer deadline(30000);
    while (_serverPort == 0) {
        const QRegularExpressionMatch m = listening.match(QString::fromUtf8(serverLog()));
        if (m.hasMatch()) {
            _serverPort = m.captured(1).toInt();
            break;
        }
        if (_process.state() == QProcess::NotRunning || deadline.hasExpired())
            throw std::runtime_error("tembro-account-server did not come up: " + serverLog().toStdString());
        _process.waitForFinished(5); // returns at once when the process ends, else after 5 ms
    }
#endif

    // Runs on a thread of the proxy for each post: record the request, misbehave if asked,
    // otherwise forward it, alter sign-in and sign-up answers where wanted, and note the status.
    // State shared with the test thread is read and written under _mutex or _stallMutex, or is
    // atomic.
    _proxy->http().Post(R"(/player_api/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        Request record{QString::fromStdString(req.path), OrderedJson(),
                       QString::fromStdString(req.get_header_value("Content-Type")),
                       QString::fromStdString(req.get_header_value("Authorization")), 0};
        // A body that is not JSON is still recorded, with an empty document in its place; the raw
        // text is what gets forwarded.
        try {
            record.body = OrderedJson::parse(req.body);
        } catch (...) {
        }
        // The position is kept so the status can be filled in once the server has answered.
        qsizetype index = 0;
        {
            std::lock_guard lock(_mutex);
            _requests.append(record);
            index = _requests.size() - 1;
        }
        // Read once, so a setBehaviour() call in the middle of a request cannot mix two behaviours
        // in one answer.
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
            // releaseStalled() wakes this wait too, but the condition looks only at _stopping, so
            // the request goes back to hanging.
            _stallWake.wait(lock, [this] { return _stopping; });
            return;
        }
        if (!auth && behaviour == Behaviour::stallSync) {
            std::unique_lock lock(_stallMutex);
            // Comparing with the count at arrival makes each release free only the posts already
            // waiting: one that arrives at count 2 goes on at 3, and a later one waits for 4. A
            // plain flag would need resetting.
            const int releases = _releases;
            _stallWake.wait(lock, [this, releases] { return _stopping || _releases != releases; });
            if (_stopping)
                return;
        }
        httplib::Client server("127.0.0.1", _serverPort);
        server.set_read_timeout(30);
        httplib::Headers headers;
        if (req.has_header("Authorization"))
            headers.emplace("Authorization", req.get_header_value("Authorization"));
        const httplib::Result answer =
            server.Post(req.path.c_str(), headers, req.body, req.get_header_value("Content-Type").c_str());
        // The recorded answerStatus stays 0 here, since the server gave no answer.
        if (!answer) {
            res.status = 502;
            return;
        }
        std::string body = answer->body;
        if (auth) {
            // Parsing without exceptions: an answer that is not a JSON object is passed on
            // unchanged.
            OrderedJson decoded = OrderedJson::parse(body, nullptr, false);
            if (decoded.is_object()) {
                if (behaviour == Behaviour::noToken)
                    decoded.erase("token");
                // For an account numbered 42, userIdText sends "42" and userIdWords sends
                // "user-42".
                if (decoded.contains("user_id") && behaviour == Behaviour::userIdText)
                    decoded["user_id"] = std::to_string(decoded["user_id"].get<int64_t>());
                if (decoded.contains("user_id") && behaviour == Behaviour::userIdWords)
                    decoded["user_id"] = "user-" + std::to_string(decoded["user_id"].get<int64_t>());
                std::lock_guard lock(_mutex);
                // A missing "status" counts as failure as well. The optional tells a blank
                // message, which does replace the server's, from none having been set.
                if (_failureMessage && decoded.value("status", "") != "success")
                    decoded["message"] = *_failureMessage;
                body = decoded.dump();
            }
        }
        {
            std::lock_guard lock(_mutex);
            // The test may have called clearRequests() while the server was answering; a position
            // beyond the end is dropped.
            if (index < _requests.size())
                _requests[index].answerStatus = answer->status;
        }
        res.status = answer->status;
        res.set_content(body, answer->get_header_value("Content-Type").c_str());
    });
    _proxy->start();
    _baseUrl = _proxy->baseUrl();
}

// Hanging handlers are woken first, then the proxy stops, and the server it forwards to goes last.
RealAccountServer::~RealAccountServer() {
    {
        // Set under the mutex, so a handler between checking its condition and falling asleep
        // cannot miss the wake-up.
        std::lock_guard lock(_stallMutex);
        _stopping = true;
    }
    _stallWake.notify_all();
    _proxy->stop();
    if (_process.state() != QProcess::NotRunning) {
        // Asks politely and gives the server 10 seconds before killing it; the last wait collects
        // the killed process and returns at once if it has already ended.
        _process.terminate();
        if (!_process.waitForFinished(10000))
            _process.kill();
        _process.waitForFinished(2000);
    }
}

QString RealAccountServer::databasePath() const {
    return _dir.filePath(QStringLiteral("accounts.db"));
}

QByteArray RealAccountServer::serverLog() const {
    QFile log(_dir.filePath(QStringLiteral("server.log")));
    // A log that cannot be opened reads as empty, which the constructor's wait treats as "not
    // listening yet".
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

void RealAccountServer::releaseStalled() {
    {
        std::lock_guard lock(_stallMutex);
        ++_releases;
    }
    _stallWake.notify_all();
}

void RealAccountServer::setFailureMessage(const QString& message) {
    std::lock_guard lock(_mutex);
    _failureMessage = message.toStdString();
}

QList<RealAccountServer::Request> RealAccountServer::requests() const {
    std::lock_guard lock(_mutex);
    return _requests;
}

QList<RealAccountServer::Request> RealAccountServer::requestsTo(const QString& path) const {
    QList<Request> out;
    // Filters a copy taken by requests(), so the lock is not held during the loop.
    for (const Request& r : requests())
        if (r.path == path)
            out.append(r);
    return out;
}

void RealAccountServer::clearRequests() {
    std::lock_guard lock(_mutex);
    _requests.clear();
}

std::optional<OrderedJson> RealAccountServer::account(const QString& email) const {
    Db db(databasePath(), false);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db.get(),
                       "SELECT id, display_name, avatar_index, playlists_json, favorites_json,"
                       " vibe_total_seconds, vibe_play_counts FROM users WHERE email_key = ?",
                       -1, &stmt, nullptr);
    const std::string k = key(email);
    sqlite3_bind_text(stmt, 1, k.c_str(), -1, SQLITE_TRANSIENT);
    std::optional<OrderedJson> out;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        out = OrderedJson{{"user_id", sqlite3_column_int64(stmt, 0)}};
        for (int i = 0; i < 6; ++i) {
            // Column 0 is the id, so "display_name" (index 0) is column 1.
            const int column = i + 1;
            const int type = sqlite3_column_type(stmt, column);
            // A field never stored is left out, so a test can tell it from a stored 0 or empty
            // text.
            if (type == SQLITE_NULL)
                continue;
            // The stored type decides the JSON type; playlists and the like come back as the text
            // in the column, not parsed.
            if (type == SQLITE_INTEGER)
                (*out)[kProfileColumns[i]] = sqlite3_column_int64(stmt, column);
            else if (type == SQLITE_FLOAT)
                (*out)[kProfileColumns[i]] = sqlite3_column_double(stmt, column);
            else
                (*out)[kProfileColumns[i]] = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        }
    }
    // Statements are finalized before db leaves scope, because sqlite3_close() refuses to close a
    // connection that still has one.
    sqlite3_finalize(stmt);
    return out;
}

void RealAccountServer::createAccount(const QString& email, const QString& password) {
    // Talks to the server directly, so the sign-up does not show up in requests() and no Behaviour
    // affects it.
    httplib::Client server("127.0.0.1", _serverPort);
    const OrderedJson body = {{"email", email.toStdString()}, {"password", password.toStdString()}};
    const httplib::Result answer = server.Post("/player_api/signup.php", body.dump(), "application/json");
    // Status 200 alone is not taken as proof; the body has to contain "success" in quotes too.
    if (!answer || answer->status != 200 || answer->body.find("\"success\"") == std::string::npos)
        throw std::runtime_error("the account server refused the sign-up");
}

// Writes only the listed columns present in the given fields, each in an UPDATE of its own, so
// those before a failure stay stored. The account must exist: an UPDATE that matches no row also
// ends in SQLITE_DONE.
void RealAccountServer::putProfile(const QString& email, const OrderedJson& fields) {
    Db db(databasePath(), true);
    for (const char* column : kProfileColumns) {
        if (!fields.contains(column))
            continue;
        // The column name comes from the fixed list above; the values travel as parameters.
        const std::string sql = std::string("UPDATE users SET ") + column + " = ? WHERE email_key = ?";
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &stmt, nullptr);
        const OrderedJson& value = fields[column];
        if (value.is_number_integer())
            sqlite3_bind_int64(stmt, 1, value.get<int64_t>());
        else if (value.is_number_float())
            sqlite3_bind_double(stmt, 1, value.get<double>());
        else {
            // Strings are stored bare and anything else as its JSON text: "Ann" is stored without
            // quotes, while an array becomes text such as [1,2].
            const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
            sqlite3_bind_text(stmt, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        }
        const std::string k = key(email);
        sqlite3_bind_text(stmt, 2, k.c_str(), -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            throw std::runtime_error("cannot store the profile in the account server's database");
    }
}

// Returns an empty array when the email has no account.
QByteArray RealAccountServer::storedPasswordRecord(const QString& email) const {
    Db db(databasePath(), false);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db.get(), "SELECT password_hash FROM users WHERE email_key = ?", -1, &stmt, nullptr);
    const std::string k = key(email);
    sqlite3_bind_text(stmt, 1, k.c_str(), -1, SQLITE_TRANSIENT);
    QByteArray out;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return out;
}
