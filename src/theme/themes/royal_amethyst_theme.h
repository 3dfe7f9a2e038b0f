// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "theme/app_theme.h"

/// Amethyst purples.
class RoyalAmethystTheme : public AppTheme {
public:
    using AppTheme::AppTheme;

    AppThemeType type() const override { return AppThemeType::royalAmethyst; }
    QColor backgroundColor() const override { return QColor::fromRgba(0xFF090314); }
    QColor primaryColor() const override { return QColor::fromRgba(0xFFC084FC); }
    QColor secondaryColor() const override { return QColor::fromRgba(0xFFE879F9); }
    QColor cardColor() const override { return QColor::fromRgba(0xFF140A24); }
    // Primary purple with 30 as the opacity argument; a changed accent has to be copied here by
    // hand.
    QColor cardBorderColor() const override { return withOpacity(0xFFC084FC, 30); }
    QColor subtitleColor() const override { return white(0xB3); }
    QColor iconColor() const override { return white(0xE6); }
    // The one use of the accent that goes through primaryColor(), so it needs no edit of its own.
    QColor sliderActiveColor() const override { return primaryColor(); }
    QColor sliderInactiveColor() const override { return white(0x24); }
    ThemeGradient titleGradient() const override {
        // Spans the two accents, light purple to pink-purple, both bright stops.
        return {{QColor::fromRgba(0xFFC084FC), QColor::fromRgba(0xFFE879F9)},
                ThemeGradient::Direction::topLeftToBottomRight};
    }
    ThemeGradient albumGradient() const override {
        // Spans dark to light instead: a deep purple at the top left, the primary accent at the
        // bottom right.
        return {{QColor::fromRgba(0xFF581C87), QColor::fromRgba(0xFFC084FC)},
                ThemeGradient::Direction::topLeftToBottomRight};
    }
    QColor glowColor() const override { return withOpacity(0xFFC084FC, 40); }
    // One shadow whose colour is the accent at the strength set in glowColor().
    QList<ThemeShadow> cardShadow() const override { return {{glowColor(), 25, 1}}; }
};
