// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/rounded_glow.h"

#include "widgets/animated_background.h"
#include "widgets/window_paint.h"

#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QQuickWindow>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Computes a rounded glow pixel by pixel on the CPU and limits how often that happens. A changed
// property or size marks the picture stale and asks for a repaint, which runs at once, on a later
// scene tick or when the fallback timer ends. The repaint then reaches _ensurePicture, which
// renders again only if the picture is stale or its pixel size differs. With the software renderer
// a render node draws the result into the window; otherwise the painted item's usual path calls
// paint.
double smoothstep(double e0, double e1, double x) {
    if (e1 <= e0)
        return x < e0 ? 0.0 : 1.0;
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

} // namespace

namespace {
// A glow that changes joins the next frame a scene draws anyway once this long has passed since its
// last picture, and asks for a frame of its own only when none came within fallbackMs: about 20
// pictures a second either way, without a frame of their own between the scene's.
constexpr int minRepaintMs = 40;
constexpr int fallbackMs = 60;
} // namespace

RoundedGlow::RoundedGlow(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(false);
    _repaintTimer.setSingleShot(true);
    connect(&_repaintTimer, &QTimer::timeout, this, &RoundedGlow::_repaintNow);
    // A tick only brings forward a repaint that is already waiting. With the last repaint at 0 ms
    // and a change at 16 ms, the timer is set for 44 ms; a tick at 32 ms is too early, one at 48
    // ms repaints and stops the timer.
    connect(&SceneFrameClock::instance(), &SceneFrameClock::ticked, this, [this] {
        if (_repaintTimer.isActive() && _sinceRepaint.elapsed() >= minRepaintMs)
            _repaintNow();
    });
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

// Further changes while the timer runs are absorbed by the waiting repaint, which reads the newest
// values when it paints.
void RoundedGlow::_repaintSoon() {
    if (_repaintTimer.isActive())
        return;
    // Before the first repaint the clock is invalid; counting that as a full wait lets the first
    // change paint without delay.
    const qint64 since = _sinceRepaint.isValid() ? _sinceRepaint.elapsed() : fallbackMs;
    if (since >= fallbackMs) {
        _repaintNow();
        return;
    }
    _repaintTimer.start(int(fallbackMs - since));
}

void RoundedGlow::_repaintNow() {
    _repaintTimer.stop();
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
    // The new image is uninitialised, which is fine because renderInto writes every pixel. An
    // empty size skips it, as the falloff divides by width and height.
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
    // Both axes fade over the same logical distance. With glow radius 20, spread 0, corner radius
    // 10 and a 100 by 50 area, relX is 40 / 100 = 0.4 and relY is 0.4 * 2 = 0.8, again 40 units.
    const double relX = (inverseSpread * inverseSpread * glowRadius + cornerRadius * 2.0) / logicalW;
    const double relY = relX * (logicalW / logicalH);
    const double halfSpread = spread / 2.0;
    std::vector<float> fx(static_cast<size_t>(w));
    std::vector<float> fy(static_cast<size_t>(h));
    for (int x = 0; x < w; ++x) {
        const double u = (x + 0.5) / w;
        // The last argument is the distance to the nearer edge as a fraction of the width, at most
        // 0.5 in the middle. A relative size above 0.5 therefore never reaches full strength: 0.8
        // peaks at about 0.68.
        fx[size_t(x)] = float(smoothstep(0.0, relX, 0.5 - std::abs(0.5 - u)));
    }
    for (int y = 0; y < h; ++y) {
        const double v = (y + 0.5) / h;
        fy[size_t(y)] = float(smoothstep(0.0, relY, 0.5 - std::abs(0.5 - v)));
    }
    // Every pixel is the premultiplied colour at one of 1,024 strengths.
    constexpr int steps = 1024;
    // One entry more than steps, because a product of exactly 1 gives index 1,024.
    std::array<QRgb, steps + 1> table{};
    const double a = color.alphaF();
    for (int i = 0; i <= steps; ++i) {
        const double alpha = double(i) / steps;
        // Strengths up to half the spread become transparent and the rest is stretched back to
        // 0..1. Spread 0.4 turns 0.6 into (0.6 - 0.2) / 0.6 = 0.67, squared 0.44. From spread 1 on
        // the divisor would be zero or negative, so a hard step replaces it.
        double m = halfSpread >= 0.5 ? (alpha >= halfSpread ? 1.0 : 0.0)
                                     : std::clamp((alpha - halfSpread) / (1.0 - 2 * halfSpread), 0.0, 1.0);
        m = m * m * a;
        table[size_t(i)] =
            qRgba(int(std::lround(color.redF() * m * 255)), int(std::lround(color.greenF() * m * 255)),
                  int(std::lround(color.blueF() * m * 255)), int(std::lround(m * 255)));
    }
    // Across the middle of each row the falloff along x is full: one value, filled in.
    const auto full = std::find(fx.begin(), fx.end(), 1.0f);
    // The full range is fullFrom up to but excluding fullTo: width 100 and relX 0.25 give 25 and
    // 75. If no column reaches 1, both equal the width and the first loop below paints the whole
    // row.
    const int fullFrom = int(full - fx.begin());
    const int fullTo =
        full == fx.end() ? fullFrom : w - int(std::find(fx.rbegin(), fx.rend(), 1.0f) - fx.rbegin());
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const float row = fy[size_t(y)];
        for (int x = 0; x < fullFrom; ++x)
            line[x] = table[size_t(int(fx[size_t(x)] * row * steps))];
        std::fill(line + fullFrom, line + fullTo, table[size_t(int(1.0f * row * steps))]);
        for (int x = fullTo; x < w; ++x)
            line[x] = table[size_t(int(fx[size_t(x)] * row * steps))];
    }
}

bool RoundedGlow::_ensurePicture() {
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels = (size() * dpr).toSize();
    if (pixels.isEmpty() || _color.alpha() == 0)
        return false;
    if (_stale || _picture.size() != pixels) {
        const size_t bytes = size_t(pixels.width()) * size_t(pixels.height()) * 4;
        if (_storage.size() < bytes)
            _storage.resize(bytes);
        // The image borrows _storage without owning it, so it must be made anew after a resize,
        // which may move the memory. The buffer never shrinks here, so a smaller picture uses just
        // its beginning.
        _picture = QImage(_storage.data(), pixels.width(), pixels.height(), pixels.width() * 4,
                          QImage::Format_ARGB32_Premultiplied);
        renderInto(_picture, _color, _glowRadius, _spread, _cornerRadius, dpr);
        // Lets the picture draw at the item's logical size: 150 pixels at ratio 1.5 cover 100
        // units.
        _picture.setDevicePixelRatio(dpr);
        _stale = false;
        ++_renderCount;
    }
    return true;
}

void RoundedGlow::paint(QPainter* painter) {
    if (_ensurePicture())
        painter->drawImage(QPointF(0, 0), _picture);
}

namespace {

/// The glow on the software renderer: its picture drawn straight into the window where the window is
/// repainted, not first copied into a texture of the item's own.
class GlowNode : public QSGRenderNode {
public:
    explicit GlowNode(QQuickWindow* window) : _window(window) {}

    QPixmap picture;
    QSizeF size;

    void render(const RenderState* state) override {
        QPainter* p = window_paint::painterOf(_window);
        if (!p || picture.isNull())
            return;
        const QRegion* clip = state->clipRegion();
        // The clip goes in before the item's transform, because setClipRegion maps its region
        // through the transform in force at that moment.
        if (clip && !clip->isEmpty())
            p->setClipRegion(*clip, Qt::ReplaceClip);
        p->setTransform(matrix()->toTransform());
        p->setOpacity(inheritedOpacity());
        p->drawPixmap(QPointF(0, 0), picture);
    }
    StateFlags changedStates() const override { return {}; }
    // Promises the scene graph that drawing stays inside rect(), so size has to be updated
    // together with the picture.
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return QRectF(QPointF(0, 0), size); }

private:
    QPointer<QQuickWindow> _window;
};

} // namespace

QSGNode* RoundedGlow::updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) {
    QQuickWindow* w = window();
    if (!w || w->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        return QQuickPaintedItem::updatePaintNode(old, data);
    if (!_ensurePicture()) {
        // Returning null tells the scene graph there is no node any more; the old one has to be
        // deleted here.
        delete old;
        return nullptr;
    }
    auto* node = old ? static_cast<GlowNode*>(old) : new GlowNode(w);
    node->picture = QPixmap::fromImage(_picture);
    node->size = size();
    // The scene graph does not notice plain field changes, so without this mark the old picture
    // could stay on screen.
    node->markDirty(QSGNode::DirtyMaterial);
    return node;
}
