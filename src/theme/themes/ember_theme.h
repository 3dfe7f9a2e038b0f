// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "theme/app_theme.h"

/// Glowing coals.
class EmberTheme : public AppTheme {
public:
    using AppTheme::AppTheme;

    AppThemeType type() const override { return AppThemeType::ember; }
    QColor backgroundColor() const override { return QColor::fromRgba(0xFF0F0B0A); }
    QColor primaryColor() const override { return QColor::fromRgba(0xFFFF7043); }
    QColor secondaryColor() const override { return QColor::fromRgba(0xFFFFB300); }
    QColor cardColor() const override { return QColor::fromRgba(0xFF241816); }
    // White-based like the subtitle and icon colours, which keeps the outline independent of the
    // orange accent.
    QColor cardBorderColor() const override { return white(0x1A); }
    QColor subtitleColor() const override { return white(0xB3); }
    QColor iconColor() const override { return white(0xE6); }
    QColor sliderActiveColor() const override { return primaryColor(); }
    QColor sliderInactiveColor() const override { return white(0x24); }
    ThemeGradient titleGradient() const override {
        // Primary orange to secondary amber, running left to right; the album gradient uses the
        // same direction, so change both to keep them aligned.
        return {{QColor::fromRgba(0xFFFF7043), QColor::fromRgba(0xFFFFB300)},
                ThemeGradient::Direction::leftToRight};
    }
    ThemeGradient albumGradient() const override {
        // Neither stop equals an accent colour of this class, so a new primary or secondary does
        // not touch this gradient.
        return {{QColor::fromRgba(0xFFD84315), QColor::fromRgba(0xFFFF9800)},
                ThemeGradient::Direction::leftToRight};
    }
    QColor glowColor() const override { return withOpacity(0xFFFF7043, 35); }
    // A single shadow that picks up whatever glowColor() returns.
    QList<ThemeShadow> cardShadow() const override { return {{glowColor(), 30, 2}}; }
};
