// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "theme/app_theme.h"

/// Eclipse blue with a violet corona, the second accent from its title gradient.
class EclipseTheme : public AppTheme {
public:
    using AppTheme::AppTheme;

    AppThemeType type() const override { return AppThemeType::eclipse; }
    QColor backgroundColor() const override { return QColor::fromRgba(0xFF05050A); }
    QColor primaryColor() const override { return QColor::fromRgba(0xFF3B82F6); }
    QColor secondaryColor() const override { return QColor::fromRgba(0xFF8B5CF6); }
    QColor cardColor() const override { return QColor::fromRgba(0xFF0E0E1A); }
    // A neutral border made from white, not from the accent, so changing primaryColor() leaves the
    // card outline as it is.
    QColor cardBorderColor() const override { return white(0x1A); }
    QColor subtitleColor() const override { return white(0xB3); }
    QColor iconColor() const override { return white(0xE6); }
    QColor sliderActiveColor() const override { return primaryColor(); }
    QColor sliderInactiveColor() const override { return white(0x24); }
    ThemeGradient titleGradient() const override {
        // The two stops are copies of primaryColor() and secondaryColor(), in that order; edit
        // them along with those methods.
        return {{QColor::fromRgba(0xFF3B82F6), QColor::fromRgba(0xFF8B5CF6)},
                ThemeGradient::Direction::topLeftToBottomRight};
    }
    ThemeGradient albumGradient() const override {
        // Only the second stop is the primary accent; the dark indigo at the start is used nowhere
        // else in the class.
        return {{QColor::fromRgba(0xFF1E1B4B), QColor::fromRgba(0xFF3B82F6)},
                ThemeGradient::Direction::topLeftToBottomRight};
    }
    QColor glowColor() const override { return withOpacity(0xFF3B82F6, 35); }
    // Takes its colour from glowColor(), which in turn holds a copy of the primary blue, so the
    // shadow follows the glow and not primaryColor() directly.
    QList<ThemeShadow> cardShadow() const override { return {{glowColor(), 30, 2}}; }
};
