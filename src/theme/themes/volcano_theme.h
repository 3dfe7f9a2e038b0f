// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "theme/app_theme.h"

/// Lava reds and amber.
class VolcanoTheme : public AppTheme {
public:
    using AppTheme::AppTheme;

    AppThemeType type() const override { return AppThemeType::volcano; }
    QColor backgroundColor() const override { return QColor::fromRgba(0xFF100303); }
    QColor primaryColor() const override { return QColor::fromRgba(0xFFEF4444); }
    QColor secondaryColor() const override { return QColor::fromRgba(0xFFB91C1C); }
    QColor cardColor() const override { return QColor::fromRgba(0xFF1F0606); }
    // Repeats the primary red; keep it equal to primaryColor() when the accent changes.
    QColor cardBorderColor() const override { return withOpacity(0xFFEF4444, 30); }
    QColor subtitleColor() const override { return white(0xB3); }
    QColor iconColor() const override { return white(0xE6); }
    QColor sliderActiveColor() const override { return primaryColor(); }
    // The argument is 0x1F (31), set apart from the subtitle and icon values, so the unfilled
    // track can be tuned alone.
    QColor sliderInactiveColor() const override { return white(0x1F); }
    ThemeGradient titleGradient() const override {
        // Moves from red to amber, a colour found only in this gradient; the dark red of
        // secondaryColor() is not used as a stop.
        return {{QColor::fromRgba(0xFFEF4444), QColor::fromRgba(0xFFF59E0B)},
                ThemeGradient::Direction::topLeftToBottomRight};
    }
    ThemeGradient albumGradient() const override {
        // Dark red to the primary red, with no amber.
        return {{QColor::fromRgba(0xFF7F1D1D), QColor::fromRgba(0xFFEF4444)},
                ThemeGradient::Direction::topLeftToBottomRight};
    }
    QColor glowColor() const override { return withOpacity(0xFFEF4444, 40); }
    // One shadow, tinted with the red that glowColor() returns.
    QList<ThemeShadow> cardShadow() const override { return {{glowColor(), 25, 1}}; }
};
