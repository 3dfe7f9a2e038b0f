// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class LoopbackServer;

/// One loopback mirror of the radio directory. It answers the station endpoints with the recorded
/// directory answers (topclick, bytag/rock, search for "lofi"; anything else an empty list), or
/// misbehaves as asked. It records the raw request targets and the headers of the last request.
class RadioDirectoryServer {
public:
    enum class Behaviour {
        fixtures,  ///< the recorded answers
        refuse,    ///< nothing listens on the port: the connection is refused
        stall,     ///< accepts and never answers
        status500, ///< an error status
        status503,
        html,       ///< 200 with an HTML page instead of JSON
        huge,       ///< 200 with a 30 MB body
        emptyArray, ///< 200 with "[]" for everything
    };

    explicit RadioDirectoryServer(Behaviour behaviour = Behaviour::fixtures);
    ~RadioDirectoryServer();

    QString baseUrl() const { return _baseUrl; }
    /// The raw request targets (path and query as sent), oldest first.
    QStringList targets() const;
    QByteArray lastHeader(const QByteArray& name) const;
    /// Replaces the answer of one exact target (path and query as sent).
    void answer(const QString& target, QByteArray body, int status = 200);
    /// Rewrites the recorded answers so every station streams from @p streamUrl (stations without an
    /// address keep none) and its picture, where it has one, comes from this server: a UI can show
    /// and play them without reaching any other host.
    void pointStationsAt(const QString& streamUrl);
    /// Holds the answers to targets beginning with @p prefix until release() (a slow directory).
    void hold(const QString& prefix);
    void release();

    /// The mirror list setting "radio_mirrors" for these servers, in order.
    static QString mirrorSetting(const QList<RadioDirectoryServer*>& servers);

private:
    Behaviour _behaviour;
    std::unique_ptr<LoopbackServer> _server;
    QString _baseUrl;
    mutable std::mutex _mutex;
    QStringList _targets;
    QHash<QByteArray, QByteArray> _lastHeaders;
    QHash<QString, QPair<int, QByteArray>> _answers;
    QString _holdPrefix;
    std::string _streamUrl;
    QList<QByteArray> _icons;
    std::atomic<bool> _held{false};
    std::shared_ptr<std::atomic<bool>> _stopping = std::make_shared<std::atomic<bool>>(false);
};
