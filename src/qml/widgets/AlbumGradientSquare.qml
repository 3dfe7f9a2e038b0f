import QtQuick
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

    GradientShape {
        anchors.fill: parent
        radius: root.radius
        colors: root.colors ? root.colors : []
        direction: root.diagonal ? GradientShape.Diagonal : GradientShape.Horizontal
    }

    AppIcon {
        anchors.centerIn: parent
        iconName: root.iconName
        iconSize: root.iconSize
        color: "#FFFFFF"
    }
}
