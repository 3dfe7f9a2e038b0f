import QtQuick
import Qt5Compat.GraphicalEffects
import Tembro

// A rounded square filled with the theme's album gradient, with an album icon in the middle.
Item {
    id: root
    property real radius: 14
    property real iconSize: 28
    property string iconName: "album"
    property var colors: UiTheme.albumGradient
    property bool diagonal: UiTheme.albumGradientDiagonal

    implicitWidth: 60
    implicitHeight: 60

    Rectangle {
        id: mask
        anchors.fill: parent
        radius: root.radius
        visible: false
    }

    LinearGradient {
        id: fill
        anchors.fill: parent
        source: mask
        start: Qt.point(0, root.diagonal ? 0 : height / 2)
        end: Qt.point(width, root.diagonal ? height : height / 2)
        gradient: Gradient {
            id: grad
        }
        Component.onCompleted: rebuild()
        function rebuild() {
            for (let i = 0; i < grad.stops.length; ++i)
                grad.stops[i].destroy()
            const stops = []
            const n = root.colors ? root.colors.length : 0
            for (let i = 0; i < n; ++i)
                stops.push(stopComponent.createObject(grad, { position: n > 1 ? i / (n - 1) : 0, color: root.colors[i] }))
            grad.stops = stops
        }
        Connections {
            target: root
            function onColorsChanged() { fill.rebuild() }
        }
    }

    Component {
        id: stopComponent
        GradientStop {}
    }

    AppIcon {
        anchors.centerIn: parent
        iconName: root.iconName
        iconSize: root.iconSize
        color: "#FFFFFF"
    }
}
