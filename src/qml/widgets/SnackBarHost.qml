import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// Shows the current message of SnackBarService at the bottom of its parent: one at a time, in the
// theme's card colour, or green for a success and red for an error. Place one host at the app root,
// above everything else; raise messages through SnackBarService.show(text, tone) from anywhere.
// The text wraps to three lines and follows the layout direction, so every language reads in full.
Item {
    id: host
    objectName: "snackBarHost"

    // Space kept free below the bar (the mini player and the navigation bar, say).
    property real bottomOffset: 24
    property real maximumWidth: 560

    readonly property bool shown: SnackBarService.active
    readonly property string text: SnackBarService.text
    readonly property int tone: SnackBarService.tone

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

    Rectangle {
        id: bar
        objectName: "snackBar"
        width: Math.min(host.width - 32, host.maximumWidth)
        height: row.implicitHeight + 20
        x: (host.width - width) / 2
        y: host.height - host.bottomOffset - height + (host.shown ? 0 : height + host.bottomOffset + 16)
        visible: host.shown || yAnimation.running
        radius: 14
        color: host._background()
        border.width: 1
        border.color: UiTheme.withAlpha(host.tone === SnackBarService.Neutral ? UiTheme.cardBorder : "#FFFFFF", 0.25)
        opacity: host.shown ? 1 : 0

        Behavior on y { NumberAnimation { id: yAnimation; duration: 220; easing.type: Easing.OutCubic } }
        Behavior on opacity { NumberAnimation { duration: 180 } }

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
                maximumLineCount: 3
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft // mirrored for right-to-left layouts
                font.pixelSize: 14
                color: host.tone === SnackBarService.Neutral ? UiTheme.text : "#FFFFFF"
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
