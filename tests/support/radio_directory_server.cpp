// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/radio_directory_server.h"

#include "models/json.h"
#include "support/loopback_server.h"
#include "support/test_util.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <string>
#include <thread>

namespace {

// Plays one mirror of a radio directory, healthy or misbehaving. The catch-all handler records the
// request, waits if its target is held, then tries the test's own answer, then the configured
// behaviour, and only then the recorded fixtures. State shared with the test thread is copied
// under the mutex, and waiting happens outside it. Station pictures have a separate route, which
// the recording, holds and behaviours do not touch.
QByteArray fixture(const char* name) {
    return test_util::readFile(test_util::fixture(QStringLiteral("radio/") + QLatin1String(name)));
}

/// A station picture: a coloured disc with a ring, in one of a few hues.
QByteArray iconPng(int index) {
    static const char* hues[] = {"#E4572E", "#17BEBB", "#FFC914", "#2E282A", "#76B041", "#7C5CFF"};
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(QColor(hues[index % 6]).darker(160));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(hues[index % 6]));
    p.setPen(QPen(QColor(255, 255, 255, 200), 6));
    p.drawEllipse(QRectF(18, 18, 60, 60));
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

RadioDirectoryServer::RadioDirectoryServer(Behaviour behaviour)
    : _behaviour(behaviour), _server(std::make_unique<LoopbackServer>()) {
    // The pictures are drawn once before the server starts, so the icon handler only has to read
    // the list.
    for (int i = 0; i < 6; ++i)
        _icons << iconPng(i);
    // Registered ahead of the catch-all because the first matching pattern takes the request; in
    // the other order this route would never be reached.
    _server->http().Get(R"(/icon/(\d+)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
        const int index = std::stoi(req.matches[1].str());
        res.set_content(_icons[index % _icons.size()].toStdString(), "image/png");
    });
    _server->http().Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        const QString target = QString::fromStdString(req.target);
        // A status of 0 marks "no answer set", which is why answer() needs a non-zero status to
        // take effect.
        QPair<int, QByteArray> special{0, {}};
        bool held = false;
        {
            std::lock_guard lock(_mutex);
            _targets << target;
            _lastHeaders.clear();
            for (const auto& [name, value] : req.headers)
                _lastHeaders.insert(QByteArray::fromStdString(name).toLower(),
                                    QByteArray::fromStdString(value));
            special = _answers.value(target, special);
            held = _held && target.startsWith(_holdPrefix);
        }
        // The flag is read again on each pass, so release() frees the request within about 5 ms;
        // the stop flag does the same on destruction.
        while (held && _held && !*_stopping)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (special.first != 0) {
            res.status = special.first;
            res.set_content(special.second.toStdString(), "application/json; charset=utf-8");
            return;
        }
        // Reached only without a specific answer, so a test can let one target succeed on a mirror
        // that otherwise fails or stalls.
        switch (_behaviour) {
        case Behaviour::stall:
            // Only the destructor ends this wait; release() has no effect on it. The status set
            // afterwards merely lets the handler finish.
            while (!*_stopping)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            res.status = 503;
            return;
        case Behaviour::status500:
            res.status = 500;
            res.set_content("{\"error\":\"internal\"}", "application/json");
            return;
        case Behaviour::status503:
            res.status = 503;
            res.set_content("Service Unavailable", "text/plain");
            return;
        case Behaviour::html:
            res.set_content("<!DOCTYPE html><html><head><title>Maintenance</title></head>"
                            "<body><h1>Back soon</h1></body></html>",
                            "text/html; charset=utf-8");
            return;
        case Behaviour::huge: {
            // A JSON array that never seems to end: 30 MB of one station repeated.
            std::string body = "[";
            const std::string station =
                R"({"name":"Flood FM","url_resolved":"http://flood.example.com/a.mp3"},)";
            // The loop stops at the first length of 30 MB or more, overshooting by less than one
            // station, so this reservation avoids any regrowth.
            body.reserve(30 * 1024 * 1024 + station.size());
            while (body.size() < 30u * 1024 * 1024)
                body += station;
            // Each station ends in a comma; turning the last one into the bracket closes the array
            // and leaves valid JSON.
            body.back() = ']';
            res.set_content(body, "application/json");
            return;
        }
        case Behaviour::emptyArray:
            res.set_content("[]", "application/json");
            return;
        case Behaviour::refuse:
        case Behaviour::fixtures:
            break;
        }
        // The empty list is the default, so an unknown path or a search for another name still
        // gets a 200. The tag and top lists match on the path alone, whatever the query.
        QByteArray body = fixture("empty.json");
        const std::string& path = req.path;
        if (path == "/json/stations/topclick/40")
            body = fixture("topclick.json");
        else if (path == "/json/stations/bytag/rock")
            body = fixture("bytag_rock.json");
        else if (path == "/json/stations/search" && req.get_param_value("name") == "lofi")
            body = fixture("search_lofi.json");
        std::string streamUrl;
        {
            std::lock_guard lock(_mutex);
            streamUrl = _streamUrl;
        }
        // Without a stream address the recorded answer goes out as it is, favicons included.
        if (!streamUrl.empty()) {
            OrderedJson list = OrderedJson::parse(body.toStdString());
            int icon = 0;
            for (OrderedJson& station : list) {
                for (const char* key : {"url", "url_resolved"})
                    if (station.contains(key) && !station[key].get<std::string>().empty())
                        station[key] = streamUrl;
                // Only stations that have a picture advance the counter. The seventh such station
                // gets "/icon/6.png", which the icon route wraps round to picture 0.
                if (station.contains("favicon") && !station["favicon"].get<std::string>().empty())
                    station["favicon"] = _baseUrl.toStdString() + "/icon/" + std::to_string(icon++) + ".png";
            }
            body = QByteArray::fromStdString(list.dump());
        }
        res.set_content(body.toStdString(), "application/json; charset=utf-8");
    });
    // Starting first even for a refusing server yields a real port number, which baseUrl() keeps
    // after the server has stopped.
    _server->start();
    _baseUrl = _server->baseUrl();
    // A refused connection: the port was just ours, and nothing listens on it any more.
    if (_behaviour == Behaviour::refuse)
        _server->stop();
}

RadioDirectoryServer::~RadioDirectoryServer() {
    *_stopping = true;
    // For a refusing server this is a second stop; the thread is already joined, so LoopbackServer
    // skips the join.
    _server->stop();
}

QStringList RadioDirectoryServer::targets() const {
    std::lock_guard lock(_mutex);
    return _targets;
}

QByteArray RadioDirectoryServer::lastHeader(const QByteArray& name) const {
    std::lock_guard lock(_mutex);
    return _lastHeaders.value(name.toLower());
}

void RadioDirectoryServer::answer(const QString& target, QByteArray body, int status) {
    std::lock_guard lock(_mutex);
    _answers.insert(target, {status, std::move(body)});
}

void RadioDirectoryServer::pointStationsAt(const QString& streamUrl) {
    std::lock_guard lock(_mutex);
    _streamUrl = streamUrl.toStdString();
}

void RadioDirectoryServer::hold(const QString& prefix) {
    std::lock_guard lock(_mutex);
    _holdPrefix = prefix;
    // The prefix and the flag change under one lock, so a request never pairs the new flag with an
    // old prefix.
    _held = true;
}

void RadioDirectoryServer::release() {
    _held = false;
}

QString RadioDirectoryServer::mirrorSetting(const QList<RadioDirectoryServer*>& servers) {
    QStringList urls;
    for (const RadioDirectoryServer* s : servers)
        urls << s->baseUrl();
    // Keeps the order given, with no trailing comma; an empty list gives an empty string.
    return urls.join(QLatin1Char(','));
}
