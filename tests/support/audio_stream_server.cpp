// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/audio_stream_server.h"

#include <httplib.h>

#include <chrono>

AudioStreamServer::AudioStreamServer() : _server(std::make_unique<httplib::Server>()) {
    _server->Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        Route route;
        {
            std::lock_guard lock(_mutex);
            auto it = _routes.find(QString::fromStdString(req.path));
            if (it == _routes.end()) {
                res.status = 404;
                return;
            }
            ++it->hits;
            it->headers.clear();
            for (const auto& [name, value] : req.headers)
                it->headers.insert(QByteArray::fromStdString(name).toLower(),
                                   QByteArray::fromStdString(value));
            route = *it;
        }
        const std::string type = route.contentType.toStdString();
        switch (route.mode) {
        case Mode::status:
            res.status = route.status;
            res.set_content(route.body.toStdString(), "text/plain");
            return;
        case Mode::stall:
            // Never answers: holds the connection until the server shuts down.
            while (!_stopping)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            res.status = 503;
            return;
        case Mode::sized:
            res.set_content(route.body.toStdString(), type);
            return;
        case Mode::chunked:
        case Mode::cutHalfway: {
            auto body = std::make_shared<std::string>(route.body.toStdString());
            const bool cut = route.mode == Mode::cutHalfway;
            res.set_chunked_content_provider(type, [body, cut](size_t offset, httplib::DataSink& sink) {
                const size_t end = cut ? body->size() / 2 : body->size();
                if (offset >= end) {
                    if (cut)
                        return false; // drop the connection without a proper end
                    sink.done();
                    return true;
                }
                const size_t n = std::min<size_t>(4096, end - offset);
                sink.write(body->data() + offset, n);
                return true;
            });
            return;
        }
        }
    });
    _port = _server->bind_to_any_port("127.0.0.1");
    _thread = std::thread([this] { _server->listen_after_bind(); });
    // stop() is a no-op until the accept loop runs, so wait for it before anyone can call it.
    while (!_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

AudioStreamServer::~AudioStreamServer() {
    _stopping = true;
    _server->stop();
    if (_thread.joinable())
        _thread.join();
}

void AudioStreamServer::route(const QString& path, Mode mode, QByteArray body, int status,
                              QByteArray contentType) {
    std::lock_guard lock(_mutex);
    Route r;
    r.mode = mode;
    r.body = std::move(body);
    r.status = status;
    r.contentType = std::move(contentType);
    _routes.insert(path, r);
}

QString AudioStreamServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(_port).arg(path);
}

int AudioStreamServer::hits(const QString& path) const {
    std::lock_guard lock(_mutex);
    return _routes.value(path).hits;
}

QByteArray AudioStreamServer::lastHeader(const QString& path, const QByteArray& name) const {
    std::lock_guard lock(_mutex);
    return _routes.value(path).headers.value(name.toLower());
}
