// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QSize>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

/**
 * @brief A picture from a local file or the resources, cropped to fill the item and drawn inside a
 * rounded rectangle (a circle at radius = half the side); painted on the CPU so that both renderers
 * round it. The file is read and scaled on a worker thread; recent pictures are kept in a small cache.
 */
class RoundedPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
public:
    enum Status { Null, Ready, Loading, Error };
    Q_ENUM(Status)

private:
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
    /// The size, in pixels, the file is read at (0 × 0: the item's size in device pixels).
    Q_PROPERTY(QSize sourceSize READ sourceSize WRITE setSourceSize NOTIFY sourceSizeChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)

public:
    explicit RoundedPicture(QQuickItem* parent = nullptr);

    QUrl source() const { return _source; }
    void setSource(const QUrl& source);
    double radius() const { return _radius; }
    void setRadius(double r);
    QSize sourceSize() const { return _sourceSize; }
    void setSourceSize(const QSize& s);
    Status status() const { return _status; }

    /// Reads @p path scaled and cropped to fill @p size (any size when empty); null when unreadable.
    static QImage read(const QString& path, QSize size);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void sourceChanged();
    void radiusChanged();
    void sourceSizeChanged();
    void statusChanged();

private:
    void _queueLoad();
    void _load();
    void _setStatus(Status s);

    QUrl _source;
    double _radius = 0;
    QSize _sourceSize;
    QImage _image;
    Status _status = Null;
    quint64 _generation = 0;
    bool _loadQueued = false;
};
