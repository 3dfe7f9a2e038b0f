// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "theme/app_theme.h"

/// Sunset orange into pink.
class SunsetVibeTheme : public AppTheme {
public:
    using AppTheme::AppTheme;

    AppThemeType type() const override { return AppThemeType::sunsetVibe; }
    QColor backgroundColor() const override { return QColor::fromRgba(0xFF140813); }
    QColor primaryColor() const override { return QColor::fromRgba(0xFFF97316); }
    QColor secondaryColor() const override { return QColor::fromRgba(0xFFDB2777); }
    QColor cardColor() const override { return QColor::fromRgba(0xFF220E21); }
    // Carries the primary orange as its own literal, as glowColor() and both gradients do.
    QColor cardBorderColor() const override { return withOpacity(0xFFF97316, 30); }
    QColor subtitleColor() const override { return white(0xB3); }
    QColor iconColor() const override { return white(0xE6); }
    // Reads the accent through primaryColor() and so cannot drift from it.
    QColor sliderActiveColor() const override { return primaryColor(); }
    QColor sliderInactiveColor() const override { return white(0x24); }
    ThemeGradient titleGradient() const override {
        // Orange to pink, the two accents in order; this is the only place besides
        // secondaryColor() where the pink is written.
        return {{QColor::fromRgba(0xFFF97316), QColor::fromRgba(0xFFDB2777)},
                ThemeGradient::Direction::topLeftToBottomRight};
    }
    ThemeGradient albumGradient() const override {
        // Replaces the pink with a dark purple as the first stop and ends in the orange that opens
        // the title gradient.
        return {{QColor::fromRgba(0xFF701A75), QColor::fromRgba(0xFFF97316)},
                ThemeGradient::Direction::topLeftToBottomRight};
    }
    QColor glowColor() const override { return withOpacity(0xFFF97316, 40); }
    // Glow and shadow share one colour source, so tune the strength in glowColor().
    QList<ThemeShadow> cardShadow() const override { return {{glowColor(), 25, 1}}; }
};
