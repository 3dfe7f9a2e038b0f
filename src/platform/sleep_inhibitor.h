// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

#include <QCoroTask>

/**
 * @brief Keeps the computer from going to sleep while asked to.
 *
 * The Inhibit portal where one runs (it is the only way out of a sandbox), else the desktop's
 * org.freedesktop.ScreenSaver, else logind's idle and sleep inhibitor on the system bus. Requests
 * may come faster than the bus answers: the last one wins, and only one inhibition is ever held.
 */
class SleepInhibitor : public QObject {
    Q_OBJECT
public:
    enum class Method { none, portal, screenSaver, logind };
    Q_ENUM(Method)

    explicit SleepInhibitor(QObject* parent = nullptr,
                            QDBusConnection session = QDBusConnection::sessionBus(),
                            QDBusConnection system = QDBusConnection::systemBus());

    /// Asks for the inhibition to be held (or let go) for @p reason; answered at once, done on the bus.
    void setInhibited(bool on, const QString& reason = {});
    bool wanted() const { return _wanted; }
    /// How the inhibition is held now; none while it is not.
    Method method() const { return _method; }
    /// True while a request is on its way to the bus.
    bool busy() const { return _busy; }

Q_SIGNALS:
    /// The held state has caught up with the last request.
    void settled();

private:
    QCoro::Task<> _sync();
    QCoro::Task<> _acquire();
    QCoro::Task<> _release();

    QDBusConnection _session;
    QDBusConnection _system;
    QString _reason;
    bool _wanted = false;
    bool _held = false;
    bool _busy = false;
    Method _method = Method::none;
    QString _portalHandle;
    uint _cookie = 0;
    QDBusUnixFileDescriptor _logindFd;
};
