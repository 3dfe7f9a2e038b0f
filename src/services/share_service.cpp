// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/share_service.h"

#include "platform/app_settings.h"
#include "platform/async.h"
#include "platform/debug_log.h"
#include "platform/native_path.h"
#include "platform/platform.h"
#include "services/app_update_service.h"

#include <QBuffer>
#include <QCoroSignal>
#include <QImage>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

// Pictures a card on screen, writes the PNG to the temporary folder and hands it with a text to
// the platform's share facility, or hands over the text alone when a picture step fails. Both
// public share calls build their text and go through _shareCard, which runs _capturePng, the
// caller's callback, _writeImage and the facility in that order. An empty byte array or path tells
// the next step to do without the picture. The single object serves to emit the shared signal.
ShareService& ShareService::instance() {
    static ShareService* service = new ShareService(); // lives as long as the process
    return *service;
}

QString ShareService::storeLink() {
    return AppUpdateService::appPageUrl().toString();
}

// With level 3, tier title T and 120 minutes the first line ends in "Level 3 T · 120 mins"; the
// link stands last, on a line of its own.
QString ShareService::vibeDnaShareText(int level, const QString& tierTitle, int64_t minutes) {
    return QStringLiteral("🧬 My Vibe DNA on Tembro Player — Level ") + QString::number(level) +
           QLatin1Char(' ') + tierTitle + QStringLiteral(" · ") + QString::number(minutes) +
           QStringLiteral(" mins\nDownload now\n") + storeLink();
}

QString ShareService::holographicShareText(const QString& title, const QString& displayArtist) {
    return QStringLiteral("🎧 Now vibing to ") + title + QStringLiteral(" by ") + displayArtist +
           QStringLiteral(" on Tembro Player\nDownload now\n") + storeLink();
}

// The failures tested here answer an empty array instead of throwing. The QPointer turns null when
// the item is destroyed, and nothing after the wait touches the item.
QCoro::Task<QByteArray> ShareService::_capturePng(QPointer<QQuickItem> key) {
    if (!key || !key->window() || !key->isVisible() || key->width() <= 0 || key->height() <= 0)
        co_return QByteArray();
    // Each side is scaled and rounded by itself: 320 by 200.5 logical pixels give a picture of 960
    // by 602.
    const QSize target(qRound(key->width() * kImageScale), qRound(key->height() * kImageScale));
    QSharedPointer<QQuickItemGrabResult> grab = key->grabToImage(target);
    if (!grab)
        co_return QByteArray();
    // The picture is made with the window's next frame; a window that stops rendering gives none.
    const auto ready = co_await qCoro(grab.data(), &QQuickItemGrabResult::ready, std::chrono::seconds(5));
    if (!ready)
        co_return QByteArray();
    QImage image = grab->image();
    if (image.isNull())
        co_return QByteArray();
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        co_return QByteArray();
    co_return png;
}

QString ShareService::_writeImage(const QString& fileName, const QByteArray& png) {
    const QString dir = Platform::instance().paths().temporaryDirectory();
    // The temporary name is this path plus a suffix, so both lie in one folder and the rename
    // stays within one file system, as rename requires.
    const QString path = dir + QLatin1Char('/') + fileName;
    // mkstemp makes a file nobody else can have prepared (O_EXCL, mode 0600); rename then swaps the
    // directory entry itself, so whatever stood at the name (a symlink too) is replaced, not written.
    QByteArray temp = native_path::encode(path + QStringLiteral(".XXXXXX"));
    // mkstemp puts the chosen name over the six X characters, so from here temp names the real
    // file that rename and unlink act on.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw std::runtime_error(std::string("cannot create the share image: ") + std::strerror(errno));
    qsizetype written = 0;
    // One write may take only part of the data: if 60000 of 100000 bytes go first, the next call
    // starts at offset 60000 with 40000 left. An interrupted call is repeated; any other error
    // ends the loop short, which the size check below catches.
    while (written < png.size()) {
        const ssize_t n = ::write(fd, png.constData() + written, size_t(png.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    const bool closed = ::close(fd) == 0;
    // The tests run left to right, so the rename happens only after all bytes are written and the
    // close has succeeded; a half-written picture never gets the final name.
    if (written != png.size() || !closed ||
        std::rename(temp.constData(), native_path::encode(path).constData()) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(temp.constData());
        throw std::runtime_error("cannot write the share image: " + reason);
    }
    return path;
}

namespace {

void logFailure(const QString& prefix, std::exception_ptr error) {
    debugLog(prefix + errorText(error));
}

/// The picture written under @p fileName, or empty (logged) when it cannot be.
QString writeOrLog(const QString& fileName, const QByteArray& png) {
    try {
        return ShareService::_writeImage(fileName, png);
    } catch (...) {
        logFailure(QStringLiteral("Share image failed: "), std::current_exception());
    }
    return QString();
}

} // namespace

QCoro::Task<ShareService::Outcome> ShareService::_shareCard(QPointer<QQuickItem> key, QString text,
                                                            QString fileName,
                                                            std::function<void()> afterCapture) {
    Platform::instance().haptics().mediumImpact();
    QByteArray png;
    try {
        png = co_await _capturePng(key);
    } catch (...) {
        logFailure(QStringLiteral("Share capture failed: "), std::current_exception());
    }
    // Runs whether or not a picture was made, and before the facility is awaited, so a dialog need
    // not stay open for the share itself. Nothing below uses key, so the callback may destroy the
    // item.
    if (afterCapture)
        afterCapture();

    ShareFacility& facility = Platform::instance().share();
    Outcome outcome;
    outcome.text = text;
    // A card gone before it could be pictured, or a picture that cannot be written: the text goes alone.
    if (!png.isEmpty())
        outcome.imagePath = writeOrLog(fileName, png);
    if (!outcome.imagePath.isEmpty()) {
        try {
            QStringList paths;
            paths << outcome.imagePath;
            outcome.ok = co_await facility.shareFiles(paths, text);
            // Nothing took or showed the picture (no file manager answered): the text goes alone.
            if (!outcome.ok)
                outcome.imagePath.clear();
        } catch (...) {
            logFailure(QStringLiteral("Share image failed: "), std::current_exception());
            outcome.imagePath.clear();
        }
    }
    // Tested afresh rather than as an else, because a failed file share has cleared the path above
    // and must come through here too.
    if (outcome.imagePath.isEmpty()) {
        try {
            outcome.ok = co_await facility.shareText(text);
        } catch (...) {
            logFailure(QStringLiteral("Share text failed: "), std::current_exception());
            outcome.ok = false;
        }
    }
    // Sent for failed shares as well, so a listener has to look at ok.
    Q_EMIT instance().shared(outcome.text, outcome.imagePath, outcome.ok);
    co_return outcome;
}

QCoro::Task<ShareService::Outcome> ShareService::shareVibeDnaCardImage(QPointer<QQuickItem> key, int level,
                                                                       QString tierTitle, int64_t minutes,
                                                                       std::function<void()> afterCapture) {
    // The file name is fixed, so a later share of this kind replaces the earlier picture in the
    // temporary folder.
    co_return co_await _shareCard(key, vibeDnaShareText(level, tierTitle, minutes), kVibeDnaImageName,
                                  std::move(afterCapture));
}

QCoro::Task<ShareService::Outcome>
ShareService::shareHolographicCardImage(QPointer<QQuickItem> key, QString title, QString displayArtist,
                                        std::function<void()> afterCapture) {
    co_return co_await _shareCard(key, holographicShareText(title, displayArtist), kHolographicImageName,
                                  std::move(afterCapture));
}
