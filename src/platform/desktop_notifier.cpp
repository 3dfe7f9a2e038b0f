// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop_notifier.h"

#include "platform/debug_log.h"

#include <QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QGuiApplication>

namespace {

// Sends notifications to the desktop over D-Bus and keeps them to a single bubble. A call to show
// first learns whether the server reads markup in the body, then packs texts, hints and picture
// into a Notify call and waits for the id the server assigns. That id and the markup answer are
// kept between calls and used after a suspension, so the notifier must outlive a running show.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

/// The pixels of a notification picture, marshalled as the server expects "(iiibiiay)".
struct NotificationImage {
    int width = 0;
    int height = 0;
    int rowStride = 0;
    // The defaults from here on describe QImage::Format_RGBA8888, so imageData sets just size,
    // stride and bytes; another pixel format there needs other values here.
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray data;
};

QDBusArgument& operator<<(QDBusArgument& arg, const NotificationImage& image) {
    arg.beginStructure();
    // Field order and C++ types together form the D-Bus signature, so a reordered or retyped field
    // would no longer match it.
    arg << image.width << image.height << image.rowStride << image.hasAlpha << image.bitsPerSample
        << image.channels << image.data;
    arg.endStructure();
    return arg;
}

// qDBusRegisterMetaType needs both stream operators, so this one exists although show only writes.
// It must read in the same order.
const QDBusArgument& operator>>(const QDBusArgument& arg, NotificationImage& image) {
    arg.beginStructure();
    arg >> image.width >> image.height >> image.rowStride >> image.hasAlpha >> image.bitsPerSample >>
        image.channels >> image.data;
    arg.endStructure();
    return arg;
}

QDBusMessage call(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kService, method);
}

} // namespace

Q_DECLARE_METATYPE(NotificationImage)

DesktopNotifier::DesktopNotifier(QDBusConnection bus) : _bus(std::move(bus)) {
    static const QMetaType registered = qDBusRegisterMetaType<NotificationImage>();
    Q_UNUSED(registered);
}

QVariant DesktopNotifier::imageData(const QImage& image, int maxSide) {
    QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    // Only shrinks: at the default limit 512x256 becomes 256x128, while a smaller picture keeps
    // its size.
    if (rgba.width() > maxSide || rgba.height() > maxSide)
        rgba = rgba.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    NotificationImage out;
    out.width = rgba.width();
    out.height = rgba.height();
    out.rowStride = int(rgba.bytesPerLine());
    out.data = QByteArray(reinterpret_cast<const char*>(rgba.constBits()), int(rgba.sizeInBytes()));
    return QVariant::fromValue(out);
}

QCoro::Task<bool> DesktopNotifier::_bodyTakesMarkup() {
    if (!_markup) {
        const QDBusMessage reply = co_await _bus.asyncCall(call(QStringLiteral("GetCapabilities")), 3000);
        // An error, a timeout or an empty reply counts as no markup, and that answer is kept too.
        _markup = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                  reply.arguments().first().toStringList().contains(QStringLiteral("body-markup"));
    }
    co_return *_markup;
}

QCoro::Task<bool> DesktopNotifier::show(QString summary, QString body, QImage image) {
    // Tags are outside text: a server that reads markup in the body must see them as plain text.
    if (co_await _bodyTakesMarkup())
        body = body.toHtmlEscaped();
    // The urgency must travel as a D-Bus byte, hence uchar; a plain 0 would be sent as an int.
    QVariantMap hints{{QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName()},
                      {QStringLiteral("category"), QStringLiteral("x-gnome.music")},
                      {QStringLiteral("urgency"), QVariant::fromValue(uchar(0))}};
    if (!image.isNull())
        hints.insert(QStringLiteral("image-data"), imageData(image));
    QDBusMessage notify = call(QStringLiteral("Notify"));
    // Order and types follow the Notify signature: _lastId names the notification to replace, 0
    // asks for a new one, and -1 leaves the display time to the server.
    notify << QGuiApplication::applicationDisplayName() << _lastId << QGuiApplication::desktopFileName()
           << summary << body << QStringList() << hints << int(-1);
    const QDBusMessage reply = co_await _bus.asyncCall(notify, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        debugLog(QStringLiteral("Notification error: ") + reply.errorMessage());
        co_return false;
    }
    _lastId = reply.arguments().first().toUInt();
    co_return true;
}
