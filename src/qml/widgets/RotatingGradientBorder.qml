import QtQuick
import Qt5Compat.GraphicalEffects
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

    Rectangle {
        id: ring
        anchors.fill: parent
        radius: frame.radius
        color: "transparent"
        border.width: frame.strokeWidth
        border.color: "white"
        visible: false
    }
    ConicalGradient {
        anchors.fill: parent
        source: ring
        NumberAnimation on angle {
            from: 0
            to: 360
            duration: 4000
            loops: Animation.Infinite
            // Turns only while someone can see it: not on a page in the background or a minimized window.
            running: frame.visible && frame.Window.visibility !== Window.Minimized
                     && frame.Window.visibility !== Window.Hidden
        }
        // Up to six colours; the stops past the list sit at the end in the first colour, closing the wheel.
        gradient: Gradient {
            GradientStop { position: Math.min(1, 0 / frame.colors.length); color: frame._colorAt(0) }
            GradientStop { position: Math.min(1, 1 / frame.colors.length); color: frame._colorAt(1) }
            GradientStop { position: Math.min(1, 2 / frame.colors.length); color: frame._colorAt(2) }
            GradientStop { position: Math.min(1, 3 / frame.colors.length); color: frame._colorAt(3) }
            GradientStop { position: Math.min(1, 4 / frame.colors.length); color: frame._colorAt(4) }
            GradientStop { position: Math.min(1, 5 / frame.colors.length); color: frame._colorAt(5) }
            GradientStop { position: Math.min(1, 6 / frame.colors.length); color: frame._colorAt(6) }
        }
    }
    function _colorAt(k) { return k < colors.length ? colors[k] : colors[0] }

    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: frame.strokeWidth
    }
}
