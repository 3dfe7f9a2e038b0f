// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class QLocalServer;
class QLockFile;

/**
 * @brief One player per data folder.
 *
 * The first start for a data folder holds a lock file in that folder for its whole life, owns a
 * well-known name on the session bus (org.freedesktop.Application on it) and listens on a local
 * socket in the user's runtime folder, for starts made without a session bus. A later start with the
 * same data folder hands its files and its wish to show the window to the running player and exits,
 * so two players never write one preferences store. Players with different data folders use
 * different names and run side by side.
 */
class SingleInstance : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    enum class Role {
        primary,    ///< this process runs the player
        handedOver, ///< another player for this data folder took the request: exit
        unreachable ///< another player holds the data folder but did not answer: exit, never run beside it
    };

    explicit SingleInstance(QString dataDir, QObject* parent = nullptr);
    ~SingleInstance() override;

    /// @brief Becomes the player for the data folder, or hands @p files (absolute paths) and
    /// @p action (one of actions(), or empty) to the one that is.
    Role claim(const QStringList& files, const QString& action = {});

    /// The actions another start (the desktop entry's Actions) may ask of the running player.
    static QStringList actions();

    /// The bus name for @p dataDir: the plain name for the default data folder, a name with a digest
    /// of the folder for any other.
    static QString busName(const QString& dataDir);
    /// The socket used when there is no session bus.
    static QString socketPath(const QString& dataDir);
    /// The command-line files as absolute paths, so a player started elsewhere finds them.
    static QStringList absolutePaths(const QStringList& files, const QString& workingDir);

public Q_SLOTS:
    // org.freedesktop.Application, as desktops call it.
    void Activate(const QVariantMap& platformData);
    void Open(const QStringList& uris, const QVariantMap& platformData);
    void ActivateAction(const QString& action, const QVariantList& parameter,
                        const QVariantMap& platformData);

Q_SIGNALS:
    /// Another start asks to play @p files (may be empty) and to show the window.
    void openRequested(QStringList files, QString activationToken);
    /// Another start asks for @p action (one of actions()), without showing the window.
    void actionRequested(QString action);

private:
    bool callerIsUs();
    void becomePrimary();
    bool handOverByBus(const QStringList& uris, const QVariantMap& platformData, const QString& action);
    bool handOverBySocket(const QStringList& uris, const QVariantMap& platformData, const QString& action);
    void onSocketClient();
    void deliver(const QStringList& uris, const QVariantMap& platformData);

    QString _dataDir;
    std::unique_ptr<QLockFile> _lock;
    std::unique_ptr<QLocalServer> _server;
    bool _busNameOwned = false;
};
