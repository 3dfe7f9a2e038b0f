// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class BaseAudioHandler;
class MprisPlayerAdaptor;
class MprisRootAdaptor;

/// The desktop media session: the handler published as an MPRIS2 player on the session bus, so that
/// media keys, the desktop's sound menu and playerctl can see and drive it.
class MprisSession : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kServiceName = "org.mpris.MediaPlayer2.tembroplayer";
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";

    /// Publishes @p handler on @p bus; the session is a child of the handler and lives as long.
    /// Throws std::runtime_error when the bus is unavailable or nothing can be registered.
    static MprisSession* attach(BaseAudioHandler* handler,
                                QDBusConnection bus = QDBusConnection::sessionBus());

    ~MprisSession() override;

    /// The bus name actually owned: the plain name, or "<name>.instance<pid>" when another
    /// player owns it.
    QString serviceName() const { return _serviceName; }
    MprisPlayerAdaptor* player() const { return _player; }
    MprisRootAdaptor* root() const { return _root; }

private:
    MprisSession(BaseAudioHandler* handler, QDBusConnection bus);

    QDBusConnection _bus;
    QString _serviceName;
    MprisRootAdaptor* _root = nullptr;
    MprisPlayerAdaptor* _player = nullptr;
};
