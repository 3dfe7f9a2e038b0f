// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "accounts.h"
#include "config.h"
#include "database.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace httplib {
class Server;
}

/// The HTTP(S) side: the player's four endpoints, the health endpoint, size limits, JSON errors and one
/// log line per request (address, method, path, status, time; never bodies or headers).
class HttpFront {
public:
    /// @p log receives the request lines and errors; nullptr keeps them quiet.
    HttpFront(Accounts& accounts, db::Database& database, const Config& config, std::FILE* logSink);
    ~HttpFront();

    /// Opens the listening socket; throws when it cannot. Gives the port.
    int bind();
    /// Serves until stop(); requests under way are finished first.
    void run();
    void stop();
    bool isRunning() const;
    /// "http://127.0.0.1:8765" or "https://…".
    std::string url() const;

    /// Writes one line to the log.
    void log(const std::string& line);

private:
    Accounts& _accounts;
    db::Database& _db;
    Config _config;
    std::FILE* _log;
    std::mutex _logMutex;
    std::unique_ptr<httplib::Server> _server;
    std::function<void(int)> _widenBacklog;
    int _port = 0;
};
