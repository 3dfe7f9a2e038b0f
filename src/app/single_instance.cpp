// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/single_instance.h"

#include "platform/app_settings.h"
#include "platform/debug_log.h"
#include "platform/native_path.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// Lets one process per data folder run the player and passes later starts on to it. claim() tries
// the lock file: the winner takes a bus name and opens a local socket, while a loser sends its
// request by bus, then by socket, until one is answered or time runs out. Both sides derive the
// name and socket path from the data folder, so nothing has to be exchanged beforehand. On the
// receiving side, both channels check the sender's user id and end in the same two signals,
// openRequested and actionRequested.
const QString kBaseName = QStringLiteral("com.tembrolabs.TembroPlayer");
const QString kInterface = QStringLiteral("org.freedesktop.Application");
// A request is a few file addresses; anything far larger is not one of ours.
constexpr qint64 kMaxRequestBytes = 4 << 20;

// "org.a.Player" becomes "/org/a/Player". The owner and the caller both derive the path from the
// bus name, so they agree on it. The copy is needed because replace() edits in place.
QString objectPath(const QString& busName) {
    return QLatin1Char('/') + QString(busName).replace(QLatin1Char('.'), QLatin1Char('/'));
}

/// One spelling per folder, so that a folder reached through a link is still the same folder.
QString sameFolder(const QString& dir) {
    // canonicalFilePath() is empty for a folder that does not exist; the fallback only tidies the
    // text and resolves no links. claim() creates the folder first, so the names it uses come from
    // the resolved path.
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(dir) : canonical;
}

// Sixteen hex digits are the first 8 bytes of the hash. They suit both a bus name and a file name,
// and stay short, as Linux limits a Unix socket path to about 108 bytes.
QString digest(const QString& dataDir) {
    return QString::fromLatin1(
        QCryptographicHash::hash(QFile::encodeName(sameFolder(dataDir)), QCryptographicHash::Sha256)
            .toHex()
            .left(16));
}

// deliver() reads these same two keys back, so a renamed key must change in both places. The map
// stays empty when neither variable is set.
QVariantMap ourPlatformData() {
    QVariantMap data;
    // The desktop's permission to bring a window forward travels with the request (Wayland, X11).
    if (const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN"); !token.isEmpty())
        data.insert(QStringLiteral("activation-token"), token);
    if (const QString id = qEnvironmentVariable("DESKTOP_STARTUP_ID"); !id.isEmpty())
        data.insert(QStringLiteral("desktop-startup-id"), id);
    return data;
}

/// Only the same user may hand this player files; the runtime folder already keeps others out.
bool peerIsThisUser(QLocalSocket* socket) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    // The kernel records these credentials when the connection is made; the client does not supply
    // them in its request. A failed lookup counts as another user.
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == getuid();
}

} // namespace

SingleInstance::SingleInstance(QString dataDir, QObject* parent)
    : QObject(parent), _dataDir(std::move(dataDir)) {}

SingleInstance::~SingleInstance() {
    // Only a name this object registered is given back. The members go after this body in reverse
    // order of declaration, so the socket server closes while the lock is still held.
    if (_busNameOwned)
        QDBusConnection::sessionBus().unregisterService(busName(_dataDir));
}

QString SingleInstance::busName(const QString& dataDir) {
    if (sameFolder(dataDir) == sameFolder(AppSettings::defaultDataDir()))
        return kBaseName;
    // The letter before the digest is required: a part of a bus name may not begin with a digit,
    // and a digest such as 3f... would. It gives ".d3f..." instead.
    return kBaseName + QStringLiteral(".d") + digest(dataDir);
}

QString SingleInstance::socketPath(const QString& dataDir) {
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return runtime + QStringLiteral("/tembro-player-") + digest(dataDir) + QStringLiteral(".socket");
}

QStringList SingleInstance::absolutePaths(const QStringList& files, const QString& workingDir) {
    QStringList out;
    for (const QString& f : files) {
        // The desktop entry's %U hands over file:// addresses: they name an absolute path already.
        if (f.startsWith(QLatin1String("file://"))) {
            const QUrl url(f);
            if (url.isLocalFile()) {
                out << url.toLocalFile();
                continue;
            }
        }
        // With /home/u as the working folder, "a.mp3" becomes "/home/u/a.mp3". Parts such as ".."
        // are kept as they are, and the result is absolute only if workingDir is.
        out << (f.startsWith(QLatin1Char('/')) ? f : workingDir + QLatin1Char('/') + f);
    }
    return out;
}

QStringList SingleInstance::actions() {
    // Both receiving channels check against this list, and Startup::runAction() compares the same
    // strings. A new action needs a branch there too, or it is accepted and then does nothing.
    return {QStringLiteral("play-pause"), QStringLiteral("next"), QStringLiteral("previous")};
}

SingleInstance::Role SingleInstance::claim(const QStringList& files, const QString& action) {
    QDir().mkpath(_dataDir);
    const QString lockPath = QDir(_dataDir).filePath(QStringLiteral("tembro-player.lock"));
    _lock = std::make_unique<QLockFile>(lockPath);
    // Held for the whole run: it must never turn stale by age, only when its process is gone.
    _lock->setStaleLockTime(0);
    // Zero means no waiting: a lock held by a live process fails at once, and the hand-over below
    // begins.
    if (_lock->tryLock(0)) {
        becomePrimary();
        return Role::primary;
    }
    // LockFailedError alone means that another process holds the lock. Other errors mean the lock
    // file could not be made, so there is no known player to hand over to.
    if (_lock->error() != QLockFile::LockFailedError) {
        // Without a writable data folder the store cannot be written either, so nothing is at risk.
        debugLog(QStringLiteral("Single instance error: cannot create ") + lockPath +
                 QStringLiteral("; starting without looking for another player"));
        _lock.reset();
        becomePrimary();
        return Role::primary;
    }

    QStringList uris;
    for (const QString& f : files)
        uris << QString::fromLatin1(native_path::fileUri(f));
    const QVariantMap platformData = ourPlatformData();
    // The running player takes its lock before it sets up its name and socket: give it a moment.
    const QDeadlineTimer deadline(10000);
    // At least one round is always tried. The deadline is checked between rounds only, so a round
    // begun at 9.9 seconds may still sit through its own bus and socket timeouts.
    do {
        if (handOverByBus(uris, platformData, action) || handOverBySocket(uris, platformData, action)) {
            if (action.isEmpty())
                debugLog(QStringLiteral("Single instance: handed %1 files to the running player")
                             .arg(uris.size()));
            else
                debugLog(QStringLiteral("Single instance: handed the action %1 to the running player")
                             .arg(action));
            return Role::handedOver;
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    debugLog(QStringLiteral("Single instance error: another player uses ") + _dataDir +
             QStringLiteral(" but does not answer"));
    return Role::unreachable;
}

void SingleInstance::becomePrimary() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        const QString name = busName(_dataDir);
        // The object is registered before the name, so a caller that sees the name finds the
        // object behind it. If either step fails, the flag stays false and the socket below is
        // still set up.
        if (bus.registerObject(objectPath(name), this, QDBusConnection::ExportAllSlots) &&
            bus.registerService(name))
            _busNameOwned = true;
        else
            debugLog(QStringLiteral("Single instance error: cannot own ") + name + QStringLiteral(": ") +
                     bus.lastError().message());
    }
    const QString path = socketPath(_dataDir);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A socket left by a player that was killed: we hold the lock, so it belongs to nobody.
    QLocalServer::removeServer(path);
    _server = std::make_unique<QLocalServer>();
    // Limits the socket file to this user. It has to be set before listen(), which creates the
    // file with these permissions.
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(_server.get(), &QLocalServer::newConnection, this, &SingleInstance::onSocketClient);
    if (!_server->listen(path))
        debugLog(QStringLiteral("Single instance error: cannot listen on ") + path + QStringLiteral(": ") +
                 _server->errorString());
}

bool SingleInstance::handOverByBus(const QStringList& uris, const QVariantMap& platformData,
                                   const QString& action) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString name = busName(_dataDir);
    // Asking for the owner first also avoids a call to an unowned name, which could make the bus
    // start a service for it. A false result sends claim() on to the socket.
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(name).value())
        return false;
    // An action wins over files: with "next" and two files, ActivateAction is called and the files
    // are not sent. The arguments below must match the parameters of the chosen slot.
    const QString method = !action.isEmpty() ? QStringLiteral("ActivateAction")
                           : uris.isEmpty()  ? QStringLiteral("Activate")
                                             : QStringLiteral("Open");
    QDBusMessage call = QDBusMessage::createMethodCall(name, objectPath(name), kInterface, method);
    if (!action.isEmpty())
        call << action << QVariantList() << platformData;
    else if (uris.isEmpty())
        call << platformData;
    else
        call << uris << platformData;
    // Nothing else runs in this process yet: waiting for the answer is all it has to do.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        debugLog(QStringLiteral("Single instance error: ") + reply.errorMessage());
        return false;
    }
    return true;
}

bool SingleInstance::handOverBySocket(const QStringList& uris, const QVariantMap& platformData,
                                      const QString& action) {
    QLocalSocket socket;
    socket.connectToServer(socketPath(_dataDir));
    if (!socket.waitForConnected(2000))
        return false;
    QJsonObject request;
    request.insert(QStringLiteral("uris"), QJsonArray::fromStringList(uris));
    request.insert(QStringLiteral("platform-data"), QJsonObject::fromVariantMap(platformData));
    if (!action.isEmpty())
        request.insert(QStringLiteral("action"), action);
    // The newline ends the request. Compact JSON escapes line breaks inside strings, so the
    // receiver can read exactly one line, such as {"action":"next","platform-data":{},"uris":[]}.
    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(5000))
        return false;
    // The answer may arrive in pieces, so one readyRead is not enough. A timeout or a closed
    // connection ends the wait as a failure.
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(5000))
            return false;
    // Any other answer, such as "unknown action", counts as not handed over, and claim() keeps
    // trying until its deadline.
    return socket.readLine().trimmed() == "ok";
}

void SingleInstance::onSocketClient() {
    while (QLocalSocket* socket = _server->nextPendingConnection()) {
        // Connected before the user check, so that a refused socket is freed as well once abort()
        // disconnects it.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket)) {
            debugLog(QStringLiteral("Single instance error: refused a request from another user"));
            socket->abort();
            continue;
        }
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, guard] {
            if (!guard)
                return;
            // Checked before looking for a line, so a client that never sends a newline cannot
            // make the buffer grow without end. The limit is 4 << 20, or 4194304 bytes; beyond it
            // the sender gets no answer.
            if (guard->bytesAvailable() > kMaxRequestBytes) {
                guard->abort();
                return;
            }
            // An incomplete request stays in the socket's buffer until the next readyRead.
            if (!guard->canReadLine())
                return;
            // Text that is not valid JSON gives an empty object: no files and no action, which is
            // answered "ok" and delivered as a plain wish to show the window.
            const QJsonDocument doc = QJsonDocument::fromJson(guard->readLine());
            const QJsonObject request = doc.object();
            QStringList uris;
            for (const QJsonValue& v : request.value(QStringLiteral("uris")).toArray())
                uris << v.toString();
            const QString action = request.value(QStringLiteral("action")).toString();
            const bool known = action.isEmpty() || actions().contains(action);
            // The answer goes out before the request is acted on, because the sender blocks until
            // it has read this line.
            guard->write(known ? "ok\n" : "unknown action\n");
            guard->flush();
            guard->disconnectFromServer();
            if (!action.isEmpty()) {
                if (known)
                    Q_EMIT actionRequested(action);
                return;
            }
            deliver(uris, request.value(QStringLiteral("platform-data")).toObject().toVariantMap());
        });
    }
}

bool SingleInstance::callerIsUs() {
    // A direct call from within this process has no bus message to check and passes.
    if (!calledFromDBus())
        return true;
    const auto uid = connection().interface()->serviceUid(message().service());
    if (uid.isValid() && uid.value() == getuid())
        return true;
    // The error takes the place of the normal reply, so a slot that gets false here must simply
    // return.
    sendErrorReply(QDBusError::AccessDenied,
                   QStringLiteral("only the same user may open files in this player"));
    return false;
}

void SingleInstance::Activate(const QVariantMap& platformData) {
    if (callerIsUs())
        deliver({}, platformData);
}

void SingleInstance::Open(const QStringList& uris, const QVariantMap& platformData) {
    if (callerIsUs())
        deliver(uris, platformData);
}

void SingleInstance::ActivateAction(const QString& action, const QVariantList&, const QVariantMap&) {
    // The name is checked before the caller, so an unknown action gets NotSupported whoever asks.
    if (!actions().contains(action)) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::NotSupported, QStringLiteral("no action named ") + action);
        return;
    }
    if (callerIsUs())
        Q_EMIT actionRequested(action);
}

void SingleInstance::deliver(const QStringList& uris, const QVariantMap& platformData) {
    QStringList files;
    for (const QString& uri : uris) {
        // file:///path or file://localhost/path, the bytes percent-encoded.
        QString rest = uri.startsWith(QLatin1String("file://")) ? uri.mid(7) : QString();
        if (rest.startsWith(QLatin1String("localhost/")))
            rest = rest.mid(9);
        if (!rest.startsWith(QLatin1Char('/'))) {
            debugLog(QStringLiteral("Single instance: ignored an address that is not a local file"));
            continue;
        }
        // Percent-decoding yields raw bytes, as a Linux file name need not be valid UTF-8;
        // native_path::decode() makes the string from them.
        files << native_path::decode(QByteArray::fromPercentEncoding(rest.toUtf8()));
    }
    QString token = platformData.value(QStringLiteral("activation-token")).toString();
    if (token.isEmpty())
        token = platformData.value(QStringLiteral("desktop-startup-id")).toString();
    // Emitted even when no file is left, since an empty list still asks for the window.
    Q_EMIT openRequested(files, token);
}
