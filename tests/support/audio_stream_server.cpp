// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/audio_stream_server.h"

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

// Serves test audio on a loopback port, with a mode per route that decides whether the body
// arrives whole, in chunks, endlessly, cut short or not at all. A GET updates its route under
// _mutex and then works on a copy, so long streams run without the lock; the title and the
// open-stream count sit behind pointers that the copies share. The server listens on its own
// thread, and the waiting loops watch _stopping so that shutdown can end them.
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
            // Only the headers of the latest request are kept, under lower-case names that
            // lastHeader can look up in any case.
            it->headers.clear();
            for (const auto& [name, value] : req.headers)
                it->headers.insert(QByteArray::fromStdString(name).toLower(),
                                   QByteArray::fromStdString(value));
            // Copied after the count went up, so the first request sees hits = 1; the stallHalfway
            // test below relies on that.
            route = *it;
        }
        const std::string type = route.contentType.toStdString();
        // After its first request has had half the body, the route hangs like a dead host.
        const Mode mode = route.mode == Mode::stallHalfway && route.hits > 1 ? Mode::stall : route.mode;
        switch (mode) {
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
        case Mode::cutSized: {
            // Declares the whole length, sends half of it, then drops the connection.
            auto body = std::make_shared<std::string>(route.body.toStdString());
            // httplib calls the provider after this handler has returned, so the lambda shares
            // ownership of the body.
            res.set_content_provider(body->size(), type,
                                     [body](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset >= body->size() / 2)
                                             return false;
                                         // With a body of 10000 bytes this sends 4096, then 904,
                                         // and the call at offset 5000 returns false, which ends
                                         // the connection early.
                                         const size_t n = std::min<size_t>(4096, body->size() / 2 - offset);
                                         return sink.write(body->data() + offset, n);
                                     });
            return;
        }
        case Mode::endless:
        case Mode::icy: {
            // Title blocks are mixed in only if the client asked for them; a player that didn't
            // would decode them as audio.
            const bool metadata = route.mode == Mode::icy && req.get_header_value("Icy-MetaData") == "1";
            if (metadata)
                res.set_header("icy-metaint", std::to_string(kIcyMetaInterval));
            if (route.mode == Mode::icy)
                res.set_header("icy-name", "Loopback Radio");
            auto body = std::make_shared<std::string>(route.body.toStdString());
            auto title = route.icyTitle;
            auto open = route.open;
            // Counted once per stream and taken back by the release callback below, which httplib
            // runs however the stream ends.
            ++*open;
            // Stream state: where we are in the body, and audio bytes since the last metadata block.
            auto state = std::make_shared<std::pair<size_t, int>>(0, 0);
            // Audio bytes sent, and when the stream began: a few seconds go at once so the player can
            // start, the rest a little faster than it plays. Sending everything as fast as the socket
            // takes it would queue minutes of audio, and a new title would take as long to be heard.
            auto sent = std::make_shared<size_t>(0);
            // Bytes per second of playback: 80000 bytes lasting 5000 ms give 16000. Without a
            // known duration 16000 is assumed.
            const size_t rate =
                route.bodyMs > 0 ? size_t(route.body.size()) * 1000 / size_t(route.bodyMs) : 16000;
            const auto started = std::chrono::steady_clock::now();
            res.set_chunked_content_provider(
                type,
                [this, body, title, state, sent, metadata, rate, started](size_t, httplib::DataSink& sink) {
                    // An empty body must end here, since the wrap-around below divides by its
                    // size.
                    if (_stopping || body->empty())
                        return false;
                    // Three seconds of audio go out without any waiting.
                    const size_t burst = 3 * rate;
                    if (*sent > burst) {
                        // Past the burst, data is due at 1.1 times the playing rate. At 16000
                        // bytes per second the burst is 48000; with 65600 sent, the 17600 beyond
                        // it are due 1 second after the start.
                        const auto due =
                            started + std::chrono::microseconds((*sent - burst) * 1000000 / (rate * 11 / 10));
                        // Sleeps in short steps so that shutdown is noticed quickly.
                        while (std::chrono::steady_clock::now() < due && !_stopping)
                            std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    }
                    std::string out;
                    // Bytes left before the next title block. A piece never crosses that point, so
                    // the counter meets the interval exactly and room stays above 0.
                    int room = metadata ? kIcyMetaInterval - state->second : 4096;
                    const size_t n =
                        std::min<size_t>(size_t(std::min(room, 4096)), body->size() - state->first);
                    out.append(*body, state->first, n);
                    // At the end of the body the position returns to 0 and the audio repeats.
                    state->first = (state->first + n) % body->size();
                    if (metadata) {
                        state->second += int(n);
                        if (state->second == kIcyMetaInterval) {
                            state->second = 0;
                            std::string text;
                            {
                                // setIcyTitle may change the text from another thread while this
                                // stream runs.
                                std::lock_guard lock(_mutex);
                                text = "StreamTitle='" + *title + "';";
                            }
                            // The block is padded to a multiple of 16, and its first byte gives
                            // the length in units of 16. "StreamTitle='Song';" has 19 characters,
                            // so it takes 2 blocks: 32 bytes with 13 zeros at the end.
                            const size_t blocks = (text.size() + 15) / 16;
                            text.resize(blocks * 16, '\0');
                            out.push_back(char(blocks));
                            out += text;
                        }
                    }
                    *sent += n;
                    // The title block goes out with the audio before it, but sent counts audio
                    // alone, so titles don't disturb the pacing.
                    return sink.write(out.data(), out.size());
                },
                [open](bool) { --*open; });
            return;
        }
        case Mode::chunked:
        case Mode::cutHalfway:
        case Mode::stallHalfway: {
            auto body = std::make_shared<std::string>(route.body.toStdString());
            const bool cut = route.mode == Mode::cutHalfway;
            const bool stall = route.mode == Mode::stallHalfway;
            res.set_chunked_content_provider(
                type, [this, body, cut, stall](size_t offset, httplib::DataSink& sink) {
                    // Both broken modes stop at half the body: 5000 of 10000 bytes.
                    const size_t end = cut || stall ? body->size() / 2 : body->size();
                    if (offset >= end) {
                        if (stall) {
                            // Nothing more, and no end either: the connection stays open until shutdown.
                            while (!_stopping)
                                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                            return false;
                        }
                        if (cut)
                            return false; // drop the connection without a proper end
                        // Sends the closing chunk, which tells the client that the body is
                        // complete.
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
    // Binding before the thread starts means the port is known to url() once the constructor
    // returns.
    _port = _server->bind_to_any_port("127.0.0.1");
    _thread = std::thread([this] { _server->listen_after_bind(); });
    // stop() is a no-op until the accept loop runs, so wait for it before anyone can call it.
    while (!_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

AudioStreamServer::~AudioStreamServer() {
    // Must come before stop() and join(): a handler in a waiting loop leaves it only on this flag,
    // and the listening thread can't finish while handlers run.
    _stopping = true;
    _server->stop();
    if (_thread.joinable())
        _thread.join();
}

// Replaces an existing route together with its count and headers. Streams already running go on
// with the copy they took.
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
    // The path follows the port directly, so it must start with "/".
    return QStringLiteral("http://127.0.0.1:%1%2").arg(_port).arg(path);
}

int AudioStreamServer::hits(const QString& path) const {
    std::lock_guard lock(_mutex);
    // value() gives a default Route for an unknown path and adds nothing to the table.
    return _routes.value(path).hits;
}

// Call it after route(), as an unknown path is ignored. A running stream keeps the rate it worked
// out at its start.
void AudioStreamServer::setBodyDuration(const QString& path, int milliseconds) {
    std::lock_guard lock(_mutex);
    auto it = _routes.find(path);
    if (it != _routes.end())
        it->bodyMs = milliseconds;
}

// Writes through the shared pointer, so running streams carry the new title in their next block.
// An unknown path is ignored.
void AudioStreamServer::setIcyTitle(const QString& path, const QString& title) {
    std::lock_guard lock(_mutex);
    auto it = _routes.find(path);
    if (it != _routes.end())
        *it->icyTitle = title.toStdString();
}

// Falls again as streams end, unlike hits().
int AudioStreamServer::openStreams(const QString& path) const {
    std::lock_guard lock(_mutex);
    return _routes.value(path).open->load();
}

QByteArray AudioStreamServer::lastHeader(const QString& path, const QByteArray& name) const {
    std::lock_guard lock(_mutex);
    return _routes.value(path).headers.value(name.toLower());
}
