// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QRegion>
#include <QSGRenderNode>
#include <QSGRendererInterface>

#include <cmath>
#include <cstring>

namespace window_paint {

/// The painter of the window's picture while Qt Quick's software renderer draws it, or null.
inline QPainter* painterOf(QQuickWindow* window) {
    QSGRendererInterface* rif = window ? window->rendererInterface() : nullptr;
    return rif ? static_cast<QPainter*>(rif->getResource(window, QSGRendererInterface::PainterResource))
               : nullptr;
}

/// True when @p toWindow only moves the item by whole pixels.
inline bool onWholePixels(const QTransform& toWindow) {
    return toWindow.type() <= QTransform::TxTranslate && toWindow.dx() == std::round(toWindow.dx()) &&
           toWindow.dy() == std::round(toWindow.dy());
}

/**
 * Draws @p image (the item's picture, at the item's origin) into the part of the window that is
 * repainted, @p region (window coordinates; null or empty for all of @p bounds). Where the item lies on
 * whole pixels this goes rectangle by rectangle without a clip: a straight blend each, where a clip of
 * many rectangles would cut the picture into rows handed out to Qt's painting threads and back. Returns
 * false, having drawn nothing, where the item does not lie on whole pixels. An @p opaque picture
 * (every pixel opaque) is copied row by row.
 */
inline bool drawImageByRects(QPainter& p, const QRegion* region, const QTransform& toWindow,
                             const QRectF& bounds, const QImage& image, bool opaque = false) {
    if (!onWholePixels(toWindow) || image.isNull() || image.depth() != 32)
        return false;
    const QRegion repainted =
        (region && !region->isEmpty()) ? *region : QRegion(toWindow.mapRect(bounds).toAlignedRect());
    const qreal dpr = image.devicePixelRatio();
    // An opaque picture over the window's own picture at the same scale is a copy of rows: done here,
    // without the painter and its threads.
    QImage* target =
        p.device() && p.device()->devType() == QInternal::Image ? static_cast<QImage*>(p.device()) : nullptr;
    const bool copyRows = opaque && target && dpr == 1.0 && target->devicePixelRatio() == 1.0 &&
                          image.format() == QImage::Format_ARGB32_Premultiplied &&
                          (target->format() == QImage::Format_RGB32 ||
                           target->format() == QImage::Format_ARGB32_Premultiplied) &&
                          p.compositionMode() == QPainter::CompositionMode_SourceOver && p.opacity() == 1.0;
    if (copyRows) {
        const QRect inImage(QPoint(0, 0), image.size());
        const QPoint offset(int(toWindow.dx()), int(toWindow.dy()));
        // Written through the constant bits: the window's picture must not be detached from the painter.
        auto* bits = const_cast<uchar*>(target->constBits());
        const qsizetype stride = target->bytesPerLine();
        for (const QRect& r : repainted) {
            const QRect src = r.translated(-offset).intersected(inImage).intersected(bounds.toAlignedRect());
            const QRect dst = src.translated(offset).intersected(target->rect());
            if (dst.isEmpty())
                continue;
            const QPoint from = dst.topLeft() - offset;
            for (int y = 0; y < dst.height(); ++y)
                std::memcpy(bits + (dst.y() + y) * stride + dst.x() * 4,
                            image.constScanLine(from.y() + y) + from.x() * 4, size_t(dst.width()) * 4);
        }
        return true;
    }
    p.setClipping(false);
    p.setTransform(toWindow);
    // Each rectangle as a picture of its own over the same memory, drawn at a point: the raster engine
    // blends such a picture in one go, where a source rectangle takes its slower, threaded path.
    const QRect inImage(QPoint(0, 0), image.size());
    for (const QRect& r : repainted) {
        const QRectF inItem = QRectF(r).translated(-toWindow.dx(), -toWindow.dy()).intersected(bounds);
        const QRect src =
            QRectF(inItem.topLeft() * dpr, inItem.size() * dpr).toAlignedRect().intersected(inImage);
        if (src.isEmpty())
            continue;
        QImage part(image.constScanLine(src.y()) + src.x() * 4, src.width(), src.height(),
                    image.bytesPerLine(), image.format());
        part.setDevicePixelRatio(dpr);
        p.drawImage(QPointF(src.topLeft()) / dpr, part);
    }
    return true;
}

} // namespace window_paint
