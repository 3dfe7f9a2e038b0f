import QtQuick
import Tembro

// The player screen's artwork with the beat-sync glow while playback runs. The 36 px padding on every
// side stays whether or not the glow shows, so the artwork never moves.
Item {
    id: root

    default property alias artwork: glow.content
    property color color: UiTheme.primary
    readonly property real padding: 36
    readonly property alias glowState: glow.glowState

    implicitWidth: glow.implicitWidth + 2 * padding
    implicitHeight: glow.implicitHeight + 2 * padding

    BeatSyncGlow {
        id: glow
        objectName: "albumPulseGlow"
        anchors.fill: parent
        anchors.margins: root.padding
        blurRadius: 70
        spread: 20
        radius: 20
        color: root.color
        dropWhenPaused: true
    }
}
