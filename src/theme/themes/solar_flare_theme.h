// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "theme/app_theme.h"

/// Solar orange and amber.
class SolarFlareTheme : public AppTheme {
public:
    using AppTheme::AppTheme;

    AppThemeType type() const override { return AppThemeType::solarFlare; }
    QColor backgroundColor() const override { return QColor::fromRgba(0xFF160602); }
    QColor primaryColor() const override { return QColor::fromRgba(0xFFFF6D00); }
    QColor secondaryColor() const override { return QColor::fromRgba(0xFFFF3D00); }
    QColor cardColor() const override { return QColor::fromRgba(0xFF260F05); }
    // The accent orange again, written as a literal, so it does not follow an edit of
    // primaryColor().
    QColor cardBorderColor() const override { return withOpacity(0xFFFF6D00, 30); }
    QColor subtitleColor() const override { return white(0xB3); }
    QColor iconColor() const override { return white(0xE6); }
    QColor sliderActiveColor() const override { return primaryColor(); }
    QColor sliderInactiveColor() const override { return white(0x24); }
    ThemeGradient titleGradient() const override {
        // Runs from the primary orange to amber. The redder secondaryColor() is not a stop here or
        // in the album gradient.
        return {{QColor::fromRgba(0xFFFF6D00), QColor::fromRgba(0xFFFFC107)},
                ThemeGradient::Direction::topLeftToBottomRight};
    }
    ThemeGradient albumGradient() const override {
        // Starts at a dark red and ends at the primary orange, the colour the title gradient
        // starts from.
        return {{QColor::fromRgba(0xFFB71C1C), QColor::fromRgba(0xFFFF6D00)},
                ThemeGradient::Direction::topLeftToBottomRight};
    }
    QColor glowColor() const override { return withOpacity(0xFFFF6D00, 40); }
    // A one-element list: the outer braces build the QList and the inner ones the ThemeShadow,
    // coloured by glowColor().
    QList<ThemeShadow> cardShadow() const override { return {{glowColor(), 25, 1}}; }
};
