// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "theme/app_theme.h"

/// Cyan and hot pink over a neon grid.
class CyberpunkGridTheme : public AppTheme {
public:
    using AppTheme::AppTheme;

    // Identifies this palette by its enumerator, so the class and AppThemeType::cyberpunkGrid have
    // to stay paired one to one.
    AppThemeType type() const override { return AppThemeType::cyberpunkGrid; }
    // fromRgba reads 0xAARRGGBB and keeps the alpha byte, so the leading FF makes the colour
    // opaque; 0x00050511 would give a fully transparent one.
    QColor backgroundColor() const override { return QColor::fromRgba(0xFF050511); }
    QColor primaryColor() const override { return QColor::fromRgba(0xFF06B6D4); }
    QColor secondaryColor() const override { return QColor::fromRgba(0xFFEC4899); }
    QColor cardColor() const override { return QColor::fromRgba(0xFF0A0F24); }
    // Repeats the cyan literal instead of calling primaryColor(), so a new accent has to be
    // entered here, in both gradients and in glowColor() as well.
    QColor cardBorderColor() const override { return withOpacity(0xFF06B6D4, 30); }
    QColor subtitleColor() const override { return white(0xB3); }
    QColor iconColor() const override { return white(0xE6); }
    QColor sliderActiveColor() const override { return primaryColor(); }
    QColor sliderInactiveColor() const override { return white(0x24); }
    ThemeGradient titleGradient() const override {
        return {{QColor::fromRgba(0xFF06B6D4), QColor::fromRgba(0xFFEC4899)},
                ThemeGradient::Direction::topLeftToBottomRight};
    }
    ThemeGradient albumGradient() const override {
        return {{QColor::fromRgba(0xFF3B0764), QColor::fromRgba(0xFF06B6D4)},
                ThemeGradient::Direction::topLeftToBottomRight};
    }
    QColor glowColor() const override { return withOpacity(0xFF06B6D4, 40); }
    // One shadow in the list, tinted by glowColor(), so a changed glow reaches the card without an
    // edit here.
    QList<ThemeShadow> cardShadow() const override { return {{glowColor(), 25, 1}}; }
};
