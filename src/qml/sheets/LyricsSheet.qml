import QtQuick
import QtQuick.Controls
import Tembro

// The lyrics sheet over the whole window: three quarters of its height, rising from the bottom, with
// a transparent surround. It is made when opened and discarded when closed, so reopening loads again.
Popup {
    id: sheet
    objectName: "lyricsSheet"

    property var song
    readonly property alias content: sheetContent

    parent: Overlay.overlay
    modal: true
    dim: true
    Overlay.modal: Rectangle { color: "transparent" }
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: parent ? parent.width : 0
    height: parent ? Math.round(parent.height * 0.75) : 0
    x: 0
    y: parent ? parent.height - height : 0
    padding: 0
    focus: true

    enter: Transition {
        NumberAnimation { property: "y"; from: sheet.parent ? sheet.parent.height : 0; duration: 280; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "y"; to: sheet.parent ? sheet.parent.height : 0; duration: 200; easing.type: Easing.InCubic }
    }

    // Round top corners only: the rounded card runs on below the window's edge.
    background: Item {
        Rectangle {
            anchors.fill: parent
            anchors.bottomMargin: -28
            radius: 28
            color: UiTheme.card
            border.width: 1
            border.color: UiTheme.cardBorder
        }
    }

    contentItem: LyricsSheetContent {
        id: sheetContent
        song: sheet.song
        onCloseRequested: sheet.close()
    }

    onClosed: destroy()
}
