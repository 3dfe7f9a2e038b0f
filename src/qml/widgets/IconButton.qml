import QtQuick
import QtQuick.Controls
import Tembro

// A round button with one icon: its label is its accessible name and its tooltip. Keyboard: Tab
// reaches it, Space or Enter presses it.
ToolButton {
    id: button
    property string iconName
    property string label
    property real iconSize: 22
    property color iconColor: UiTheme.icon
    // A small text drawn over the icon (the seconds of a skip button).
    property string badge
    signal activated()

    hoverEnabled: true
    padding: 6
    Accessible.name: label
    ToolTip.visible: hovered && label.length > 0
    ToolTip.delay: 600
    ToolTip.text: label
    opacity: enabled ? 1 : 0.45
    onClicked: activated()
    Accessible.onPressAction: activated()
    FocusRing { shown: button.visualFocus; radius: width / 2; inset: 0 }
    contentItem: Item {
        implicitWidth: button.iconSize
        implicitHeight: button.iconSize
        AppIcon {
            anchors.centerIn: parent
            iconName: button.iconName
            iconSize: button.iconSize
            color: button.iconColor
        }
        Label {
            textFormat: Text.PlainText
            visible: button.badge.length > 0
            anchors.centerIn: parent
            anchors.verticalCenterOffset: 1
            text: button.badge
            font.family: UiTheme.latinFontFamily
            font.pixelSize: Math.round(button.iconSize * 0.36)
            font.weight: Font.Bold
            color: button.iconColor
        }
    }
}
