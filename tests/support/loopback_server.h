// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <httplib.h>

#include <QString>
#include <QUrl>

#include <memory>
#include <thread>

/// An HTTP server on 127.0.0.1 with a free port, serving on its own thread for one test's life.
class LoopbackServer {
public:
    LoopbackServer() = default;
    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& http() { return _server; }

    /// Starts listening; call after the routes are set.
    void start() {
        // One request per connection: a kept-alive idle connection would hold stop() for seconds.
        _server.set_keep_alive_max_count(1);
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running())
            std::this_thread::yield();
    }
    void stop() {
        _server.stop();
        if (_thread.joinable())
            _thread.join();
    }
    int port() const { return _port; }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }
    QUrl url(const QString& path) const { return QUrl(baseUrl() + path); }

private:
    httplib::Server _server;
    std::thread _thread;
    int _port = 0;
};
