// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "theme/theme_type.h"

#include <QColor>
#include <QFile>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QUrl>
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

/// One visual theme: a fixed set of colours, gradients and a card shadow, plus the animated scene
/// painted behind the main screens. Themes are stateless constants; QML reads them as properties.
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
    Q_PROPERTY(QUrl backgroundScene READ backgroundScene CONSTANT)

public:
    using QObject::QObject;

    virtual AppThemeType type() const = 0;
    QString name() const { return appThemeTypeName(type()); }

    virtual QColor backgroundColor() const = 0;
    virtual QColor primaryColor() const = 0;
    virtual QColor secondaryColor() const = 0;
    virtual QColor cardColor() const = 0;
    virtual QColor cardBorderColor() const = 0;
    virtual QColor textColor() const { return QColor(0xFF, 0xFF, 0xFF); }
    virtual QColor subtitleColor() const = 0;
    virtual QColor iconColor() const = 0;
    virtual QColor sliderActiveColor() const = 0;
    virtual QColor sliderInactiveColor() const = 0;
    virtual ThemeGradient titleGradient() const = 0;
    virtual ThemeGradient albumGradient() const = 0;
    virtual QColor glowColor() const = 0;
    /// The card shadow: a list of one shadow in the glow colour.
    virtual QList<ThemeShadow> cardShadow() const = 0;

    /**
     * @brief The QML scene painted behind the main screens, with the content on top.
     *
     * By default the view named after the type ("StarsBackground", "DeepOceanBackground") when the
     * module holds one; empty otherwise, and ThemeBackground then paints backgroundColor alone.
     */
    virtual QUrl backgroundScene() const {
        QString view = name();
        view[0] = view[0].toUpper();
        const QString path = QStringLiteral(":/Tembro/%1Background.qml").arg(view);
        return QFile::exists(path) ? QUrl(QStringLiteral("qrc") + path) : QUrl();
    }

    qreal shadowBlurRadius() const { return cardShadow().value(0).blurRadius; }
    qreal shadowSpreadRadius() const { return cardShadow().value(0).spreadRadius; }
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
};

/// The theme object of @p type: one constant instance per theme class, alive for the whole process.
AppTheme* appThemeFor(AppThemeType type);
