// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "theme/app_theme.h"

/// Deep space in indigo and purple.
class GalaxyTheme : public AppTheme {
public:
    using AppTheme::AppTheme;

    AppThemeType type() const override { return AppThemeType::galaxy; }
    QColor backgroundColor() const override { return QColor::fromRgba(0xFF090B18); }
    QColor primaryColor() const override { return QColor::fromRgba(0xFF5E60CE); }
    QColor secondaryColor() const override { return QColor::fromRgba(0xFF7400B8); }
    QColor cardColor() const override { return QColor::fromRgba(0xFF171A2E); }
    // White-based, so the card outline stays neutral and does not follow the indigo accent.
    QColor cardBorderColor() const override { return white(0x1A); }
    QColor subtitleColor() const override { return white(0xB3); }
    QColor iconColor() const override { return white(0xE6); }
    QColor sliderActiveColor() const override { return primaryColor(); }
    QColor sliderInactiveColor() const override { return white(0x24); }
    ThemeGradient titleGradient() const override {
        // Copies of the primary and secondary accents; a change to either method has to be
        // repeated here.
        return {{QColor::fromRgba(0xFF5E60CE), QColor::fromRgba(0xFF7400B8)},
                ThemeGradient::Direction::leftToRight};
    }
    ThemeGradient albumGradient() const override {
        // Ends in a mint (128, 255, 219) that contrasts with the purples of the rest of the
        // palette; neither stop is tied to primaryColor() or secondaryColor().
        return {{QColor::fromRgba(0xFF6930C3), QColor::fromRgba(0xFF80FFDB)},
                ThemeGradient::Direction::leftToRight};
    }
    QColor glowColor() const override { return withOpacity(0xFF5E60CE, 35); }
    // The glow supplies the colour of the one shadow, so the indigo literal is not needed a third
    // time.
    QList<ThemeShadow> cardShadow() const override { return {{glowColor(), 30, 2}}; }
};
