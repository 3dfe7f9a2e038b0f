import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// One tappable row of the settings page: an icon, a title (and an optional subtitle), an optional text
// at its end and a chevron. Enter, Space, a click and the accessibility press all activate it.
Pressable {
    id: row
    property string iconName
    property string subtitle
    property string trailingText
    property color tint: UiTheme.text
    property bool chevron: true

    Layout.fillWidth: true
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    padding: 10
    Accessible.name: trailingText.length > 0 ? text + ", " + trailingText : text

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
            color: row.tint
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: row.text
                color: row.tint
                font.pixelSize: 15
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
            }
            Label {
                textFormat: Text.PlainText
                objectName: "settingsRowSubtitle"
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
        Label {
            textFormat: Text.PlainText
            visible: row.trailingText.length > 0
            text: row.trailingText
            color: UiTheme.primary
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        AppIcon {
            visible: row.chevron
            iconName: "chevron_right"
            iconSize: 20
            color: UiTheme.subtitle
        }
    }
}
