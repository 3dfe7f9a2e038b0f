import QtQuick
import Tembro

// What every theme's animated background shares: the scene is painted behind `child`, and the
// beat-sync flag that makes the reacting scenes faster, fuller and brighter is bound here, once, as is
// reduced motion (the user's or the desktop's), which holds the scene still.
AnimatedBackground {
    // The single place where the scenes learn whether beat-sync lighting is on.
    boosted: PlayerFXService.backgroundBoosted
    frozen: PlayerFXService.motionReduced
}
