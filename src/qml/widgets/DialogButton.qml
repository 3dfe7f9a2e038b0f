import QtQuick
import QtQuick.Controls
import Tembro

// A dialog's text button: plain in the theme's primary colour, or filled. Enter and Space press it
// when it has the focus, and its label is its accessible name.
Pressable {
    id: button
    property bool filled: false
    property color fillColor: UiTheme.primary
    property color textColor: filled ? UiTheme.contentOnPrimary : UiTheme.primary

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    leftPadding: 18
    rightPadding: 18
    topPadding: 10
    bottomPadding: 10
    Accessible.name: text

    contentItem: Label {
        textFormat: Text.PlainText
        text: button.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        font.pixelSize: 15
        font.weight: Font.DemiBold
        color: button.enabled ? button.textColor : UiTheme.withAlpha(button.textColor, 0.5)
    }
    background: FilledBackground {
        control: button
        implicitHeight: 42
        radius: 12
        filled: button.filled
        fillColor: button.fillColor
        opacity: button.enabled ? 1 : 0.5
        border.width: button.visualFocus ? 2 : 0
        border.color: UiTheme.text
    }
}
