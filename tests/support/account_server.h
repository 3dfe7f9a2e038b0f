// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/json.h"

#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

class LoopbackServer;
struct sqlite3;

/// A loopback account server for the tests: the sign-in, sign-up, profile and statistics endpoints
/// over an in-memory SQLite database. Passwords are kept only as salted PBKDF2-HMAC-SHA256 hashes.
/// It records every request body it receives and can misbehave on demand.
class AccountServer {
public:
    enum class Behaviour {
        normal,
        status500,   ///< every request answers 500
        notJson,     ///< sign-in and sign-up answer 200 with an HTML page
        userIdText,  ///< "user_id" is sent as the text of the number
        userIdWords, ///< "user_id" is a text that is not a number
        stall,       ///< sign-in and sign-up never answer (until the server stops)
        stallSync,   ///< profile and statistics posts hang until releaseStalled() or the server stops
    };

    struct Request {
        QString path;
        OrderedJson body;
        QString contentType;
    };

    explicit AccountServer(int pbkdf2Iterations = 20000);
    ~AccountServer();

    QString baseUrl() const { return _baseUrl; }
    /// Applies to requests that arrive from now on; hanging ones stay as they are.
    void setBehaviour(Behaviour behaviour) { _behaviour = behaviour; }
    /// The hanging profile and statistics posts are answered (as a normal server would).
    void releaseStalled();
    /// A failed sign-in answers this message (may be blank).
    void setFailureMessage(const QString& message);

    QList<Request> requests() const;
    /// The requests to @p path ("/player_api/update_profile.php").
    QList<Request> requestsTo(const QString& path) const;
    void clearRequests();

    /// The stored profile of @p email as the server keeps it; none without an account.
    std::optional<OrderedJson> account(const QString& email) const;
    /// An account with no profile fields yet (made on another device).
    void createAccount(const QString& email, const QString& password);
    /// Stores profile fields for @p email directly (an account made on another device).
    void putProfile(const QString& email, const OrderedJson& fields);
    /// The raw password column of @p email, to show it is no plain text.
    QByteArray storedPasswordRecord(const QString& email) const;

private:
    OrderedJson _handle(const std::string& path, const OrderedJson& body, int& status);
    OrderedJson _signup(const OrderedJson& body);
    OrderedJson _login(const OrderedJson& body);
    void _update(const OrderedJson& body);
    int64_t _userId(const std::string& email) const;

    int _iterations;
    std::unique_ptr<LoopbackServer> _server;
    QString _baseUrl;
    sqlite3* _db = nullptr;
    mutable std::mutex _mutex;
    QList<Request> _requests;
    std::string _failureMessage = "Wrong e-mail or password";
    std::atomic<Behaviour> _behaviour{Behaviour::normal};
    std::mutex _stallMutex;
    std::condition_variable _stallWake;
    bool _stopping = false;
    int _releases = 0;
};
