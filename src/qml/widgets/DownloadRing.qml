import QtQuick
import QtQuick.Shapes
import Tembro

// A thin ring that fills clockwise (counter-clockwise in right-to-left languages) with how far a
// download got; while the size is unknown (progress below 0) a short arc turns instead.
Item {
    id: ring
    property real progress: -1
    property color color: UiTheme.primary
    readonly property bool known: progress >= 0
    readonly property real sweep: known ? Math.max(4, 360 * Math.min(progress, 1)) : 90

    Shape {
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: UiTheme.withAlpha(ring.color, 0.22)
            strokeWidth: 2.5
            fillColor: "transparent"
            PathAngleArc {
                centerX: ring.width / 2; centerY: ring.height / 2
                radiusX: ring.width / 2 - 2; radiusY: radiusX
                startAngle: 0; sweepAngle: 360
            }
        }
        ShapePath {
            strokeColor: ring.color
            strokeWidth: 2.5
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                id: arc
                centerX: ring.width / 2; centerY: ring.height / 2
                radiusX: ring.width / 2 - 2; radiusY: radiusX
                startAngle: -90
                sweepAngle: UiTheme.mirrored ? -ring.sweep : ring.sweep
            }
        }
        RotationAnimation on rotation {
            running: ring.visible && !ring.known
            from: 0; to: UiTheme.mirrored ? -360 : 360
            duration: 1200
            loops: Animation.Infinite
            onStopped: parent.rotation = 0
        }
    }
}
