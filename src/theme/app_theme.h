// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "theme/theme_type.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

/// A two- or three-colour linear gradient, evenly spread, clamped at the ends.
struct ThemeGradient {
    enum class Direction {
        topLeftToBottomRight, ///< diagonal, corner to corner
        leftToRight,          ///< centre of the left edge to centre of the right edge
    };
    QList<QColor> colors;
    Direction direction = Direction::leftToRight;

    bool operator==(const ThemeGradient&) const = default;
};

/// The glow under cards: glow colour, no offset, blur radius and spread per theme.
struct ThemeShadow {
    QColor color;
    qreal blurRadius = 0;
    qreal spreadRadius = 0;
};

/// The colours, gradients, card shadow and scene of one theme: one row of the palette table.
struct ThemePalette {
    AppThemeType type;
    QColor background;
    QColor card;
    QColor primary;
    QColor secondary;
    QColor cardBorder;
    QColor subtitle;
    QColor sliderInactive;
    QColor glow;
    qreal shadowBlur = 0;
    qreal shadowSpread = 0;
    ThemeGradient title;
    ThemeGradient album;
    /// The animated background painted behind the main screens ("StarsBackground").
    const char* scene = "";
};

/// The palettes of all 19 themes, in picker order.
const QList<ThemePalette>& themePalettes();

/// One visual theme: a fixed set of colours, gradients and a card shadow, plus the animated scene
/// painted behind the main screens. Themes are constants made from their palette; QML reads them as
/// properties.
class AppTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Themes come from AppThemeManager.current")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor CONSTANT)
    Q_PROPERTY(QColor primaryColor READ primaryColor CONSTANT)
    Q_PROPERTY(QColor secondaryColor READ secondaryColor CONSTANT)
    Q_PROPERTY(QColor cardColor READ cardColor CONSTANT)
    Q_PROPERTY(QColor cardBorderColor READ cardBorderColor CONSTANT)
    Q_PROPERTY(QColor textColor READ textColor CONSTANT)
    Q_PROPERTY(QColor subtitleColor READ subtitleColor CONSTANT)
    Q_PROPERTY(QColor iconColor READ iconColor CONSTANT)
    Q_PROPERTY(QColor sliderActiveColor READ sliderActiveColor CONSTANT)
    Q_PROPERTY(QColor sliderInactiveColor READ sliderInactiveColor CONSTANT)
    Q_PROPERTY(QColor glowColor READ glowColor CONSTANT)
    Q_PROPERTY(qreal shadowBlurRadius READ shadowBlurRadius CONSTANT)
    Q_PROPERTY(qreal shadowSpreadRadius READ shadowSpreadRadius CONSTANT)
    Q_PROPERTY(QVariantList titleGradientColors READ titleGradientColors CONSTANT)
    Q_PROPERTY(bool titleGradientDiagonal READ titleGradientDiagonal CONSTANT)
    Q_PROPERTY(QVariantList albumGradientColors READ albumGradientColors CONSTANT)
    Q_PROPERTY(bool albumGradientDiagonal READ albumGradientDiagonal CONSTANT)
    Q_PROPERTY(QString backgroundScene READ backgroundScene CONSTANT)

public:
    explicit AppTheme(const ThemePalette& palette, QObject* parent = nullptr)
        : QObject(parent), _palette(palette) {}

    AppThemeType type() const { return _palette.type; }
    QString name() const { return appThemeTypeName(type()); }

    QColor backgroundColor() const { return _palette.background; }
    QColor primaryColor() const { return _palette.primary; }
    QColor secondaryColor() const { return _palette.secondary; }
    QColor cardColor() const { return _palette.card; }
    QColor cardBorderColor() const { return _palette.cardBorder; }
    QColor textColor() const { return QColor(0xFF, 0xFF, 0xFF); }
    QColor subtitleColor() const { return _palette.subtitle; }
    QColor iconColor() const { return white(0xE6); }
    QColor sliderActiveColor() const { return _palette.primary; }
    QColor sliderInactiveColor() const { return _palette.sliderInactive; }
    ThemeGradient titleGradient() const { return _palette.title; }
    ThemeGradient albumGradient() const { return _palette.album; }
    QColor glowColor() const { return _palette.glow; }
    /// The card shadow: a list of one shadow in the glow colour.
    QList<ThemeShadow> cardShadow() const {
        return {{_palette.glow, _palette.shadowBlur, _palette.shadowSpread}};
    }

    /// @brief The name of the animated scene painted behind the main screens, with the content on top
    /// (a `SceneBackground`'s scene, "StarsBackground").
    QString backgroundScene() const { return QString::fromLatin1(_palette.scene); }

    qreal shadowBlurRadius() const { return _palette.shadowBlur; }
    qreal shadowSpreadRadius() const { return _palette.shadowSpread; }
    QVariantList titleGradientColors() const { return toVariant(titleGradient()); }
    bool titleGradientDiagonal() const {
        return titleGradient().direction == ThemeGradient::Direction::topLeftToBottomRight;
    }
    QVariantList albumGradientColors() const { return toVariant(albumGradient()); }
    bool albumGradientDiagonal() const {
        return albumGradient().direction == ThemeGradient::Direction::topLeftToBottomRight;
    }

    /// The colour @p argb at @p percent of its opacity ("20% of 0xFFFFC1DC").
    static QColor withOpacity(QRgb argb, int percent) {
        QColor c = QColor::fromRgba(argb);
        c.setAlpha(qRound(c.alpha() * percent / 100.0));
        return c;
    }
    /// White at an alpha byte (white10 = 0x1A, white12 = 0x1F, white54 = 0x8A, white70 = 0xB3).
    static QColor white(int alpha) { return QColor(0xFF, 0xFF, 0xFF, alpha); }

private:
    static QVariantList toVariant(const ThemeGradient& g) {
        QVariantList list;
        for (const QColor& c : g.colors)
            list << QVariant::fromValue(c);
        return list;
    }

    const ThemePalette& _palette;
};

/// The theme object of @p type: one constant instance per palette, alive for the whole process.
AppTheme* appThemeFor(AppThemeType type);
