import QtQuick
import Tembro

// The soft glow or shadow of a rounded rectangle the size of this item, reaching glowRadius beyond its
// edges; painted on the CPU, so the software renderer shows it as the accelerated one does.
Item {
    id: root
    property real glowRadius: 0
    property real spread: 0
    property color color: "white"
    property real cornerRadius: glowRadius

    readonly property real _corner: Math.max(0, Math.min(cornerRadius, Math.min(width, height) / 2 + glowRadius))
    readonly property real _margin: glowRadius + _corner

    RoundedGlow {
        objectName: "softGlowPicture"
        x: -root._margin
        y: -root._margin
        width: root.width + 2 * root._margin
        height: root.height + 2 * root._margin
        visible: root.width > 0 && root.height > 0
        color: root.color
        glowRadius: root.glowRadius
        spread: root.spread
        cornerRadius: root._corner
    }
}
