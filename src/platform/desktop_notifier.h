// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QString>

#include <QCoroTask>

#include <optional>

/**
 * @brief A client of the desktop's notification server (org.freedesktop.Notifications).
 *
 * One notification at a time: each one replaces the one shown before it, so a run of song changes
 * leaves a single bubble instead of a stack of them.
 */
class DesktopNotifier {
public:
    explicit DesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus());

    /// Shows @p summary and @p body (plain texts) with @p image, in place of the previous
    /// notification. Answers false when no notification server took it.
    QCoro::Task<bool> show(QString summary, QString body, QImage image);

    /// The id the server gave the last notification shown; 0 before the first.
    uint lastId() const { return _lastId; }

    /// The "image-data" hint for @p image: (width, height, rowstride, has alpha, bits per sample,
    /// channels, bytes), RGBA at most @p maxSide pixels on each side.
    static QVariant imageData(const QImage& image, int maxSide = 256);

private:
    QCoro::Task<bool> _bodyTakesMarkup();

    QDBusConnection _bus;
    uint _lastId = 0;
    std::optional<bool> _markup; ///< asked once: whether the server reads markup in the body
};
