// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QGradient>
#include <QPainter>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>

/**
 * @brief A small deterministic generator: the same seed yields the same sequence on every run.
 *
 * Scenes recreate it with their fixed seed at the start of every frame, so each particle draws the
 * same base values frame after frame and the picture is a pure function of the progress.
 */
class SceneRandom {
public:
    explicit SceneRandom(std::uint64_t seed) : _state(seed) {}

    /// The next value, uniform in [0, 1).
    double next() {
        // SplitMix64: tiny, fast and well mixed; its sequence is fixed by the algorithm.
        std::uint64_t z = (_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        return double(z >> 11) * 0x1.0p-53;
    }

private:
    std::uint64_t _state;
};

/// Helpers shared by the scene painters: colours, the wrapping remainder, gradients.
namespace scene {

inline constexpr double pi = std::numbers::pi;
inline constexpr double twoPi = 2 * std::numbers::pi;

// Named colours of the scenes.
inline constexpr QRgb amber = 0xFFC107;
inline constexpr QRgb deepOrange = 0xFF5722;
inline constexpr QRgb cyan = 0x00BCD4;
inline constexpr QRgb cyanAccent = 0x18FFFF;
inline constexpr QRgb redAccent = 0xFF5252;
inline constexpr QRgb orangeAccent = 0xFFAB40;
inline constexpr QRgb yellowAccent = 0xFFFF00;
inline constexpr QRgb white = 0xFFFFFF;
inline constexpr QRgb black = 0x000000;

/// #RRGGBB at an opacity in [0, 1] (clamped).
inline QColor color(QRgb rgb, double opacity = 1.0) {
    QColor c = QColor::fromRgb(rgb);
    c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return c;
}
/// Black at opacity 0.
inline QColor transparent() {
    return QColor(0, 0, 0, 0);
}

/// a mod m as a remainder in [0, m); an empty extent maps everything to 0.
inline double mod(double a, double m) {
    if (!(m > 0))
        return 0;
    double r = std::fmod(a, m);
    if (r < 0)
        r += m;
    return r >= m ? 0 : r;
}
/// The part after the decimal point.
inline double frac(double v) {
    return v - std::floor(v);
}

/// Evenly spaced stops over the given colours.
QGradientStops evenStops(std::initializer_list<QColor> colors);
/// A radial gradient of radius @p r at @p c through evenly spaced colours.
QRadialGradient radial(QPointF c, double r, std::initializer_list<QColor> colors);
/// A linear gradient from @p from to @p to through evenly spaced colours (clamped beyond the ends).
QLinearGradient linear(QPointF from, QPointF to, std::initializer_list<QColor> colors);

} // namespace scene

/**
 * @brief Paints one animated scene from its progress and boosted flag alone.
 *
 * Painters keep no state: everything on the picture is recomputed each frame from (p, boosted) and
 * the area's size, so one shared instance per scene serves every view.
 */
class ScenePainter {
public:
    virtual ~ScenePainter() = default;

    /// Paints the scene into the rectangle (0, 0, size) with anti-aliasing on; the still layer is not
    /// part of it (see renderStill()).
    void render(QPainter& painter, QSizeF size, double progress, bool boosted) const;
    /// Paints the part of the scene that never moves, under render()'s picture. It depends on the size
    /// alone, so the element paints it once per size into the cache of its base layer.
    void renderStill(QPainter& painter, QSizeF size) const;
    /// True when the scene has a still layer.
    virtual bool hasStill() const { return false; }

protected:
    virtual void paint(QPainter& painter, double w, double h, double p, bool boosted) const = 0;
    virtual void paintStill(QPainter& painter, double w, double h) const {
        Q_UNUSED(painter);
        Q_UNUSED(w);
        Q_UNUSED(h);
    }
};

/// A filled circle, the most common shape of the scenes.
inline void fillCircle(QPainter& painter, QPointF c, double r, const QBrush& brush) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawEllipse(c, r, r);
}

/**
 * @brief Strokes a long open line as short pieces that draw the same picture.
 *
 * The raster engine's anti-aliasing rasteriser slows down sharply on one long outline (a full-width
 * wave costs several times its pieces together). The pieces meet in the middle of a segment, where
 * both sides share the segment's direction, with flat ends that abut exactly; the line's own two ends
 * keep the pen's cap, painted as that cap's shape. Each piece but the last ends at such a seam, so the
 * joins at the points keep the pen's join style.
 */
void strokeInPieces(QPainter& painter, const QPolygonF& points, const QPen& pen, int segmentsPerPiece = 3);

/// Paints the cap @p pen would put at the end @p end of a line arriving there in direction @p dir.
void paintCap(QPainter& painter, QPointF end, QPointF dir, const QPen& pen);
