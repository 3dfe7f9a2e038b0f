import QtQuick
import QtQuick.Controls
import Tembro

// The background of a button in the theme's colour: filled, darker while pressed and lighter under
// the pointer; or plain, tinted only while pressed or under the pointer.
Rectangle {
    // The button it draws for (an AbstractButton of any style).
    required property Item control
    property bool filled: true
    property color fillColor: UiTheme.primary
    property color disabledColor: fillColor

    color: filled ? (!control.enabled ? disabledColor
                     : control.down ? Qt.darker(fillColor, 1.15)
                     : control.hovered ? Qt.lighter(fillColor, 1.1) : fillColor)
                  : (control.down ? UiTheme.withAlpha(UiTheme.primary, 0.2)
                     : control.hovered ? UiTheme.withAlpha(UiTheme.primary, 0.1) : "transparent")
}
