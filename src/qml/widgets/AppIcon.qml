import QtQuick
import QtQuick.Controls.impl

// One of the app's icons (assets/icons/<name>.svg), tinted with color.
IconImage {
    property string iconName
    property real iconSize: 24
    // Drawn at twice the size for sharp edges on scaled screens; layouts see the size it shows at.
    implicitWidth: iconSize
    implicitHeight: iconSize
    width: iconSize
    height: iconSize
    sourceSize: Qt.size(iconSize * 2, iconSize * 2)
    source: iconName.length > 0 ? "qrc:/assets/icons/" + iconName + ".svg" : ""
}
