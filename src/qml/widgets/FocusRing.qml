import QtQuick
import Tembro

// The keyboard's place: an outline drawn just outside its parent while the parent has focus from the
// keyboard (Tab, arrows, shortcuts), never after a mouse click. Every control Tab reaches carries one.
Rectangle {
    id: ring
    objectName: "focusRing"
    // Bind to the control's visualFocus (or activeFocus for items without one).
    property bool shown: false
    property real inset: -2

    anchors.fill: parent
    anchors.margins: inset
    z: 10
    radius: 12
    color: "transparent"
    border.width: 2
    border.color: UiTheme.primary
    visible: shown
    opacity: shown ? 1 : 0
}
