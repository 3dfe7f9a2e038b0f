// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/mpris_session.h"

#include "audio/base_audio_handler.h"
#include "audio/mpris_player_adaptor.h"
#include "audio/mpris_root_adaptor.h"
#include "platform/debug_log.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>

#include <stdexcept>

// Puts a handler on the bus in a fixed order: the adaptors are created first, then attach
// registers the object and last the name, so a client that sees the name finds a working object
// behind it. The session is the handler's child and the adaptors are the session's, so deleting
// the handler withdraws them all. A failed step deletes the half-built session and throws.
MprisSession::MprisSession(BaseAudioHandler* handler, QDBusConnection bus)
    : QObject(handler), _bus(std::move(bus)) {
    _root = new MprisRootAdaptor(this);
    _player = new MprisPlayerAdaptor(this, handler, _bus, QString::fromLatin1(kObjectPath));
}

MprisSession::~MprisSession() {
    // Empty when attach failed before it owned a name, so there is nothing to release.
    if (!_serviceName.isEmpty())
        _bus.unregisterService(_serviceName);
    _bus.unregisterObject(QString::fromLatin1(kObjectPath));
}

MprisSession* MprisSession::attach(BaseAudioHandler* handler, QDBusConnection bus) {
    if (!bus.isConnected())
        throw std::runtime_error(
            ("D-Bus session bus unavailable: " + bus.lastError().message()).toStdString());

    auto* session = new MprisSession(handler, bus);
    if (!bus.registerObject(QString::fromLatin1(kObjectPath), session, QDBusConnection::ExportAdaptors)) {
        // Read before the delete, because the session's destructor uses the same connection.
        const QString error = bus.lastError().message();
        delete session;
        throw std::runtime_error(("MPRIS object could not be registered: " + error).toStdString());
    }
    const QString name = QString::fromLatin1(kServiceName);
    if (bus.registerService(name)) {
        session->_serviceName = name;
    } else {
        // Another instance (or another player under our name) has it: MPRIS allows a per-instance name.
        const QString instance =
            name + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid());
        // Process 4242, for example, asks for the plain name followed by .instance4242.
        if (!bus.registerService(instance)) {
            const QString error = bus.lastError().message();
            delete session;
            throw std::runtime_error(("MPRIS bus name could not be registered: " + error).toStdString());
        }
        session->_serviceName = instance;
    }
    debugLog(QStringLiteral("MPRIS media session on ") + session->_serviceName);
    return session;
}
