import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// One switch of the settings page: an icon, a title, a subtitle and the switch. The whole row is the
// control: a click, Space, Enter and the accessibility press or toggle all flip it, and it reports
// itself as a check box with its state. The owner stores the new value in onToggled.
Pressable {
    id: row
    property string iconName
    property string subtitle
    signal toggled(bool on)

    Layout.fillWidth: true
    checkable: true
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    padding: 10
    // A switch that waits for another setting reads as such.
    opacity: enabled ? 1 : 0.5
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.description: subtitle
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onPressAction: row.flip()
    Accessible.onToggleAction: row.flip()
    onClicked: row.toggled(checked)

    function flip() {
        toggle()
        toggled(checked)
    }

    background: Rectangle {
        radius: 12
        color: row.down ? UiTheme.withAlpha(UiTheme.primary, 0.18)
                        : row.hovered ? UiTheme.withAlpha(UiTheme.primary, 0.08) : "transparent"
        FocusRing { shown: row.visualFocus }
    }
    contentItem: RowLayout {
        spacing: 14
        AppIcon {
            iconName: row.iconName
            iconSize: 22
            color: UiTheme.text
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: row.text
                color: UiTheme.text
                font.pixelSize: 15
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                visible: row.subtitle.length > 0
                text: row.subtitle
                color: UiTheme.subtitle
                font.pixelSize: 12
                wrapMode: Text.Wrap
                lineHeight: UiTheme.lineHeight
                horizontalAlignment: Text.AlignLeft
            }
        }
        // Drawn only: the row takes the clicks and the focus.
        Rectangle {
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 50
            implicitHeight: 28
            radius: 14
            color: row.checked ? UiTheme.primary : UiTheme.withAlpha(UiTheme.subtitle, 0.35)
            Rectangle {
                x: (row.checked !== row.mirrored) ? 25 : 3
                y: 3
                width: 22
                height: 22
                radius: 11
                color: "white"
                Behavior on x { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
            }
        }
    }
}
