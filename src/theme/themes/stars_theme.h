// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "theme/app_theme.h"

/// Night sky: violet accent, mint second accent.
class StarsTheme : public AppTheme {
public:
    using AppTheme::AppTheme;

    AppThemeType type() const override { return AppThemeType::stars; }
    QColor backgroundColor() const override { return QColor::fromRgba(0xFF0B0F1A); }
    QColor primaryColor() const override { return QColor::fromRgba(0xFF7F5AF0); }
    QColor secondaryColor() const override { return QColor::fromRgba(0xFF2CB67D); }
    QColor cardColor() const override { return QColor::fromRgba(0xFF14192B); }
    // White-based, with an argument of 0x1F (31), so the outline is independent of the violet
    // accent.
    QColor cardBorderColor() const override { return white(0x1F); }
    QColor subtitleColor() const override { return white(0x8A); }
    QColor iconColor() const override { return white(0xE6); }
    QColor sliderActiveColor() const override { return primaryColor(); }
    QColor sliderInactiveColor() const override { return white(0x24); }
    ThemeGradient titleGradient() const override {
        // The end stop is a pale violet, not the mint secondary accent, so the title stays within
        // one hue.
        return {{QColor::fromRgba(0xFF7F5AF0), QColor::fromRgba(0xFFB8A4FF)},
                ThemeGradient::Direction::leftToRight};
    }
    ThemeGradient albumGradient() const override {
        // This gradient does join both accents, violet to mint, and runs diagonally while the
        // title runs left to right; the two directions are set separately.
        return {{QColor::fromRgba(0xFF7F5AF0), QColor::fromRgba(0xFF2CB67D)},
                ThemeGradient::Direction::topLeftToBottomRight};
    }
    QColor glowColor() const override { return withOpacity(0xFF7F5AF0, 35); }
    // The shadow colour comes from glowColor(), a copy of the primary violet.
    QList<ThemeShadow> cardShadow() const override { return {{glowColor(), 28, 2}}; }
};
