// SPDX-License-Identifier: GPL-3.0-or-later
#include "theme/app_theme.h"

#include "theme/themes/aurora_theme.h"
#include "theme/themes/autumn_theme.h"
#include "theme/themes/bubbles_theme.h"
#include "theme/themes/cyberpunk_grid_theme.h"
#include "theme/themes/dark_red_theme.h"
#include "theme/themes/deep_ocean_abyss_theme.h"
#include "theme/themes/eclipse_theme.h"
#include "theme/themes/ember_theme.h"
#include "theme/themes/emerald_matrix_theme.h"
#include "theme/themes/frost_glass_theme.h"
#include "theme/themes/galaxy_theme.h"
#include "theme/themes/midnight_neon_theme.h"
#include "theme/themes/ocean_theme.h"
#include "theme/themes/royal_amethyst_theme.h"
#include "theme/themes/sakura_theme.h"
#include "theme/themes/solar_flare_theme.h"
#include "theme/themes/stars_theme.h"
#include "theme/themes/sunset_vibe_theme.h"
#include "theme/themes/volcano_theme.h"

AppTheme* appThemeFor(AppThemeType type) {
    // Function-local statics: made on first use, never destroyed before the QML engine that reads them.
    switch (type) {
    case AppThemeType::stars: {
        static StarsTheme theme;
        return &theme;
    }
    case AppThemeType::galaxy: {
        static GalaxyTheme theme;
        return &theme;
    }
    case AppThemeType::aurora: {
        static AuroraTheme theme;
        return &theme;
    }
    case AppThemeType::sakura: {
        static SakuraTheme theme;
        return &theme;
    }
    case AppThemeType::ocean: {
        static OceanTheme theme;
        return &theme;
    }
    case AppThemeType::autumn: {
        static AutumnTheme theme;
        return &theme;
    }
    case AppThemeType::bubbles: {
        static BubblesTheme theme;
        return &theme;
    }
    case AppThemeType::ember: {
        static EmberTheme theme;
        return &theme;
    }
    case AppThemeType::emeraldMatrix: {
        static EmeraldMatrixTheme theme;
        return &theme;
    }
    case AppThemeType::midnightNeon: {
        static MidnightNeonTheme theme;
        return &theme;
    }
    case AppThemeType::sunsetVibe: {
        static SunsetVibeTheme theme;
        return &theme;
    }
    case AppThemeType::royalAmethyst: {
        static RoyalAmethystTheme theme;
        return &theme;
    }
    case AppThemeType::cyberpunkGrid: {
        static CyberpunkGridTheme theme;
        return &theme;
    }
    case AppThemeType::frostGlass: {
        static FrostGlassTheme theme;
        return &theme;
    }
    case AppThemeType::solarFlare: {
        static SolarFlareTheme theme;
        return &theme;
    }
    case AppThemeType::deepOcean: {
        static DeepOceanAbyssTheme theme;
        return &theme;
    }
    case AppThemeType::volcano: {
        static VolcanoTheme theme;
        return &theme;
    }
    case AppThemeType::eclipse: {
        static EclipseTheme theme;
        return &theme;
    }
    case AppThemeType::darkRed: {
        static DarkRedTheme theme;
        return &theme;
    }
    }
    return appThemeFor(AppThemeType::sakura);
}
