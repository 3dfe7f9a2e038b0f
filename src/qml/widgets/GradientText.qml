import QtQuick
import QtQuick.Controls
import Tembro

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

    // Painted on the CPU: the software renderer shows the same gradient as the accelerated one.
    GradientShape {
        objectName: "gradientTextFill"
        anchors.fill: parent
        text: label.text
        font: label.font
        horizontalAlignment: label.effectiveHorizontalAlignment
        colors: root.colors
        direction: root.diagonal ? GradientShape.Diagonal : GradientShape.Horizontal
    }
}
