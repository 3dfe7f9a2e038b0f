// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/rounded_picture.h"

#include <QCache>
#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QQuickWindow>
#include <QThreadPool>

namespace {

// Loads a local or resource picture off the GUI thread and paints it cropped into a rounded
// rectangle. A new source or source size queues one _load, which settles empty, unsupported and
// cached sources at once and hands the rest to the thread pool. The worker only runs the static
// read; its result is posted back to the application's thread, where the item and the shared cache
// are updated. A generation number, raised by each load, drops results that a newer load has
// overtaken.
QString localPath(const QUrl& url) {
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path();
    if (url.isLocalFile())
        return url.toLocalFile();
    return {};
}

/// Recent pictures by file and size: lists scroll the same covers in and out of view.
QCache<QString, QImage>& recent() {
    static QCache<QString, QImage> cache(8 * 1024); // in kilobytes
    return cache;
}

QString cacheKey(const QString& path, QSize size) {
    return path + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x') +
           QString::number(size.height());
}

} // namespace

RoundedPicture::RoundedPicture(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void RoundedPicture::setSource(const QUrl& source) {
    if (_source == source)
        return;
    _source = source;
    Q_EMIT sourceChanged();
    _queueLoad();
}

void RoundedPicture::setRadius(double r) {
    if (_radius == r)
        return;
    _radius = r;
    Q_EMIT radiusChanged();
    update();
}

void RoundedPicture::setSourceSize(const QSize& s) {
    if (_sourceSize == s)
        return;
    _sourceSize = s;
    Q_EMIT sourceSizeChanged();
    _queueLoad();
}

void RoundedPicture::_setStatus(Status s) {
    if (_status == s)
        return;
    _status = s;
    Q_EMIT statusChanged();
}

QImage RoundedPicture::read(const QString& path, QSize size) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // If the format cannot tell its size beforehand, the file is decoded whole and the scaling
    // below does the work.
    if (!size.isEmpty() && reader.size().isValid()) {
        // Decoded straight at the size that covers the slot, then cropped to it.
        const QSize covering = reader.size().scaled(size, Qt::KeepAspectRatioByExpanding);
        reader.setScaledSize(covering);
    }
    QImage image = reader.read();
    if (image.isNull())
        return image;
    if (!size.isEmpty() && image.size() != size) {
        image = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // Keeps the centre: a 400 by 200 file for a 100 by 100 slot is decoded at 200 by 100, and
        // the copy starts at x = 50.
        image = image.copy((image.width() - size.width()) / 2, (image.height() - size.height()) / 2,
                           size.width(), size.height());
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void RoundedPicture::_queueLoad() {
    // Source and size are often set one after the other: one read for both.
    if (_loadQueued)
        return;
    _loadQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _loadQueued = false;
            _load();
        },
        Qt::QueuedConnection);
}

void RoundedPicture::_load() {
    ++_generation;
    const QString path = localPath(_source);
    // Tested before the path, since an empty source also yields an empty path but means Null, not
    // Error.
    if (_source.isEmpty()) {
        _image = QImage();
        update();
        _setStatus(Null);
        return;
    }
    if (path.isEmpty()) {
        _image = QImage();
        update();
        _setStatus(Error);
        return;
    }
    const QSize size = _sourceSize;
    const QString key = cacheKey(path, size);
    if (const QImage* cached = recent().object(key)) {
        _image = *cached;
        update();
        _setStatus(Ready);
        return;
    }
    // The previous image is left in place, so it keeps being painted until the new one arrives.
    _setStatus(Loading);
    const quint64 generation = _generation;
    QPointer<RoundedPicture> self(this);
    QThreadPool::globalInstance()->start([self, path, size, key, generation] {
        QImage image = read(path, size);
        // Posted to the application object because the item may be destroyed while the worker
        // reads; self is examined only once back on that thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, image = std::move(image), key, generation] {
                if (!self || self->_generation != generation)
                    return;
                self->_image = image;
                // The cost is in kilobytes, plus one so that a tiny picture is not free: 100 by
                // 100 pixels take 40,000 bytes and cost 40. The cache owns the new copy and may
                // delete it at once if it is too large; _image keeps its own reference.
                if (!image.isNull())
                    recent().insert(key, new QImage(image), int(image.sizeInBytes() / 1024) + 1);
                self->update();
                self->_setStatus(image.isNull() ? Error : Ready);
            },
            Qt::QueuedConnection);
    });
}

void RoundedPicture::paint(QPainter* painter) {
    if (_image.isNull() || width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Cover the item, centred, as a cropping fill does.
    const QSizeF target = QSizeF(_image.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
    // The overhang is split evenly: a square image in a 100 by 50 item scales to 100 by 100 and
    // starts at y = -25.
    const QPointF origin((width() - target.width()) / 2, (height() - target.height()) / 2);
    QBrush brush(_image);
    QTransform toItem;
    toItem.translate(origin.x(), origin.y());
    toItem.scale(target.width() / _image.width(), target.height() / _image.height());
    brush.setTransform(toItem);
    QPainterPath shape;
    // Capped at half the shorter side, where the ends become semicircles and a square becomes a
    // circle.
    const double r = std::min(_radius, std::min(width(), height()) / 2);
    shape.addRoundedRect(QRectF(0, 0, width(), height()), r, r);
    painter->fillPath(shape, brush);
}
