// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/animated_background.h"

#include "widgets/aurora_background.h"
#include "widgets/autumn_background.h"
#include "widgets/bubbles_background.h"
#include "widgets/cyberpunk_grid_background.h"
#include "widgets/dark_red_background.h"
#include "widgets/deep_ocean_abyss_background.h"
#include "widgets/eclipse_background.h"
#include "widgets/ember_background.h"
#include "widgets/emerald_matrix_background.h"
#include "widgets/frost_glass_background.h"
#include "widgets/galaxy_background.h"
#include "widgets/midnight_neon_background.h"
#include "widgets/ocean_background.h"
#include "widgets/royal_amethyst_background.h"
#include "widgets/sakura_background.h"
#include "widgets/solar_flare_background.h"
#include "widgets/stars_background.h"
#include "widgets/sunset_vibe_background.h"
#include "widgets/volcano_background.h"

#include <QQuickWindow>
#include <QVariantAnimation>
#include <QtQml/qqmlinfo.h>

void SceneBaseLayer::paint(QPainter& painter, QSizeF size) const {
    const QRectF area(QPointF(0, 0), size);
    switch (kind) {
    case Kind::none:
        return;
    case Kind::linearTopToBottom:
        painter.fillRect(area, scene::linear(area.topLeft(), area.bottomLeft(),
                                             {QColor::fromRgb(from), QColor::fromRgb(to)}));
        return;
    case Kind::radial: {
        const QPointF c(centre.x() * size.width(), centre.y() * size.height());
        const double r = radius * std::min(size.width(), size.height());
        painter.fillRect(area, scene::radial(c, r, {QColor::fromRgb(from), QColor::fromRgb(to)}));
        return;
    }
    }
}

double SceneDefinition::progressFor(double v, bool boosted) const {
    if (!reacts() || !boosted)
        return v;
    return scene::frac(v * boostSpeed);
}

namespace {

using Factory = SceneDefinition (*)();

// Theme order, so that tests and screenshots list the scenes as the settings picker does.
constexpr Factory sceneFactories[] = {
    starsBackground,         galaxyBackground,       auroraBackground,     sakuraBackground,
    oceanBackground,         autumnBackground,       bubblesBackground,    emberBackground,
    emeraldMatrixBackground, midnightNeonBackground, sunsetVibeBackground, royalAmethystBackground,
    cyberpunkGridBackground, frostGlassBackground,   solarFlareBackground, deepOceanAbyssBackground,
    volcanoBackground,       eclipseBackground,      darkRedBackground,
};

} // namespace

std::optional<SceneDefinition> sceneDefinition(const QString& name) {
    for (Factory f : sceneFactories) {
        SceneDefinition d = f();
        if (d.name == name)
            return d;
    }
    return std::nullopt;
}

QStringList sceneNames() {
    QStringList names;
    for (Factory f : sceneFactories)
        names << f().name;
    return names;
}

AnimatedBackground::AnimatedBackground(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    _controller = new QVariantAnimation(this);
    _controller->setStartValue(0.0);
    _controller->setEndValue(1.0);
    _controller->setLoopCount(-1);
    connect(_controller, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { _onTick(value.toDouble()); });
    connect(_controller, &QAbstractAnimation::stateChanged, this, &AnimatedBackground::runningChanged);
    connect(this, &QQuickItem::visibleChanged, this, &AnimatedBackground::_updateRunning);
}

AnimatedBackground::~AnimatedBackground() = default;

void AnimatedBackground::setScene(const QString& name) {
    if (_definition && _definition->name == name)
        return;
    _definition = sceneDefinition(name);
    if (!_definition)
        qmlWarning(this) << "no animated background named " << name;
    _controller->stop();
    if (_definition) {
        // Forwards and back: 0 → 1 → 0 with each way taking the period.
        const bool twoWay = _definition->forwardsAndBack;
        _controller->setDuration(_definition->periodMs * (twoWay ? 2 : 1));
        _controller->setKeyValues({});
        _controller->setStartValue(0.0);
        if (twoWay)
            _controller->setKeyValueAt(0.5, 1.0);
        _controller->setEndValue(twoWay ? 0.0 : 1.0);
        // Backgrounds whose painter fills the area draw every pixel: no blending with what lies below.
        setOpaquePainting(_definition->sizedByChild || _definition->base.kind != SceneBaseLayer::Kind::none ||
                          _definition->name == QLatin1String("AutumnBackground"));
    }
    _value = 0;
    _baseCache = QImage();
    Q_EMIT sceneChanged();
    _applyFrame();
    update();
    _updateRunning();
}

void AnimatedBackground::setChild(QQuickItem* child) {
    if (_child == child)
        return;
    if (_child && _child->parentItem() == this)
        _child->setParentItem(nullptr);
    _child = child;
    if (_child) {
        _child->setParentItem(this);
        connect(_child, &QQuickItem::widthChanged, this, [this] { update(); });
        connect(_child, &QQuickItem::heightChanged, this, [this] { update(); });
        _layoutChild();
    }
    update();
    Q_EMIT childChanged();
}

void AnimatedBackground::setBoosted(bool boosted) {
    if (_boosted == boosted)
        return;
    _boosted = boosted;
    Q_EMIT boostedChanged();
    // The next frame uses the new flag; a paused background shows it as soon as it is shown again.
    _applyFrame();
}

bool AnimatedBackground::running() const {
    return _controller->state() == QAbstractAnimation::Running;
}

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
}

QRectF AnimatedBackground::_painterArea() const {
    if (_definition && _definition->sizedByChild && _child)
        return QRectF(_child->position(), _child->size());
    return QRectF(0, 0, width(), height());
}

void AnimatedBackground::paint(QPainter* painter) {
    if (!_definition)
        return;
    ++_paintCount;
    const QSizeF size(width(), height());
    if (_definition->base.kind != SceneBaseLayer::Kind::none) {
        // The base gradient depends on the size alone: paint it once per size and copy it after that.
        const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
        const QSize pixels = (size * dpr).toSize();
        if (_baseCache.size() != pixels && !pixels.isEmpty()) {
            _baseCache = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            _baseCache.setDevicePixelRatio(dpr);
            QPainter cachePainter(&_baseCache);
            _definition->base.paint(cachePainter, size);
        }
        painter->save();
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->drawImage(QPointF(0, 0), _baseCache);
        painter->restore();
    }
    const QRectF area = _painterArea();
    painter->save();
    painter->translate(area.topLeft());
    _definition->painter->render(*painter, area.size(), _progress, _paintBoosted);
    painter->restore();
}

void AnimatedBackground::componentComplete() {
    QQuickPaintedItem::componentComplete();
    _updateRunning();
}

void AnimatedBackground::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickPaintedItem::itemChange(change, data);
    if (change == ItemSceneChange) {
        _watchWindow(data.window);
        _updateRunning();
    } else if (change == ItemVisibleHasChanged) {
        _updateRunning();
    }
}

void AnimatedBackground::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        _layoutChild();
        update();
        _updateRunning();
    }
}

bool AnimatedBackground::eventFilter(QObject* watched, QEvent* event) {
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
        disconnect(_window, nullptr, this, nullptr);
    }
    _window = window;
    if (_window) {
        _window->installEventFilter(this);
        connect(_window, &QWindow::visibilityChanged, this, &AnimatedBackground::_updateRunning);
    }
}

void AnimatedBackground::_layoutChild() {
    if (!_child)
        return;
    _child->setPosition(QPointF(0, 0));
    _child->setSize(size());
}

void AnimatedBackground::_updateRunning() {
    if (_window != window())
        _watchWindow(window());
    // The window's exposure lags the Expose event by nothing: isExposed() is already current there.
    const bool shown = _definition && isComponentComplete() && isVisible() && _window &&
                       _window->isVisible() && _window->isExposed() &&
                       _window->visibility() != QWindow::Minimized && width() > 0 && height() > 0;
    const auto state = _controller->state();
    if (shown) {
        if (state == QAbstractAnimation::Stopped)
            _controller->start();
        else if (state == QAbstractAnimation::Paused)
            _controller->resume();
    } else if (state == QAbstractAnimation::Running) {
        _controller->pause();
    }
}
