import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// The app's drop-down box. The style's own box draws its shadow through a layer, which Qt Quick's
// software renderer places at the window's corner, outside the clip, once a scrolled list cuts the box
// off: this one draws a plain rounded box in the theme's colours instead.
ComboBox {
    id: box
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    background: Rectangle {
        implicitWidth: 120
        implicitHeight: 40
        radius: 10
        color: box.down ? UiTheme.withAlpha(UiTheme.primary, 0.22)
                        : box.hovered ? UiTheme.withAlpha(UiTheme.text, 0.12) : UiTheme.withAlpha(UiTheme.text, 0.07)
        border.width: 1
        border.color: UiTheme.withAlpha(UiTheme.text, 0.14)
    }
}
