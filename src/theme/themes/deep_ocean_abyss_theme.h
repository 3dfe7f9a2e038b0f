// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "theme/app_theme.h"

/// The abyss: near-black with sky-blue light.
class DeepOceanAbyssTheme : public AppTheme {
public:
    using AppTheme::AppTheme;

    // The enumerator is deepOcean, shorter than the class name, so a search for the class name
    // alone does not find the places that use the value.
    AppThemeType type() const override { return AppThemeType::deepOcean; }
    QColor backgroundColor() const override { return QColor::fromRgba(0xFF01040A); }
    QColor primaryColor() const override { return QColor::fromRgba(0xFF0EA5E9); }
    QColor secondaryColor() const override { return QColor::fromRgba(0xFF0284C7); }
    QColor cardColor() const override { return QColor::fromRgba(0xFF050E1A); }
    // The same sky blue as primaryColor(), written out again; the two literals have to be changed
    // together.
    QColor cardBorderColor() const override { return withOpacity(0xFF0EA5E9, 30); }
    QColor subtitleColor() const override { return white(0xB3); }
    QColor iconColor() const override { return white(0xE6); }
    QColor sliderActiveColor() const override { return primaryColor(); }
    QColor sliderInactiveColor() const override { return white(0x24); }
    ThemeGradient titleGradient() const override {
        // Ends in a lighter blue than the primary, while secondaryColor() is darker than it and
        // appears in neither gradient.
        return {{QColor::fromRgba(0xFF0EA5E9), QColor::fromRgba(0xFF38BDF8)},
                ThemeGradient::Direction::topLeftToBottomRight};
    }
    ThemeGradient albumGradient() const override {
        // Starts at a dark navy and arrives at the primary accent, so this end stop also depends
        // on the accent literal.
        return {{QColor::fromRgba(0xFF03224C), QColor::fromRgba(0xFF0EA5E9)},
                ThemeGradient::Direction::topLeftToBottomRight};
    }
    QColor glowColor() const override { return withOpacity(0xFF0EA5E9, 40); }
    QList<ThemeShadow> cardShadow() const override { return {{glowColor(), 25, 1}}; }
};
