import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// What a list shows when its load failed: an icon, the reason, and a filled Retry button.
ColumnLayout {
    id: panel
    property alias iconName: icon.iconName
    property alias text: message.text
    property alias textObjectName: message.objectName
    property alias retryObjectName: retryButton.objectName
    signal retry()

    spacing: 14

    AppIcon {
        id: icon
        Layout.alignment: Qt.AlignHCenter
        iconSize: 56
        color: UiTheme.withAlpha(UiTheme.subtitle, 0.7)
    }
    Label {
        id: message
        textFormat: Text.PlainText
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        lineHeight: UiTheme.lineHeight
        font.pixelSize: 15
        color: UiTheme.text
    }
    Button {
        id: retryButton
        Layout.alignment: Qt.AlignHCenter
        text: qsTrId("action_retry")
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.name: text
        Accessible.onPressAction: clicked()
        onClicked: panel.retry()
        contentItem: Label {
            textFormat: Text.PlainText
            text: retryButton.text
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: UiTheme.contentOnPrimary
            horizontalAlignment: Text.AlignHCenter
        }
        background: FilledBackground {
            control: retryButton
            implicitWidth: 120
            implicitHeight: 40
            radius: 12
            border.width: retryButton.visualFocus ? 2 : 0
            border.color: UiTheme.text
        }
    }
}
