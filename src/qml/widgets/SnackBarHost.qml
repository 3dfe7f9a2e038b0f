import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// Shows the current message of SnackBarService at the bottom of the window: one at a time, in the
// theme's card colour, or green for a success and red for an error. Place one host at the app root;
// messages are raised in C++ (SnackBarService::show, text and tone). The bar is a popup of its own
// above every other one, so a message raised while a dialog or sheet is open stands above its dim
// backdrop. The text wraps to three lines and follows the layout direction, so every language reads
// in full.
Item {
    id: host
    objectName: "snackBarHost"

    // Space kept free below the bar (the mini player and the navigation bar, say).
    property real bottomOffset: 24
    property real maximumWidth: 560

    readonly property bool shown: SnackBarService.active
    // A message that goes away keeps its words, colour and button while the bar fades out.
    readonly property bool leaving: !shown && popup.visible
    readonly property string text: leaving ? _heldText : SnackBarService.text
    readonly property int tone: leaving ? _heldTone : SnackBarService.tone
    readonly property string actionText: leaving ? _heldAction : SnackBarService.actionText
    property string _heldText
    property int _heldTone
    property string _heldAction
    Binding { target: host; property: "_heldText"; value: SnackBarService.text; when: host.shown; restoreMode: Binding.RestoreNone }
    Binding { target: host; property: "_heldTone"; value: SnackBarService.tone; when: host.shown; restoreMode: Binding.RestoreNone }
    Binding { target: host; property: "_heldAction"; value: SnackBarService.actionText; when: host.shown; restoreMode: Binding.RestoreNone }

    // The top edge of the tallest bottom sheet showing (window coordinates), or Infinity with none.
    readonly property real sheetTop: {
        let top = Infinity
        for (const sheet of SheetLauncher.openSheets)
            if (sheet && sheet.visible)
                top = Math.min(top, sheet.y)
        return top
    }

    anchors.fill: parent

    function _background() {
        switch (host.tone) {
        case SnackBarService.Success:
            return "#2E7D4F"
        case SnackBarService.Error:
            return "#B3261E"
        default:
            return Qt.tint(UiTheme.card, UiTheme.withAlpha(UiTheme.text, 0.08))
        }
    }

    Popup {
        id: popup
        objectName: "snackBarPopup"
        parent: Overlay.overlay
        // Popups stack by z: this one stays above dialogs and sheets opened before or after it.
        z: 1000
        modal: false
        dim: false
        focus: false
        closePolicy: Popup.NoAutoClose
        padding: 0
        visible: host.shown
        width: Math.min((parent ? parent.width : host.width) - 32, host.maximumWidth)
        x: ((parent ? parent.width : host.width) - width) / 2
        // The transitions move the bar below its place by this much; y itself keeps its binding.
        property real slideOffset: 0
        // Over a bottom sheet the bar rests just above the sheet's top edge, on the dimmed page, so it
        // never covers the sheet's title and buttons; a sheet too tall for that leaves the bar at the
        // window's bottom, over the end of the sheet's list.
        y: {
            const windowHeight = parent ? parent.height : host.height
            let rest = windowHeight - host.bottomOffset - height
            if (host.sheetTop < Infinity) {
                const above = host.sheetTop - 12 - height
                rest = above >= 8 ? Math.min(rest, above) : windowHeight - 16 - height
            }
            return rest + slideOffset
        }

        // The bar rests clear of the controls below it; it rises only a little and leaves in place, so
        // it never passes over them (a popup takes every press inside its rectangle, even while leaving).
        enter: Transition {
            NumberAnimation { property: "slideOffset"; from: 16; to: 0; duration: 220; easing.type: Easing.OutCubic }
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180 }
        }
        exit: Transition {
            NumberAnimation { property: "opacity"; to: 0; duration: 180 }
        }

        background: null
        contentItem: Rectangle {
            id: bar
            objectName: "snackBar"
            implicitHeight: row.implicitHeight + 20
            radius: 14
            color: host._background()
            border.width: 1
            border.color: UiTheme.withAlpha(host.tone === SnackBarService.Neutral ? UiTheme.cardBorder : "#FFFFFF", 0.25)

            Accessible.role: Accessible.AlertMessage
            Accessible.name: host.text

            HoverHandler {
                onHoveredChanged: SnackBarService.hold(hovered)
            }

            RowLayout {
                id: row
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 6
                anchors.topMargin: 10
                anchors.bottomMargin: 10
                spacing: 8

                Label {
                    id: message
                    textFormat: Text.PlainText
                    objectName: "snackBarText"
                    Layout.fillWidth: true
                    text: host.text
                    wrapMode: Text.Wrap
                    lineHeight: UiTheme.lineHeight
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft // mirrored for right-to-left layouts
                    font.pixelSize: 14
                    color: host.tone === SnackBarService.Neutral ? UiTheme.text : "#FFFFFF"
                }
                // The message's own step back (Undo), when it offers one.
                Button {
                    id: actionButton
                    objectName: "snackBarAction"
                    Layout.alignment: Qt.AlignVCenter
                    visible: host.actionText.length > 0
                    flat: true
                    focusPolicy: Qt.TabFocus
                    text: host.actionText
                    Accessible.name: text
                    Accessible.onPressAction: SnackBarService.triggerAction()
                    contentItem: Label {
                        textFormat: Text.PlainText
                        text: actionButton.text
                        font.pixelSize: 14
                        font.weight: Font.Bold
                        color: host.tone === SnackBarService.Neutral ? UiTheme.primary : "#FFFFFF"
                    }
                    onClicked: SnackBarService.triggerAction()
                }
                ToolButton {
                    id: closeButton
                    objectName: "snackBarClose"
                    Layout.alignment: Qt.AlignVCenter
                    focusPolicy: Qt.TabFocus
                    hoverEnabled: true
                    Accessible.name: qsTrId("action_close")
                    Accessible.onPressAction: SnackBarService.dismiss()
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: qsTrId("action_close")
                    contentItem: Item {
                        implicitWidth: 18
                        implicitHeight: 18
                        AppIcon { anchors.centerIn: parent; iconName: "clear"; iconSize: 18; color: message.color }
                    }
                    onClicked: SnackBarService.dismiss()
                }
            }
        }
    }
}
