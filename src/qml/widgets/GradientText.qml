import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects

// Text painted with a linear gradient, left to right or corner to corner.
Item {
    id: root
    property alias text: label.text
    property string fontFamily: ""
    property real pointSize: 14
    property bool bold: false
    property real letterSpacing: 0
    property var colors: ["#FFFFFF", "#FFFFFF"]
    property bool diagonal: false

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Label {
        id: label
        textFormat: Text.PlainText
        anchors.fill: parent
        font.family: root.fontFamily.length > 0 ? root.fontFamily : font.family
        font.pointSize: root.pointSize
        font.bold: root.bold
        font.letterSpacing: root.letterSpacing
        color: "white"
        visible: false
    }

    LinearGradient {
        id: fill
        anchors.fill: parent
        source: label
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
            const n = root.colors.length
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
}
