import QtQuick
import QtQuick.Controls
import Tembro

// A modal sheet that rises from the bottom of the window: rounded top corners, a drag handle, and at
// most maxHeight tall (taller content scrolls). It closes on Escape, on a click outside it and on
// close(). Put the content inside it as children; they lay out in a column of the sheet's width:
//
//     BottomSheet {
//         id: sheet
//         Label { width: parent.width; text: qsTrId("add_to_playlist") }
//     }
//     ... sheet.open()
//
// The sheet takes the keyboard focus while open, so Tab moves between its controls.
Popup {
    id: sheet
    objectName: "bottomSheet"

    default property alias content: column.data
    // The sheet never grows beyond this; by default 85 % of the window.
    property real maxHeight: parent ? parent.height * 0.85 : 600
    property real maxWidth: 640
    property color color: UiTheme.card
    property real cornerRadius: 24
    // Space between the content and the sheet's edges.
    property real contentPadding: 20
    readonly property bool scrolls: column.implicitHeight > flick.height + 0.5
    // For sheets made on the fly: the sheet destroys itself once it has closed.
    property bool destroyOnClose: false

    onAboutToShow: SheetLauncher._sheetShown(sheet)
    onClosed: {
        SheetLauncher._sheetHidden(sheet)
        if (destroyOnClose)
            Qt.callLater(sheet.destroy)
    }
    Component.onDestruction: SheetLauncher._sheetHidden(sheet)

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? Math.min(parent.width, maxWidth) : maxWidth
    height: Math.min(maxHeight, column.implicitHeight + handle.height + 2 * contentPadding + 12)
    x: parent ? (parent.width - width) / 2 : 0
    // The sheet rests on the window's bottom edge; the transitions move it by this much below that
    // place. They animate the offset, never y itself: an animation that writes y ends its binding, and
    // the sheet then stays where it was when its content, or the window, changes height.
    property real slideOffset: 0
    y: parent ? parent.height - height + slideOffset : 0

    Overlay.modal: Rectangle { color: "#80000000" }

    enter: Transition {
        NumberAnimation { property: "slideOffset"; from: sheet.parent ? sheet.parent.height : 800; to: 0; duration: 220; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "slideOffset"; to: sheet.parent ? sheet.parent.height : 800; duration: 180; easing.type: Easing.InCubic }
    }

    // Rounded at the top only: a second rectangle squares off the bottom corners.
    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: sheet.cornerRadius
            color: sheet.color
            border.width: 1
            border.color: UiTheme.withAlpha(UiTheme.cardBorder, 0.6)
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: sheet.cornerRadius
            color: sheet.color
        }
    }

    contentItem: FocusScope {
        Rectangle {
            id: handle
            objectName: "bottomSheetHandle"
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 4
            radius: 2
            color: UiTheme.withAlpha(UiTheme.subtitle, 0.5)
        }
        Flickable {
            id: flick
            anchors.fill: parent
            anchors.topMargin: handle.height + 12 + sheet.contentPadding / 2
            anchors.leftMargin: sheet.contentPadding
            anchors.rightMargin: sheet.contentPadding
            anchors.bottomMargin: sheet.contentPadding
            contentWidth: width
            contentHeight: column.implicitHeight
            clip: sheet.scrolls
            interactive: sheet.scrolls
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: sheet.scrolls ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

            Column {
                id: column
                width: flick.width
                spacing: 12
            }
        }
    }
}
