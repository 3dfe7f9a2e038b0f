import QtQuick
import QtQuick.Controls
import Tembro

// A pushed page that keeps the floating mini player (with its glow) above its content.
Page {
    id: scaffold
    objectName: "sharedPlayerScaffold"

    // The page content.
    default property alias body: bodyHost.data
    property alias appBar: scaffold.header
    property bool showMiniPlayer: true
    // What the mini player's card blurs behind itself; none: its tint alone.
    property Item blurSource: null
    // Room a scrolling body leaves at its end so the mini player does not cover the last row.
    readonly property real miniPlayerInset: miniPlayerSlot.visible ? miniPlayerSlot.height + 12 : 0
    // Snack bars stand above the mini player.
    readonly property real snackBarClearance: miniPlayerInset + 12

    background: Item {}

    Item {
        id: bodyHost
        anchors.fill: parent
    }

    Loader {
        id: miniPlayerSlot
        objectName: "scaffoldMiniPlayer"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 12
        active: scaffold.showMiniPlayer
        visible: status === Loader.Ready && item !== null && item.height > 0
        // The mini player inside its beat-sync glow, above the body.
        sourceComponent: BeatSyncGlow {
            width: miniPlayerSlot.width
            height: scaffoldMiniPlayer.height
            blurRadius: 40
            spread: 8
            radius: 28
            FloatingMiniPlayer {
                id: scaffoldMiniPlayer
                width: parent.width
                blurSource: scaffold.blurSource
            }
        }
    }
}
