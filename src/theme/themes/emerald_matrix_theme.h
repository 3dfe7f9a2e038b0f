// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "theme/app_theme.h"

/// Green code rain.
class EmeraldMatrixTheme : public AppTheme {
public:
    using AppTheme::AppTheme;

    AppThemeType type() const override { return AppThemeType::emeraldMatrix; }
    QColor backgroundColor() const override { return QColor::fromRgba(0xFF021008); }
    QColor primaryColor() const override { return QColor::fromRgba(0xFF00E676); }
    QColor secondaryColor() const override { return QColor::fromRgba(0xFF10B981); }
    QColor cardColor() const override { return QColor::fromRgba(0xFF061A0E); }
    // The accent green with 20 as the opacity argument, half of the 40 that glowColor() passes for
    // the same colour.
    QColor cardBorderColor() const override { return withOpacity(0xFF00E676, 20); }
    QColor subtitleColor() const override { return white(0xB3); }
    QColor iconColor() const override { return white(0xE6); }
    // Delegates to primaryColor(), so the active part of a slider changes with the accent by
    // itself.
    QColor sliderActiveColor() const override { return primaryColor(); }
    QColor sliderInactiveColor() const override { return white(0x24); }
    ThemeGradient titleGradient() const override {
        // The end stop 0xFF34D399 is close to secondaryColor() but is a separate, lighter green;
        // changing the secondary accent does not change the title.
        return {{QColor::fromRgba(0xFF00E676), QColor::fromRgba(0xFF34D399)},
                ThemeGradient::Direction::topLeftToBottomRight};
    }
    ThemeGradient albumGradient() const override {
        // From dark green up to the primary accent, which is repeated here as a literal.
        return {{QColor::fromRgba(0xFF064E3B), QColor::fromRgba(0xFF00E676)},
                ThemeGradient::Direction::topLeftToBottomRight};
    }
    QColor glowColor() const override { return withOpacity(0xFF00E676, 40); }
    // The list holds one shadow, coloured by the glow.
    QList<ThemeShadow> cardShadow() const override { return {{glowColor(), 25, 1}}; }
};
