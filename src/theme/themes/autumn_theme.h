// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "theme/app_theme.h"

/// Falling leaves in orange and rust.
class AutumnTheme : public AppTheme {
public:
    using AppTheme::AppTheme;

    // Gives the autumn look as literal colours that match the autumn row of the palette table; the
    // two are separate copies.
    AppThemeType type() const override { return AppThemeType::autumn; }
    QColor backgroundColor() const override { return QColor::fromRgba(0xFF22140A); }
    QColor primaryColor() const override { return QColor::fromRgba(0xFFFF9800); }
    QColor secondaryColor() const override { return QColor::fromRgba(0xFFFF5722); }
    QColor cardColor() const override { return QColor::fromRgba(0xFF382214); }
    // Alpha 0x1A is 26 of 255, about 10% white, so the card shows through its border.
    QColor cardBorderColor() const override { return white(0x1A); }
    QColor subtitleColor() const override { return white(0xB3); }
    QColor iconColor() const override { return white(0xE6); }
    QColor sliderActiveColor() const override { return primaryColor(); }
    QColor sliderInactiveColor() const override { return white(0x24); }
    ThemeGradient titleGradient() const override {
        // Repeats the primary and secondary colours as literals, from left to right, so editing
        // those two methods leaves this gradient as it was.
        return {{QColor::fromRgba(0xFFFF9800), QColor::fromRgba(0xFFFF5722)},
                ThemeGradient::Direction::leftToRight};
    }
    ThemeGradient albumGradient() const override {
        return {{QColor::fromRgba(0xFFFFB300), QColor::fromRgba(0xFFD84315)},
                ThemeGradient::Direction::leftToRight};
    }
    QColor glowColor() const override { return withOpacity(0xFFFF9800, 35); }
    // The shadow takes its colour from glowColor(), orange at alpha 89, with blur 28 and spread 2.
    QList<ThemeShadow> cardShadow() const override { return {{glowColor(), 28, 2}}; }
};
