// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sleep_inhibitor.h"

#include "platform/async.h"
#include "platform/debug_log.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QGuiApplication>
#include <QPointer>

namespace {

// Keeps the desktop from suspending or going idle by asking services over D-Bus, and withdraws
// that request later. setInhibited only records the wanted state; _sync then moves _held towards
// _wanted by awaiting _acquire or _release until the two agree. _acquire tries the portal, the
// screen saver and logind in that order and notes in _method which one answered, because _release
// has to undo the request the same way. The object may be destroyed during a bus call, so _sync
// and _acquire check a QPointer before touching members again.
constexpr int kTimeoutMs = 5000;
// The portal's flags: 4 stops suspending, 8 stops the session being marked idle.
constexpr uint kPortalSuspendAndIdle = 4 | 8;

// Errors and timeouts arrive as error messages, not replies. The argument check lets callers take
// first() of the list.
bool answered(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
}

} // namespace

SleepInhibitor::SleepInhibitor(QObject* parent, QDBusConnection session, QDBusConnection system)
    : QObject(parent), _session(std::move(session)), _system(std::move(system)) {}

void SleepInhibitor::setInhibited(bool on, const QString& reason) {
    _wanted = on;
    if (!reason.isEmpty())
        _reason = reason;
    // While _sync runs, recording _wanted is enough, since its loop reads it again. A second _sync
    // could send overlapping requests and overwrite the stored handle.
    if (!_busy)
        fireAndForget(_sync(), QStringLiteral("Inhibit error: "));
}

QCoro::Task<> SleepInhibitor::_sync() {
    QPointer<SleepInhibitor> alive(this);
    _busy = true;
    // A request that arrives while the bus answers is taken up by the next turn of this loop.
    while (alive && _held != _wanted) {
        // Switched on, then off before the portal answers: _acquire ends with _held true while
        // _wanted is false, so the next turn releases.
        if (_wanted)
            co_await _acquire();
        else
            co_await _release();
    }
    if (!alive)
        co_return;
    // Cleared before the signal, so a directly connected slot that calls setInhibited can start a
    // new _sync.
    _busy = false;
    Q_EMIT settled();
}

// The timeout applies per call, so three silent services can take about 15 seconds (3 × 5000 ms).
QCoro::Task<> SleepInhibitor::_acquire() {
    QPointer<SleepInhibitor> alive(this);
    const QString app = QGuiApplication::applicationDisplayName();
    const QString why = _reason.isEmpty() ? QStringLiteral("Playing music") : _reason;

    QDBusMessage portal = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
    // The D-Bus signature follows the C++ types, so the flags (4 | 8 = 12) must stay an unsigned
    // int.
    portal << QString() << kPortalSuspendAndIdle << QVariantMap{{QStringLiteral("reason"), why}};
    QDBusMessage reply = co_await _session.asyncCall(portal, kTimeoutMs);
    if (!alive)
        co_return;
    if (answered(reply)) {
        // This path names the request object that _release closes to end the inhibition.
        _portalHandle = reply.arguments().first().value<QDBusObjectPath>().path();
        _method = Method::portal;
        _held = true;
        co_return;
    }

    QDBusMessage saver = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Inhibit"));
    saver << app << why;
    reply = co_await _session.asyncCall(saver, kTimeoutMs);
    if (!alive)
        co_return;
    if (answered(reply)) {
        _cookie = reply.arguments().first().toUInt();
        _method = Method::screenSaver;
        _held = true;
        co_return;
    }

    if (_system.isConnected()) {
        QDBusMessage logind = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
        logind << QStringLiteral("idle:sleep") << app << why << QStringLiteral("block");
        reply = co_await _system.asyncCall(logind, kTimeoutMs);
        if (!alive)
            co_return;
        if (answered(reply)) {
            // logind's lock lasts as long as this descriptor stays open, so it is kept in a
            // member.
            _logindFd = reply.arguments().first().value<QDBusUnixFileDescriptor>();
            _method = Method::logind;
            _held = true;
            co_return;
        }
    }
    // Nothing to ask: counted as held, so the loop ends; a later pause lets go of nothing.
    debugLog(QStringLiteral("Inhibit error: no portal, screen saver or logind answered: ") +
             reply.errorMessage());
    _method = Method::none;
    // With _held true, the services are not asked again until inhibition is switched off and on.
    _held = true;
}

QCoro::Task<> SleepInhibitor::_release() {
    QPointer<SleepInhibitor> alive(this);
    const Method method = _method;
    _method = Method::none;
    // Reset before the bus call and whatever its answer, so a failed release is not repeated by
    // the loop in _sync.
    _held = false;
    switch (method) {
    case Method::portal: {
        QDBusMessage close = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"), _portalHandle,
            QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Close"));
        _portalHandle.clear();
        co_await _session.asyncCall(close, kTimeoutMs);
        break;
    }
    case Method::screenSaver: {
        QDBusMessage un = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("UnInhibit"));
        un << _cookie;
        _cookie = 0;
        co_await _session.asyncCall(un, kTimeoutMs);
        break;
    }
    case Method::logind:
        // logind lets go when the last copy of the descriptor is closed.
        _logindFd = QDBusUnixFileDescriptor();
        break;
    case Method::none:
        break;
    }
    Q_UNUSED(alive);
}
