// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/podcast_directory_server.h"

#include "support/loopback_server.h"
#include "support/test_util.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <string>
#include <thread>

namespace {

// Serves a podcast directory, feeds, covers and audio from one catch-all GET handler. Each request
// is first recorded under the mutex, together with a copy of the settings that apply to it; after
// that the handler works without the lock. It may then wait while its search is held, after which
// an answer set by the test wins over the built-in paths, and unknown paths end in 404. Setters
// called from the test thread therefore affect later requests, while release() and the destructor
// end a wait already in progress.
QByteArray fixture(const QString& name) {
    return test_util::readFile(test_util::fixture(name));
}

/// A cover: a gradient square with a ring, its hue taken from the address so shows differ.
QByteArray coverPng(const std::string& path) {
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(path), QCryptographicHash::Md5);
    // The cast keeps the byte in 0 to 255 where char is signed, so the hue stays in 0 to 358: a
    // byte of 128 gives 128 * 360 / 256 = 180.
    const QColor hue = QColor::fromHsv(uchar(hash[0]) * 360 / 256, 170, 220);
    QImage image(120, 120, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 120, 120);
    g.setColorAt(0, hue);
    g.setColorAt(1, hue.darker(220));
    p.fillRect(image.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 190), 7));
    p.drawEllipse(QRectF(30, 30, 60, 60));
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

PodcastDirectoryServer::PodcastDirectoryServer() : _server(std::make_unique<LoopbackServer>()) {
    auto& http = _server->http();
    http.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        const QString path = QString::fromStdString(req.path);
        Answer special;
        bool hasSpecial = false;
        bool held = false;
        QByteArray audio;
        bool ranges = true;
        {
            // The request is recorded before any hold, so a test can see through targets() that a
            // search has arrived while its answer is still pending.
            std::lock_guard lock(_mutex);
            _targets << QString::fromStdString(req.target);
            // Dropping the previous request's headers makes one that is absent this time read as
            // empty. Names are stored in lower case to match the lookup in lastHeader().
            _lastHeaders.clear();
            for (const auto& [name, value] : req.headers)
                _lastHeaders.insert(QByteArray::fromStdString(name).toLower(),
                                    QByteArray::fromStdString(value));
            const QString target = QString::fromStdString(req.target);
            hasSpecial = _answers.contains(target) || _answers.contains(path);
            // An answer for the exact target beats one for the bare path: with both
            // "/search?term=a" and "/search" set, a search for "a" gets the first and other terms
            // get the second.
            special = _answers.contains(target) ? _answers.value(target) : _answers.value(path);
            held = _held && path == QLatin1String("/search") &&
                   QString::fromStdString(req.get_param_value("term")) == _heldTerm;
            audio = _audio;
            ranges = _ranges;
        }
        // Waits outside the mutex so that other requests, the accessors and the setters carry on
        // meanwhile. The answer was picked before the wait, so calling answer() now does not
        // change this request.
        while (held && _held && !*_stopping)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (hasSpecial) {
            res.status = special.status;
            res.set_content(special.body.toStdString(), special.contentType.toStdString());
            return;
        }
        const QByteArray local = _baseUrl.toUtf8();
        // Takes the body by value and edits that copy. Both audio hosts map to the same "/media/"
        // prefix, and both image hosts to "/img/".
        auto localise = [&](QByteArray body) {
            body.replace("https://feeds.example.org/", local + "/feeds/");
            body.replace("https://img.example.com/", local + "/img/");
            body.replace("https://img.example.org/", local + "/img/");
            body.replace("https://media.example.org/", local + "/media/");
            body.replace("https://cdn.example.net/", local + "/media/");
            return body;
        };
        if (path == QLatin1String("/search")) {
            res.set_content(localise(fixture(QStringLiteral("itunes/search_music.json"))).toStdString(),
                            "text/javascript; charset=utf-8");
        } else if (path == QLatin1String("/lookup")) {
            res.set_content(localise(fixture(QStringLiteral("itunes/lookup_episodes.json"))).toStdString(),
                            "text/javascript; charset=utf-8");
        } else if (path == QLatin1String("/feeds/vinyl-after-dark/rss")) {
            res.set_content(localise(fixture(QStringLiteral("rss/feed_basic.xml"))).toStdString(),
                            "application/rss+xml; charset=utf-8");
        } else if (path.startsWith(QLatin1String("/img/"))) {
            const QByteArray png = coverPng(req.path);
            res.set_content(png.toStdString(), "image/png");
        } else if (path.startsWith(QLatin1String("/media/")) && !audio.isEmpty()) {
            if (ranges) {
                res.set_content(audio.toStdString(), "audio/mpeg");
            } else {
                // The provider runs after this handler has returned, so the lambda shares
                // ownership of the body instead of referring to the local audio.
                auto body = std::make_shared<std::string>(audio.toStdString());
                res.set_chunked_content_provider(
                    "audio/mpeg", [body](size_t offset, httplib::DataSink& sink) {
                        if (offset >= body->size()) {
                            sink.done();
                            return true;
                        }
                        // Sends at most 16384 bytes per call: a body of 40000 goes out as 16384,
                        // 16384 and 7232, and the next call finds the offset at the end and
                        // finishes.
                        const size_t n = std::min<size_t>(16384, body->size() - offset);
                        return sink.write(body->data() + offset, n);
                    });
            }
        } else {
            res.status = 404;
            res.set_content("Not Found", "text/plain");
        }
    });
    _server->start();
    // The port is known only after start(), so the handler reads this member on each request
    // instead of capturing its value.
    _baseUrl = _server->baseUrl();
}

PodcastDirectoryServer::~PodcastDirectoryServer() {
    *_stopping = true;
    // Both flags change before stop(), which joins the server thread; a handler still waiting on a
    // held search would otherwise keep that join from finishing.
    _held = false;
    _server->stop();
}

QStringList PodcastDirectoryServer::targets() const {
    std::lock_guard lock(_mutex);
    return _targets;
}

int PodcastDirectoryServer::hits(const QString& pathPrefix) const {
    std::lock_guard lock(_mutex);
    int n = 0;
    // Targets include the query, so the prefix "/search" also counts "/search?term=jazz".
    for (const QString& t : _targets)
        n += t.startsWith(pathPrefix) ? 1 : 0;
    return n;
}

QByteArray PodcastDirectoryServer::lastHeader(const QByteArray& name) const {
    std::lock_guard lock(_mutex);
    return _lastHeaders.value(name.toLower());
}

void PodcastDirectoryServer::answer(const QString& path, QByteArray body, int status,
                                    QByteArray contentType) {
    std::lock_guard lock(_mutex);
    _answers.insert(path, Answer{status, std::move(body), std::move(contentType)});
}

void PodcastDirectoryServer::setAudio(QByteArray body, bool ranges) {
    std::lock_guard lock(_mutex);
    _audio = std::move(body);
    _ranges = ranges;
}

void PodcastDirectoryServer::holdSearch(const QString& term) {
    std::lock_guard lock(_mutex);
    _heldTerm = term;
    _held = true;
}

void PodcastDirectoryServer::release() {
    _held = false;
}
