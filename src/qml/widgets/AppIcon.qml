import QtQuick
import QtQuick.Controls.impl

// One of the app's icons (assets/icons/<name>.svg), tinted with color. Layouts see the size it is
// shown at; the picture is rasterised at twice that for sharp edges on scaled screens.
Item {
    id: root
    property string iconName
    property real iconSize: 24
    property alias color: image.color
    property alias mirror: image.mirror
    readonly property alias source: image.source
    readonly property alias status: image.status

    implicitWidth: iconSize
    implicitHeight: iconSize

    IconImage {
        id: image
        anchors.fill: parent
        sourceSize: Qt.size(root.iconSize * 2, root.iconSize * 2)
        source: root.iconName.length > 0 ? "qrc:/assets/icons/" + root.iconName + ".svg" : ""
    }
}
