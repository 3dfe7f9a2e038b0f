// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/animated_background.h"

#include "widgets/scene_painters.h"
#include "widgets/window_paint.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QVariantAnimation>
#include <QtQml/qqmlinfo.h>

// Draws an animated scene behind a child item. A table ties each scene name to a base layer,
// timing and a painter, and the item turns elapsed time into progress for that painter. A timer
// tick sets the controller's time, the resulting value reaches _onTick, _applyFrame works out the
// progress and requests a repaint, and paint() copies the cached base and runs the painter on top.
// The clock is started only through _updateRunning, so changes of scene, size, window, visibility
// or frozen state end there.
void SceneBaseLayer::paint(QPainter& painter, QSizeF size) const {
    const QRectF area(QPointF(0, 0), size);
    switch (kind) {
    case Kind::none:
        return;
    case Kind::linearTopToBottom:
        // fromRgb ignores the alpha byte, so table colours written as 0x040614 come out opaque;
        // fromRgba would make them transparent.
        painter.fillRect(area, scene::linear(area.topLeft(), area.bottomLeft(),
                                             {QColor::fromRgb(from), QColor::fromRgb(to)}));
        return;
    case Kind::radial: {
        const QPointF c(centre.x() * size.width(), centre.y() * size.height());
        // The radius is a factor of the shorter side: 1.5 on a 1280 × 800 area gives 1200 pixels.
        const double r = radius * std::min(size.width(), size.height());
        painter.fillRect(area, scene::radial(c, r, {QColor::fromRgb(from), QColor::fromRgb(to)}));
        return;
    }
    }
}

// Scenes that do not react, or are not boosted, keep the value as it is. Otherwise it is scaled
// first: 0.75 at speed 1.6 hands 1.2 to scene::frac.
double SceneDefinition::progressFor(double v, bool boosted) const {
    if (!reacts() || !boosted)
        return v;
    return scene::frac(v * boostSpeed);
}

namespace {

// For scenes whose painter supplies the whole picture. Each row using it also sets sized by child
// or fills area, which setScene needs to treat the item as opaque.
SceneBaseLayer noBase() {
    return {};
}
SceneBaseLayer linear(QRgb top, QRgb bottom) {
    return {SceneBaseLayer::Kind::linearTopToBottom, top, bottom};
}
// The centre is given in fractions of the area, so {0.5, 1.0} is the middle of the bottom edge.
SceneBaseLayer radial(QRgb inner, QRgb outer, QPointF centre, double radius) {
    return {SceneBaseLayer::Kind::radial, inner, outer, centre, radius};
}

const QList<SceneDefinition>& sceneTable() {
    // Theme order, so that tests and screenshots list the scenes as the settings picker does. Columns:
    // name, period (ms), boost speed, forwards and back, base layer, sized by child, fills area, painter,
    // frames per second plain, boosted, resting and resting boosted. The painters are stateless and, like the
    // table, live as long as the process: the table is never destroyed, so no painter is left behind unowned
    // at exit. 60 frames a second where particles move faster than about 150 pixels a second at 1280 × 800:
    // the matrix streaks, and boosted the galaxy's outer arms, embers, abyss bubbles and dark-red embers. 20
    // frames a second for the slow drifts (a period of ten seconds or more, nothing faster than about 80
    // pixels a second) while they are not boosted: a third fewer pictures, and the eye sees no step; 12 while
    // nobody touches the window (the last column, 0 for the same rate): still a drift, at steps of under 7
    // pixels.
    // clang-format off
    static const auto* scenes = new QList<SceneDefinition>{
        {QStringLiteral("StarsBackground"),          20000, 1.6, false, linear(0x040614, 0x010204),                  false, false, new StarsPainter, 20, 30, 12, 20},
        {QStringLiteral("GalaxyBackground"),         30000, 1.7, false, radial(0x1B0A38, 0x030108, {0.5, 0.5}, 1.5), false, false, new GalaxyPainter, 20, 60, 12, 0},
        {QStringLiteral("AuroraBackground"),         12000, 0,   false, linear(0x02131C, 0x010408),                  false, false, new AuroraPainter, 20, 20, 12, 0},
        {QStringLiteral("SakuraBackground"),         10000, 1.6, false, linear(0x180A14, 0x0A0308),                  false, false, new SakuraPainter, 20, 30, 12, 20},
        {QStringLiteral("OceanBackground"),          8000,  1.6, false, linear(0x03162C, 0x01060E),                  false, false, new OceanPainter, 30, 30, 0, 0},
        {QStringLiteral("AutumnBackground"),         10000, 0,   false, noBase(),                                     false, true,  new AutumnPainter, 20, 20, 12, 0},
        {QStringLiteral("BubblesBackground"),        9000,  1.6, false, linear(0x04151F, 0x010609),                  false, false, new BubblesPainter, 30, 30, 0, 0},
        {QStringLiteral("EmberBackground"),          7000,  1.8, false, radial(0x220C04, 0x080201, {0.5, 1.0}, 1.3), false, false, new EmberPainter, 30, 60, 0, 0},
        {QStringLiteral("EmeraldMatrixBackground"),  5000,  1.9, false, linear(0x021008, 0x000502),                  false, false, new MatrixPainter, 60, 60, 0, 0},
        {QStringLiteral("MidnightNeonBackground"),   6000,  1.8, true,  radial(0x240A38, 0x08020F, {0.5, 0.5}, 1.3), false, false, new MidnightNeonPainter, 30, 30, 0, 0},
        {QStringLiteral("SunsetVibeBackground"),     12000, 1.6, false, noBase(),                                     true,  false, new SunsetPainter, 20, 30, 12, 20},
        {QStringLiteral("RoyalAmethystBackground"),  9000,  1.7, false, radial(0x261042, 0x090314, {1.0, 0.0}, 1.4), false, false, new AmethystPainter, 30, 30, 0, 0},
        {QStringLiteral("CyberpunkGridBackground"),  5000,  1.8, false, linear(0x041018, 0x020508),                  false, false, new CyberpunkPainter, 30, 30, 0, 0},
        {QStringLiteral("FrostGlassBackground"),     8000,  1.5, false, linear(0x06101E, 0x02050A),                  false, false, new FrostPainter, 30, 30, 0, 0},
        {QStringLiteral("SolarFlareBackground"),     8000,  0,   false, radial(0x3D0E02, 0x0A0201, {0.5, 1.0}, 1.3), false, false, new SolarPainter, 30, 30, 0, 0},
        {QStringLiteral("DeepOceanAbyssBackground"), 9000,  1.5, false, noBase(),                                     true,  false, new AbyssPainter, 30, 60, 0, 0},
        {QStringLiteral("VolcanoBackground"),        6000,  0,   false, radial(0x2C0A0A, 0x0C0202, {0.5, 1.0}, 1.3), false, false, new VolcanoPainter, 30, 30, 0, 0},
        {QStringLiteral("EclipseBackground"),        14000, 1.6, false, noBase(),                                     true,  false, new EclipsePainter, 20, 30, 12, 20},
        {QStringLiteral("DarkRedBackground"),        9000,  1.7, false, noBase(),                                     true,  false, new DarkRedPainter, 30, 60, 0, 0},
    };
    // clang-format on
    return *scenes;
}

} // namespace

// Exact, case-sensitive match. The result is a copy of the row, but its painter pointer still
// refers to the one shared painter.
std::optional<SceneDefinition> sceneDefinition(const QString& name) {
    for (const SceneDefinition& d : sceneTable()) {
        if (d.name == name)
            return d;
    }
    return std::nullopt;
}

QStringList sceneNames() {
    QStringList names;
    for (const SceneDefinition& d : sceneTable())
        names << d.name;
    return names;
}

SceneFrameClock& SceneFrameClock::instance() {
    static auto* clock = new SceneFrameClock;
    return *clock;
}

AnimatedBackground::AnimatedBackground(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    _controller = new QVariantAnimation(this);
    _controller->setStartValue(0.0);
    _controller->setEndValue(1.0);
    _controller->setLoopCount(-1);
    connect(_controller, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { _onTick(value.toDouble()); });
    // The controller is never started: it maps time to its value, and the frame clock sets its time.
    _frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&_frameTimer, &QTimer::timeout, this, &AnimatedBackground::_frameTick);
    connect(this, &QQuickItem::visibleChanged, this, &AnimatedBackground::_updateRunning);
    _restTimer.setSingleShot(true);
    _restTimer.setInterval(4000);
    connect(&_restTimer, &QTimer::timeout, this, [this] { _setResting(true); });
    _restTimer.start();
}

AnimatedBackground::~AnimatedBackground() = default;

// An unknown name clears the scene and logs a warning; the item then paints nothing and its clock
// stays stopped, yet sceneChanged is still emitted.
void AnimatedBackground::setScene(const QString& name) {
    if (_definition && _definition->name == name)
        return;
    _definition = sceneDefinition(name);
    if (!_definition)
        qmlWarning(this) << "no animated background named " << name;
    // Stop before zeroing: _stopClock adds the elapsed time to _clockBaseMs, so the other order
    // would start the new scene part of the way in.
    _stopClock();
    _clockBaseMs = 0;
    if (_definition) {
        // Forwards and back: 0 → 1 → 0 with each way taking the period.
        const bool twoWay = _definition->forwardsAndBack;
        // A 6000 ms two-way scene gets a 12000 ms loop and reaches 1.0 at its middle.
        _controller->setDuration(_definition->periodMs * (twoWay ? 2 : 1));
        // Drops the keys of the previous scene; a leftover key at 0.5 would bend the value of a
        // one-way scene.
        _controller->setKeyValues({});
        _controller->setStartValue(0.0);
        if (twoWay)
            _controller->setKeyValueAt(0.5, 1.0);
        _controller->setEndValue(twoWay ? 0.0 : 1.0);
        // Backgrounds whose painter fills the area draw every pixel: no blending with what lies below.
        setOpaquePainting(_definition->sizedByChild || _definition->base.kind != SceneBaseLayer::Kind::none ||
                          _definition->fillsArea);
    }
    _value = 0;
    // The cache is checked by size only, so without this a new scene at the same size would keep
    // the old gradient.
    _baseCache = QImage();
    _updateFrameInterval();
    Q_EMIT sceneChanged();
    _applyFrame();
    // _applyFrame returns early when progress and flag are unchanged, such as 0 to 0, so the new
    // scene needs its own repaint request.
    update();
    _updateRunning();
}

void AnimatedBackground::setChild(QQuickItem* child) {
    if (_child == child)
        return;
    // Detaches the old child only if it still belongs here; it may have been given another parent
    // since. It is not deleted.
    if (_child && _child->parentItem() == this)
        _child->setParentItem(nullptr);
    _child = child;
    if (_child) {
        _child->setParentItem(this);
        // A scene sized by its child paints over the child's rectangle, so a resize of the child
        // calls for a new picture.
        connect(_child, &QQuickItem::widthChanged, this, [this] { update(); });
        connect(_child, &QQuickItem::heightChanged, this, [this] { update(); });
        _layoutChild();
    }
    update();
    Q_EMIT childChanged();
}

// The flag is stored and announced for every scene, but _applyFrame masks it for scenes that do
// not react, so those are not repainted.
void AnimatedBackground::setBoosted(bool boosted) {
    if (_boosted == boosted)
        return;
    _boosted = boosted;
    Q_EMIT boostedChanged();
    // The next frame uses the new flag; a paused background shows it as soon as it is shown again.
    _updateFrameInterval();
    _applyFrame();
}

// Freezing banks the elapsed time, so the animation resumes from the same moment when released.
void AnimatedBackground::setFrozen(bool frozen) {
    if (_frozen == frozen)
        return;
    _frozen = frozen;
    Q_EMIT frozenChanged();
    _updateRunning();
}

void AnimatedBackground::setRestAfterMs(int ms) {
    if (_restTimer.interval() == ms)
        return;
    _restTimer.start(ms);
    Q_EMIT restingChanged();
}

void AnimatedBackground::_setResting(bool resting) {
    if (_resting == resting)
        return;
    _resting = resting;
    _updateFrameInterval();
    Q_EMIT restingChanged();
}

void AnimatedBackground::_updateFrameInterval() {
    if (!_definition)
        return;
    const int interval = _definition->frameIntervalMs(_boosted, _resting);
    if (_frameTimer.interval() != interval)
        _frameTimer.setInterval(interval);
}

void AnimatedBackground::_startClock() {
    // Restarting a running clock would discard the time it has not yet banked.
    if (_frameTimer.isActive())
        return;
    _clock.start();
    _frameTimer.start();
    Q_EMIT runningChanged();
}

void AnimatedBackground::_stopClock() {
    if (!_frameTimer.isActive())
        return;
    // Keeps the position across pauses: 3000 ms banked plus 500 ms run leaves 3500 ms for the next
    // start.
    _clockBaseMs += _clock.elapsed();
    _frameTimer.stop();
    Q_EMIT runningChanged();
}

void AnimatedBackground::_frameTick() {
    const int duration = _controller->duration();
    // Also guards the modulo below against division by zero.
    if (duration <= 0)
        return;
    // Kept within one loop: the controller's value is periodic and the time stays small.
    const qint64 t = (_clockBaseMs + _clock.elapsed()) % duration;
    // With a 9000 ms loop, 8500 ms banked and 700 ms elapsed give 200 ms. The remainder is below
    // an int duration, so the cast cannot overflow.
    _controller->setCurrentTime(int(t));
}

// Feeds a value in by the same path as the timer but leaves the clock alone, so the next tick
// replaces it.
void AnimatedBackground::setControllerValue(double v) {
    _onTick(v);
}

void AnimatedBackground::_onTick(double v) {
    _value = v;
    _applyFrame();
}

void AnimatedBackground::_applyFrame() {
    if (!_definition)
        return;
    const bool b = _definition->reacts() && _boosted;
    const double p = _definition->progressFor(_value, b);
    // A new picture only when the progress or the flag changed.
    if (p == _progress && b == _paintBoosted)
        return;
    _progress = p;
    _paintBoosted = b;
    update();
    Q_EMIT progressChanged();
    if (_frameTimer.isActive())
        Q_EMIT SceneFrameClock::instance().ticked();
}

// The child's position is already in this item's coordinates because setChild makes it a child
// item. With no child the whole item is used.
QRectF AnimatedBackground::_painterArea() const {
    if (_definition && _definition->sizedByChild && _child)
        return QRectF(_child->position(), _child->size());
    return QRectF(0, 0, width(), height());
}

namespace {

/// What one frame of the scene needs, copied from the element so that it can be painted anywhere.
struct SceneFrame {
    const ScenePainter* painter = nullptr;
    QImage base; ///< the base gradient (and the still layer when stillCached) at the item's size
    bool stillCached = false;
    QRectF area; ///< the painter's area in the item
    double progress = 0;
    bool boosted = false;

    void paint(QPainter& p, bool withBase = true) const {
        if (!painter)
            return;
        if (withBase && !base.isNull()) {
            p.save();
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(QPointF(0, 0), base);
            p.restore();
        }
        p.save();
        p.translate(area.topLeft());
        if (!stillCached)
            painter->renderStill(p, area.size());
        painter->render(p, area.size(), progress, boosted);
        p.restore();
    }
};

/// The scene on Qt Quick's software renderer: painted straight into the window's picture, within the
/// region the renderer repaints, instead of into a texture of its own that is then copied there (a
/// full-window copy fewer per frame).
class SceneRenderNode : public QSGRenderNode {
public:
    explicit SceneRenderNode(QQuickWindow* window) : _window(window) {}

    SceneFrame frame;
    QSizeF size;
    bool opaque = false;

    void render(const RenderState* state) override {
        QPainter* p = window_paint::painterOf(_window);
        if (!p)
            return;
        const QRegion* clip = state->clipRegion();
        const QTransform toWindow = matrix()->toTransform();
        p->setOpacity(inheritedOpacity());
        const bool baseByRects = p->opacity() == 1.0 && window_paint::drawImageByRects(
                                                            *p, clip, toWindow, rect(), frame.base, opaque);
        // The clip must be set before the transform: the region is in the window's coordinates.
        if (clip && !clip->isEmpty())
            p->setClipRegion(*clip, Qt::ReplaceClip);
        p->setTransform(toWindow);
        p->setRenderHint(QPainter::Antialiasing);
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        p->setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
        frame.paint(*p, !baseByRects);
    }
    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override {
        return opaque ? RenderingFlags(BoundedRectRendering | OpaqueRendering)
                      : RenderingFlags(BoundedRectRendering);
    }
    QRectF rect() const override { return QRectF(QPointF(0, 0), size); }

private:
    QPointer<QQuickWindow> _window;
};

} // namespace

void AnimatedBackground::_ensureBaseCache() {
    if (!_definition || _definition->base.kind == SceneBaseLayer::Kind::none)
        return;
    // The base gradient (and the scene's still layer) depend on the size alone: painted once per size
    // and copied after that.
    const QSizeF size(width(), height());
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels = (size * dpr).toSize();
    if (_baseCache.size() == pixels || pixels.isEmpty())
        return;
    _baseCache = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    _baseCache.setDevicePixelRatio(dpr);
    _baseCache.fill(Qt::transparent);
    QPainter cachePainter(&_baseCache);
    _definition->base.paint(cachePainter, size);
    if (_stillCached())
        _definition->painter->renderStill(cachePainter, size);
}

bool AnimatedBackground::_stillCached() const {
    // The still layer goes into the cache of an opaque base layer whose place it shares.
    return _definition && _definition->painter->hasStill() && !_definition->sizedByChild &&
           _definition->base.kind != SceneBaseLayer::Kind::none;
}

void AnimatedBackground::paint(QPainter* painter) {
    if (!_definition)
        return;
    ++_paintCount;
    _ensureBaseCache();
    SceneFrame{_definition->painter, _baseCache, _stillCached(), _painterArea(), _progress, _paintBoosted}
        .paint(*painter);
}

QSGNode* AnimatedBackground::updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) {
    QQuickWindow* w = window();
    if (!w || w->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        return QQuickPaintedItem::updatePaintNode(old, data);
    if (!_definition || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    auto* node = static_cast<SceneRenderNode*>(old);
    if (!node)
        node = new SceneRenderNode(w);
    ++_paintCount;
    _ensureBaseCache();
    node->frame = {_definition->painter, _baseCache, _stillCached(),
                   _painterArea(),       _progress,  _paintBoosted};
    node->size = QSizeF(width(), height());
    node->opaque = opaquePainting();
    node->markDirty(QSGNode::DirtyMaterial);
    return node;
}

void AnimatedBackground::paintScene(QPainter& painter) const {
    if (!_definition)
        return;
    const QSizeF size(width(), height());
    _definition->base.paint(painter, size);
    const QRectF area = _painterArea();
    painter.save();
    painter.translate(area.topLeft());
    _definition->painter->renderStill(painter, area.size());
    _definition->painter->render(painter, area.size(), _progress, _paintBoosted);
    painter.restore();
}

// Earlier calls to _updateRunning during QML creation found the component incomplete, so this is
// the first chance to start the clock.
void AnimatedBackground::componentComplete() {
    QQuickPaintedItem::componentComplete();
    _updateRunning();
}

void AnimatedBackground::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickPaintedItem::itemChange(change, data);
    if (change == ItemSceneChange) {
        // The window is null when the item leaves a scene; watching null detaches from the old
        // one.
        _watchWindow(data.window);
        _updateRunning();
    } else if (change == ItemVisibleHasChanged) {
        _updateRunning();
    }
}

void AnimatedBackground::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A move alone changes neither the picture nor whether the clock may run. A resize can do
    // both, since an empty item stops it.
    if (newGeometry.size() != oldGeometry.size()) {
        _layoutChild();
        update();
        _updateRunning();
    }
}

bool AnimatedBackground::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _window) {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TabletMove:
            // Someone uses the window: the scene keeps its full rate until it is left alone again.
            _setResting(false);
            _restTimer.start();
            break;
        default:
            break;
        }
    }
    if (watched == _window &&
        (event->type() == QEvent::Expose || event->type() == QEvent::Show || event->type() == QEvent::Hide))
        _updateRunning();
    return QQuickPaintedItem::eventFilter(watched, event);
}

void AnimatedBackground::_watchWindow(QWindow* window) {
    if (_window == window)
        return;
    if (_window) {
        _window->removeEventFilter(this);
        // Null signal and slot act as wildcards, dropping every connection from the old window to
        // this item.
        disconnect(_window, nullptr, this, nullptr);
    }
    _window = window;
    if (_window) {
        _window->installEventFilter(this);
        connect(_window, &QWindow::visibilityChanged, this, &AnimatedBackground::_updateRunning);
    }
}

// Pins the child to the full item, overriding any position or size it had.
void AnimatedBackground::_layoutChild() {
    if (!_child)
        return;
    _child->setPosition(QPointF(0, 0));
    _child->setSize(size());
}

void AnimatedBackground::_updateRunning() {
    // Catches a window change that has not come through itemChange, so the checks below look at
    // the current window.
    if (_window != window())
        _watchWindow(window());
    // The window's exposure lags the Expose event by nothing: isExposed() is already current there.
    const bool shown = _definition && isComponentComplete() && isVisible() && _window &&
                       _window->isVisible() && _window->isExposed() &&
                       _window->visibility() != QWindow::Minimized && width() > 0 && height() > 0;
    // Both calls do nothing when the clock is already in that state, so this method can be called
    // after any change.
    if (shown && !_frozen)
        _startClock();
    else
        _stopClock();
}
