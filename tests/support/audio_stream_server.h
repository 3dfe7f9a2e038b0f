// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
}

/// A loopback HTTP server for audio sources: serves bodies whole or as an endless-looking radio
/// stream (chunked, no length), fails with a status, stalls without answering, breaks off mid-way
/// (`cutHalfway` chunked, `cutSized` after declaring the whole length), or stops sending mid-way and holds
/// the connection open (`stallHalfway`, chunked like a stream; every later request of the route then stalls
/// without an answer). It records the request headers it saw.
///
/// `endless` repeats the body for as long as the client listens (a radio station: chunked, no length,
/// sent a little faster than it plays); `icy` does the same and, when the client asks for metadata
/// ("Icy-MetaData: 1"), interleaves ICY metadata blocks carrying the route's current title.
class AudioStreamServer {
public:
    enum class Mode { sized, chunked, status, stall, cutHalfway, endless, icy, stallHalfway, cutSized };

    /// Audio bytes between two ICY metadata blocks.
    static constexpr int kIcyMetaInterval = 8192;

    AudioStreamServer();
    ~AudioStreamServer();

    void route(const QString& path, Mode mode, QByteArray body = {}, int status = 200,
               QByteArray contentType = "audio/mpeg");
    QString url(const QString& path) const;
    int hits(const QString& path) const;
    /// The title the next ICY metadata blocks of @p path announce.
    void setIcyTitle(const QString& path, const QString& title);
    /// How long the body of an endless route plays, which sets its pace (16 kB/s when not told).
    void setBodyDuration(const QString& path, int milliseconds);
    /// Connections of @p path still being served.
    int openStreams(const QString& path) const;
    /// The value of header @p name in the last request for @p path.
    QByteArray lastHeader(const QString& path, const QByteArray& name) const;

private:
    struct Route {
        Mode mode = Mode::sized;
        QByteArray body;
        int status = 200;
        QByteArray contentType;
        int hits = 0;
        int bodyMs = 0;
        QHash<QByteArray, QByteArray> headers;
        std::shared_ptr<std::string> icyTitle = std::make_shared<std::string>();
        std::shared_ptr<std::atomic<int>> open = std::make_shared<std::atomic<int>>(0);
    };
    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = 0;
    std::atomic<bool> _stopping{false};
    mutable std::mutex _mutex;
    QHash<QString, Route> _routes;
};
