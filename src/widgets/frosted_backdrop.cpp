// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/frosted_backdrop.h"

#include "widgets/animated_background.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include <cmath>
#include <vector>

namespace {

// An eighth of the size: a blur this wide (15 to 18 pixels) looks the same made there and scaled up
// smoothly, at a sixty-fourth of the pixels.
constexpr double smallScale = 0.125;
// Largest difference per channel, on the 0 to 255 scale, that still counts as the same picture: a
// change of 3 is ignored, a change of 4 is shown.
constexpr int visibleStep = 3;

/// One box pass of half-width @p r along a line of @p n pixels, @p stride apart, clamped at the ends.
void boxLine(QRgb* line, int n, int stride, int r, std::vector<QRgb>& scratch) {
    if (r <= 0 || n <= 1)
        return;
    scratch.resize(size_t(n));
    // The results overwrite the line while the window still needs the old pixels, so it reads from
    // this copy.
    for (int i = 0; i < n; ++i)
        scratch[size_t(i)] = line[i * stride];
    const int width = 2 * r + 1;
    auto at = [&](int i) { return scratch[size_t(std::clamp(i, 0, n - 1))]; };
    int sa = 0, sr = 0, sg = 0, sb = 0;
    // Sums the window around pixel 0. Positions before the line repeat its first pixel: with r = 2
    // that pixel is counted three times, for -2, -1 and 0.
    for (int i = -r; i <= r; ++i) {
        const QRgb p = at(i);
        sa += qAlpha(p), sr += qRed(p), sg += qGreen(p), sb += qBlue(p);
    }
    for (int i = 0; i < n; ++i) {
        // Adding half the width rounds to the nearest value instead of down: a sum of 13 over 5
        // pixels gives (13 + 2) / 5 = 3.
        const int half = width / 2;
        line[i * stride] =
            qRgba((sr + half) / width, (sg + half) / width, (sb + half) / width, (sa + half) / width);
        // Moving on by one pixel drops the leftmost value and takes in the next one on the right,
        // so the cost per pixel does not grow with r.
        const QRgb out = at(i - r), in = at(i + r + 1);
        sa += qAlpha(in) - qAlpha(out);
        sr += qRed(in) - qRed(out);
        sg += qGreen(in) - qGreen(out);
        sb += qBlue(in) - qBlue(out);
    }
}

} // namespace

FrostedBackdrop::FrostedBackdrop(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // Only the interval is set here; _updateRunning starts the timer once there is a source and
    // the panel can be seen.
    _timer.setInterval(250);
    connect(&_timer, &QTimer::timeout, this, &FrostedBackdrop::_tick);
}

FrostedBackdrop::~FrostedBackdrop() = default;

void FrostedBackdrop::setSource(QQuickItem* source) {
    if (_source == source)
        return;
    // The guarded pointer turns null when the item is destroyed. The next _make then finds no
    // scene and drops the picture.
    _source = source;
    Q_EMIT sourceChanged();
    _restyle();
}

void FrostedBackdrop::setBaseColor(const QColor& c) {
    if (_baseColor == c)
        return;
    _baseColor = c;
    _restyle();
}

void FrostedBackdrop::setTint(const QColor& c) {
    if (_tint == c)
        return;
    _tint = c;
    _restyle();
}

void FrostedBackdrop::setRadius(double r) {
    if (_radius == r)
        return;
    _radius = r;
    Q_EMIT styleChanged();
    // The radius only shapes the outline filled in paint, so the picture stays valid and a repaint
    // is enough.
    update();
}

void FrostedBackdrop::setBlurRadius(double r) {
    if (_blurRadius == r)
        return;
    _blurRadius = r;
    _restyle();
}

void FrostedBackdrop::setIntervalMs(int ms) {
    if (_timer.interval() == ms)
        return;
    _timer.setInterval(ms);
    Q_EMIT styleChanged();
}

void FrostedBackdrop::_restyle() {
    Q_EMIT styleChanged();
    // Collected: several properties change together when a theme changes.
    QMetaObject::invokeMethod(
        this, [this] { refresh(); }, Qt::QueuedConnection);
    _updateRunning();
}

AnimatedBackground* FrostedBackdrop::_scene() const {
    if (!_source)
        return nullptr;
    if (auto* scene = qobject_cast<AnimatedBackground*>(_source.data()))
        return scene;
    // Searches breadth first: children are appended at the end and taken from the front, so the
    // scene nearest to the source wins over one nested deeper.
    QList<QQuickItem*> pending = _source->childItems();
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeFirst();
        if (auto* scene = qobject_cast<AnimatedBackground*>(item))
            return scene;
        pending += item->childItems();
    }
    return nullptr;
}

// Forcing skips both the unchanged-scene check and the visible-difference check. A panel that is
// hidden, empty or without a scene still gets no new picture.
void FrostedBackdrop::refresh() {
    _make(true);
}

void FrostedBackdrop::_tick() {
    // While nobody touches the window its scene drifts at its resting rate, and the blurred copy of a
    // drift is renewed at half the rate: every picture made repaints the panel and all it holds.
    const AnimatedBackground* scene = _scene();
    // The first resting tick is skipped and the second goes on, so 250 ms becomes 500 ms. The
    // counter stands still while the scene is not resting.
    if (scene && scene->resting() && (++_restingTicks % 2) != 0)
        return;
    _make(false);
}

// Paints the scene small, blurs it, tints it, and swaps it in when it is forced, has a new place
// or size, or looks different. The order matters: the blur needs the untinted scene with its
// margin, and the comparison needs the finished picture.
void FrostedBackdrop::_make(bool force) {
    AnimatedBackground* scene = _scene();
    if (!scene || width() <= 0 || height() <= 0 || !isVisible()) {
        // Only a missing scene drops the picture, and paint then falls back to the flat tint. A
        // hidden or empty panel keeps its last picture for when it returns.
        if (!scene && !_shown.isNull()) {
            _shown = QImage();
            update();
        }
        return;
    }
    const QRectF area = mapRectToItem(scene, QRectF(0, 0, width(), height()));
    // Nothing that shapes the picture has moved since the last one was made, so the painting and
    // blurring can be spared. Style changes are not checked here; they come in through refresh,
    // which forces.
    if (!force && !_shown.isNull() && area == _shownArea && scene->progress() == _madeProgress &&
        scene->effectiveBoosted() == _madeBoosted)
        return;
    _madeProgress = scene->progress();
    _madeBoosted = scene->effectiveBoosted();

    const double smallBlur = _blurRadius * smallScale;
    // For a blur radius of 15 the small blur is 1.875, times 1.5 is 2.81, rounded up to 3, plus 1
    // gives a margin of 4. A panel of 400 by 200 then needs a picture of 50 + 8 by 25 + 8 pixels.
    const int margin = int(std::ceil(smallBlur * 1.5)) + 1;
    const QSize smallSize(int(std::ceil(area.width() * smallScale)) + 2 * margin,
                          int(std::ceil(area.height() * smallScale)) + 2 * margin);
    QImage picture(smallSize, QImage::Format_ARGB32_Premultiplied);
    picture.fill(_baseColor);
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        // The transforms reach a scene point in reverse order: the area's corner moves to the
        // origin, everything shrinks, then shifts by the margin. The corner thus lands on pixel
        // (margin, margin). The enclosing block ends the painter before the blur writes to the
        // same pixels.
        p.translate(margin, margin);
        p.scale(smallScale, smallScale);
        p.translate(-area.topLeft());
        scene->paintScene(p);
    }
    blur(picture, smallBlur);
    {
        // The tint goes over the blur at the small size: a flat colour over a picture scaled up is the
        // colour over the small picture scaled up.
        QPainter p(&picture);
        p.fillRect(picture.rect(), _tint);
    }
    ++_renderCount;
    const bool sameFrame = !_shown.isNull() && _shown.size() == picture.size() && area == _shownArea;
    // The comparison is with the picture on show, not the last one made, so small steps of a slow
    // drift add up until they pass the threshold. The signal is still sent because renderCount has
    // grown.
    if (!force && sameFrame && !visiblyDifferent(picture, _shown, visibleStep)) {
        Q_EMIT pictureChanged();
        return;
    }
    _shown = std::move(picture);
    _shownArea = area;
    _margin = margin;
    ++_shownCount;
    update();
    Q_EMIT pictureChanged();
}

void FrostedBackdrop::blur(QImage& image, double radius) {
    if (radius <= 0 || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three boxes whose widths give a Gaussian of sigma = radius / 2.
    const double sigma = radius / 2.0;
    // Width of the ideal box for three equal passes. It is rarely a whole odd number, so a
    // narrower and a wider box are mixed. For radius 1.875, sigma is 0.9375 and the ideal 2.125,
    // which gives widths 1 and 3; m is about 1.68, so two passes use width 1 (no change) and one
    // uses width 3.
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int lower = int(std::floor(ideal));
    // A box must have an odd width to be centred on its pixel; an even one would shift the
    // picture.
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = (12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0);
    const int nLower = int(std::lround(m));
    std::vector<QRgb> scratch;
    const int w = image.width();
    const int h = image.height();
    // Step from one row to the next in pixels. The column passes use it as their stride.
    const int stride = int(image.bytesPerLine() / 4);
    auto* bits = reinterpret_cast<QRgb*>(image.bits());
    for (int pass = 0; pass < 3; ++pass) {
        const int r = ((pass < nLower ? lower : upper) - 1) / 2;
        for (int y = 0; y < h; ++y)
            boxLine(bits + y * stride, w, 1, r, scratch);
        for (int x = 0; x < w; ++x)
            boxLine(bits + x, h, stride, r, scratch);
    }
}

// Pictures of unequal size or format count as different, as their pixels cannot be paired.
// Otherwise the search ends at the first pixel with a channel beyond the threshold.
bool FrostedBackdrop::visiblyDifferent(const QImage& a, const QImage& b, int threshold) {
    if (a.size() != b.size() || a.format() != b.format())
        return true;
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (la[x] == lb[x])
                continue;
            if (std::abs(qRed(la[x]) - qRed(lb[x])) > threshold ||
                std::abs(qGreen(la[x]) - qGreen(lb[x])) > threshold ||
                std::abs(qBlue(la[x]) - qBlue(lb[x])) > threshold ||
                std::abs(qAlpha(la[x]) - qAlpha(lb[x])) > threshold)
                return true;
        }
    }
    return false;
}

void FrostedBackdrop::paint(QPainter* painter) {
    if (width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, width(), height()), _radius, _radius);
    if (_shown.isNull()) {
        painter->fillPath(shape, _tint);
        return;
    }
    // The small picture scaled up onto the panel: its margin lies outside, around the edges.
    QBrush brush(_shown);
    // Maps small pixels to the item: (pixel - margin) * 8. With a margin of 4, pixel 4 lands on 0
    // and pixel 54 on 400.
    QTransform toItem;
    toItem.scale(1.0 / smallScale, 1.0 / smallScale);
    toItem.translate(-_margin, -_margin);
    // A panel that moved since the picture was made shows it where it was made until the next one.
    brush.setTransform(toItem);
    painter->fillPath(shape, brush);
}

void FrostedBackdrop::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickPaintedItem::itemChange(change, data);
    if (change == ItemSceneChange) {
        // The window is null when the item leaves its scene. The unique connection keeps a return
        // to the same window from adding a second one.
        if (data.window)
            connect(data.window, &QWindow::visibilityChanged, this, &FrostedBackdrop::_updateRunning,
                    Qt::UniqueConnection);
        _updateRunning();
    } else if (change == ItemVisibleHasChanged) {
        _updateRunning();
        // Catches up at once, so a panel that reappears does not show an old picture until the
        // next tick.
        if (isVisible())
            _make(false);
    }
}

void FrostedBackdrop::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry != oldGeometry) {
        // Queued so that the picture is made after the current layout step. When several changes
        // queue several calls, the later ones find the same area and progress and return early.
        QMetaObject::invokeMethod(
            this, [this] { _make(false); }, Qt::QueuedConnection);
        _updateRunning();
    }
}

void FrostedBackdrop::_updateRunning() {
    QQuickWindow* w = window();
    const bool shown = _source && isVisible() && w && w->isVisible() &&
                       w->visibility() != QWindow::Minimized && width() > 0 && height() > 0;
    // A running timer is left alone: starting it again would restart its countdown, and a panel
    // being resized steadily might never reach a tick.
    if (shown && !_timer.isActive())
        _timer.start();
    else if (!shown)
        _timer.stop();
}
