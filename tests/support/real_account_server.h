// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/json.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class LoopbackServer;

/// tembro-account-server itself, started for one test on a free loopback port over an SQLite file in a
/// temporary folder, behind a small recording proxy. The proxy keeps every request the player sends and
/// can misbehave on demand (the failures a real server or network shows); the answers otherwise are the
/// server's own.
class RealAccountServer {
public:
    enum class Behaviour {
        normal,
        status500,   ///< every request answers 500
        notJson,     ///< sign-in and sign-up answer 200 with an HTML page
        userIdText,  ///< "user_id" is sent as the text of the number
        userIdWords, ///< "user_id" is a text that is not a number
        noToken,     ///< sign-in and sign-up answers lose their "token" (a server without tokens)
        stall,       ///< sign-in and sign-up never answer (until the server stops)
        stallSync,   ///< profile and statistics posts hang until releaseStalled() or the server stops
    };

    struct Request {
        QString path;
        OrderedJson body;
        QString contentType;
        /// The Authorization header as sent; empty when there was none.
        QString authorization;
        /// The server's answer status (0 when the proxy answered itself or the request hangs).
        int answerStatus = 0;
    };

    RealAccountServer();
    ~RealAccountServer();

    /// The proxy's address, which the player is given.
    QString baseUrl() const { return _baseUrl; }
    /// Applies to requests that arrive from now on; hanging ones stay as they are.
    void setBehaviour(Behaviour behaviour) { _behaviour = behaviour; }
    /// The hanging profile and statistics posts go on to the server.
    void releaseStalled();
    /// A failed sign-in answers this message instead of the server's (may be blank).
    void setFailureMessage(const QString& message);

    QList<Request> requests() const;
    /// The requests to @p path ("/player_api/update_profile.php").
    QList<Request> requestsTo(const QString& path) const;
    void clearRequests();

    /// The stored profile of @p email as the server keeps it ("user_id" and the fields it has); none
    /// without an account. Read from the server's database file.
    std::optional<OrderedJson> account(const QString& email) const;
    /// An account with no profile fields yet (made on another device), through the server's sign-up.
    void createAccount(const QString& email, const QString& password);
    /// Stores profile fields for @p email in the server's database (an account used on another device).
    void putProfile(const QString& email, const OrderedJson& fields);
    /// The stored password record of @p email, to show it is no plain text.
    QByteArray storedPasswordRecord(const QString& email) const;
    /// What the server wrote to its log so far.
    QByteArray serverLog() const;

private:
    QString databasePath() const;

    QTemporaryDir _dir;
    QProcess _process;
    int _serverPort = 0;
    std::unique_ptr<LoopbackServer> _proxy;
    QString _baseUrl;
    mutable std::mutex _mutex;
    QList<Request> _requests;
    std::optional<std::string> _failureMessage;
    std::atomic<Behaviour> _behaviour{Behaviour::normal};
    std::mutex _stallMutex;
    std::condition_variable _stallWake;
    bool _stopping = false;
    int _releases = 0;
};
