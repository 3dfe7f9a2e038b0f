import QtQuick
import QtQuick.Controls.impl
import Tembro

// One of the app's icons (assets/icons/<name>.svg), tinted with color. Layouts see the size it is
// shown at; the picture is rasterised at twice that for sharp edges on scaled screens.
Item {
    id: root
    property string iconName
    property real iconSize: 24
    property alias color: image.color
    // Icons that point along the reading direction (back arrows, chevrons) turn round in right-to-left
    // languages; media transport icons are not among them and keep their direction.
    property bool mirror: UiTheme.mirrored && root.directional
    readonly property bool directional: ["arrow_back", "arrow_forward", "chevron_left", "chevron_right",
                                         "keyboard_arrow_left", "keyboard_arrow_right", "navigate_before",
                                         "navigate_next"].indexOf(iconName) >= 0
    readonly property alias source: image.source
    readonly property alias status: image.status

    implicitWidth: iconSize
    implicitHeight: iconSize

    IconImage {
        id: image
        anchors.fill: parent
        sourceSize: Qt.size(root.iconSize * 2, root.iconSize * 2)
        source: root.iconName.length > 0 ? "qrc:/assets/icons/" + root.iconName + ".svg" : ""
        transform: Scale {
            origin.x: image.width / 2
            xScale: root.mirror ? -1 : 1
        }
    }
}
