// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/rounded_glow.h"

#include <QPainter>
#include <QQuickWindow>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

double smoothstep(double e0, double e1, double x) {
    if (e1 <= e0)
        return x < e0 ? 0.0 : 1.0;
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

} // namespace

namespace {
constexpr int minRepaintMs = 50;
}

RoundedGlow::RoundedGlow(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(false);
    _repaintTimer.setSingleShot(true);
    connect(&_repaintTimer, &QTimer::timeout, this, [this] { _repaintSoon(); });
}

void RoundedGlow::setColor(const QColor& c) {
    if (_color == c)
        return;
    _color = c;
    _invalidate();
}

void RoundedGlow::setGlowRadius(double r) {
    if (_glowRadius == r)
        return;
    _glowRadius = r;
    _invalidate();
}

void RoundedGlow::setSpread(double s) {
    if (_spread == s)
        return;
    _spread = s;
    _invalidate();
}

void RoundedGlow::setCornerRadius(double r) {
    if (_cornerRadius == r)
        return;
    _cornerRadius = r;
    _invalidate();
}

void RoundedGlow::_invalidate() {
    _stale = true;
    _repaintSoon();
    Q_EMIT changed();
}

void RoundedGlow::_repaintSoon() {
    if (_repaintTimer.isActive())
        return;
    const qint64 since = _sinceRepaint.isValid() ? _sinceRepaint.elapsed() : minRepaintMs;
    if (since < minRepaintMs) {
        _repaintTimer.start(int(minRepaintMs - since));
        return;
    }
    _sinceRepaint.start();
    update();
}

void RoundedGlow::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        _invalidate();
}

QImage RoundedGlow::render(QSize pixels, QColor color, double glowRadius, double spread, double cornerRadius,
                           double scale) {
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    if (!pixels.isEmpty())
        renderInto(out, color, glowRadius, spread, cornerRadius, scale);
    return out;
}

void RoundedGlow::renderInto(QImage& out, QColor color, double glowRadius, double spread, double cornerRadius,
                             double scale) {
    const int w = out.width();
    const int h = out.height();
    // The same falloff as a classic rectangular glow: along each axis a smooth step over the glow's
    // relative size, the two multiplied, then shaped by the spread and squared.
    const double logicalW = w / scale;
    const double logicalH = h / scale;
    const double inverseSpread = 1.0 - spread;
    const double relX = (inverseSpread * inverseSpread * glowRadius + cornerRadius * 2.0) / logicalW;
    const double relY = relX * (logicalW / logicalH);
    const double halfSpread = spread / 2.0;
    std::vector<float> fx(static_cast<size_t>(w));
    std::vector<float> fy(static_cast<size_t>(h));
    for (int x = 0; x < w; ++x) {
        const double u = (x + 0.5) / w;
        fx[size_t(x)] = float(smoothstep(0.0, relX, 0.5 - std::abs(0.5 - u)));
    }
    for (int y = 0; y < h; ++y) {
        const double v = (y + 0.5) / h;
        fy[size_t(y)] = float(smoothstep(0.0, relY, 0.5 - std::abs(0.5 - v)));
    }
    // Every pixel is the premultiplied colour at one of 1,024 strengths.
    constexpr int steps = 1024;
    std::array<QRgb, steps + 1> table{};
    const double a = color.alphaF();
    for (int i = 0; i <= steps; ++i) {
        const double alpha = double(i) / steps;
        double m = halfSpread >= 0.5 ? (alpha >= halfSpread ? 1.0 : 0.0)
                                     : std::clamp((alpha - halfSpread) / (1.0 - 2 * halfSpread), 0.0, 1.0);
        m = m * m * a;
        table[size_t(i)] =
            qRgba(int(std::lround(color.redF() * m * 255)), int(std::lround(color.greenF() * m * 255)),
                  int(std::lround(color.blueF() * m * 255)), int(std::lround(m * 255)));
    }
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const float row = fy[size_t(y)];
        for (int x = 0; x < w; ++x)
            line[x] = table[size_t(int(fx[size_t(x)] * row * steps))];
    }
}

void RoundedGlow::paint(QPainter* painter) {
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels = (size() * dpr).toSize();
    if (pixels.isEmpty() || _color.alpha() == 0)
        return;
    if (_stale || _picture.size() != pixels) {
        const size_t bytes = size_t(pixels.width()) * size_t(pixels.height()) * 4;
        if (_storage.size() < bytes)
            _storage.resize(bytes);
        _picture = QImage(_storage.data(), pixels.width(), pixels.height(), pixels.width() * 4,
                          QImage::Format_ARGB32_Premultiplied);
        renderInto(_picture, _color, _glowRadius, _spread, _cornerRadius, dpr);
        _picture.setDevicePixelRatio(dpr);
        _stale = false;
        ++_renderCount;
    }
    painter->drawImage(QPointF(0, 0), _picture);
}
