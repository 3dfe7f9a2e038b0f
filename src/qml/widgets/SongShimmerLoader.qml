import QtQuick
import Tembro

// The placeholder list shown while the library loads: six rows with a shimmer sweeping across.
// Colours default to the dark look; the app binds them to the theme.
Item {
    id: root

    property color cardColor: "#1C1D2B"
    property color primaryColor: "#7C5CFF"
    readonly property int rowCount: rows.count

    readonly property color baseColor: Qt.rgba(cardColor.r, cardColor.g, cardColor.b, 0.10)
    readonly property color shineColor: Qt.rgba(primaryColor.r, primaryColor.g, primaryColor.b, 0.30)
    readonly property real bandWidth: Math.max(120, width * 0.35)
    property real bandX: -bandWidth

    implicitWidth: 360
    implicitHeight: column.implicitHeight

    NumberAnimation on bandX {
        from: -root.bandWidth
        to: root.width + root.bandWidth
        duration: 1300
        loops: Animation.Infinite
        running: root.visible
    }

    component Block: Rectangle {
        id: block
        color: root.baseColor
        clip: true
        Rectangle {
            width: root.bandWidth
            height: parent.height
            radius: block.radius
            x: root.bandX - block.mapToItem(root, 0, 0).x - width / 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: "transparent" }
                GradientStop { position: 0.5; color: root.shineColor }
                GradientStop { position: 1.0; color: "transparent" }
            }
        }
    }

    Column {
        id: column
        width: parent.width
        spacing: 14
        Repeater {
            id: rows
            model: 6
            Row {
                width: column.width
                spacing: 14
                leftPadding: 12
                Block { width: 48; height: 48; radius: 10 }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: column.width - 48 - 14 - 24
                    spacing: 8
                    Block { width: parent.width; height: 14; radius: 7 }
                    Block { width: 120; height: 10; radius: 5 }
                }
            }
        }
    }
}
