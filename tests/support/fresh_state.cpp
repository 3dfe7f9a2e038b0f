// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fresh_state.h"

#include "services/auth_service.h"
#include "services/listening_controls.h"
#include "services/locale_service.h"
#include "services/loudness_service.h"
#include "services/player_fx_service.h"
#include "services/playlist_service.h"
#include "services/podcast_subscriptions.h"
#include "services/vibe_dna_service.h"
#include "services/visualizer_service.h"
#include "theme/theme_controller.h"
#include "widgets/snack_bar_service.h"

namespace test_util {

// Resets each service in turn through its own reset function, so a test does not inherit what an
// earlier one left in these singletons. freshState calls this after installing the new preferences
// store, so a service that consults preferences while resetting finds the new store and not the
// previous one.
void resetServices() {
    LocaleService::instance().resetForTest();
    ThemeController::instance().resetForTest();
    PlayerFXService::instance().resetForTest();
    VisualizerService::instance().resetForTest();
    VibeDnaService::instance().resetForTest();
    PlaylistService::instance().resetForTest();
    SnackBarService::instance().clear();
    AuthService::resetForTest();
    PodcastSubscriptions::instance().resetForTest();
    ListeningControls::instance().resetForTest();
    LoudnessService::instance().resetForTest();
}

} // namespace test_util
