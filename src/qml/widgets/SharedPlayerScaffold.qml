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
    // Room a scrolling body leaves at its end so the mini player does not cover the last row.
    readonly property real miniPlayerInset: miniPlayerSlot.visible ? miniPlayerSlot.height + 12 : 0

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
        source: scaffold.showMiniPlayer ? "qrc:/Tembro/FloatingMiniPlayer.qml" : ""
        visible: status === Loader.Ready && item !== null && item.height > 0
    }
}
