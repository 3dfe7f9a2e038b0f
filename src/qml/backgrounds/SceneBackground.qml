import QtQuick
import Tembro

// What every theme's animated background shares: the scene is painted behind `child`, and the
// beat-sync flag that makes the reacting scenes faster, fuller and brighter is bound here, once.
AnimatedBackground {
    // BOOSTED FLAG — the single place where the scenes learn whether beat-sync lighting is on.
    // It follows the effects service's visualizerActive flag once that service is part of the app.
    boosted: false
}
