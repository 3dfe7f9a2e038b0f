import QtQuick
import Tembro

// A rounded panel that blurs what lies behind it (blurSource) under a translucent tint, with an outline
// and a soft shadow. Blur and shadow are painted on the CPU, so both renderers show them.
Item {
    id: panel
    property Item blurSource: null
    property real radius: 20
    property real blurRadius: 15
    property color tint: "#CC000000"
    property color borderColor: "transparent"
    property real borderWidth: 0
    property color shadowColor: "transparent"
    property real shadowOffsetY: 0
    property real shadowBlur: 16
    default property alias content: contentHolder.data

    SoftGlow {
        visible: panel.shadowColor.a > 0
        x: 0; y: panel.shadowOffsetY
        width: panel.width; height: panel.height
        glowRadius: panel.shadowBlur
        spread: 0.1
        color: panel.shadowColor
        cornerRadius: panel.radius + glowRadius
    }

    // The scene behind, blurred and tinted, renewed a few times a second while it visibly changes.
    FrostedBackdrop {
        objectName: "frostedBackdrop"
        anchors.fill: parent
        visible: panel.blurSource !== null
        source: panel.blurSource
        baseColor: UiTheme.background
        tint: panel.tint
        radius: panel.radius
        blurRadius: panel.blurRadius
    }

    Rectangle {
        anchors.fill: parent
        radius: panel.radius
        // With a blur the tint is in it already; only the outline is drawn here.
        color: panel.blurSource !== null ? "transparent" : panel.tint
        border.color: panel.borderColor
        border.width: panel.borderWidth
    }

    Item {
        id: contentHolder
        anchors.fill: parent
    }
}
