import QtQuick
import Tembro

// A child framed by a turning colour wheel: the outline of a rounded rectangle stroked with a conical
// gradient through `colors` (and the first colour again, so the wheel closes without a seam), one turn
// every four seconds while the frame is on screen.
Item {
    id: frame
    default property alias content: holder.data
    property real strokeWidth: 2
    property real radius: 16
    property var colors: [UiTheme.primary, UiTheme.secondary, "#FFC107", UiTheme.primary]

    implicitWidth: holder.childrenRect.width + 2 * strokeWidth
    implicitHeight: holder.childrenRect.height + 2 * strokeWidth

    GradientShape {
        anchors.fill: parent
        radius: frame.radius
        strokeWidth: frame.strokeWidth
        direction: GradientShape.Conical
        // The first colour again at the end closes the wheel without a seam.
        colors: frame.colors.concat([frame._colorAt(0)])
        NumberAnimation on angle {
            from: 0
            to: 360
            duration: 4000
            loops: Animation.Infinite
            // Turns only while someone can see it: not on a page in the background or a minimized window.
            running: frame.visible && frame.Window.visibility !== Window.Minimized
                     && frame.Window.visibility !== Window.Hidden
        }
    }
    function _colorAt(k) { return k < colors.length ? colors[k] : colors[0] }

    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: frame.strokeWidth
    }
}
