import QtQuick
import Tembro

// The beat-sync glow: two soft shadows of the glow colour behind the child's rounded shape that breathe
// while music plays with beat-sync lighting on. The child sets its own width; the glow takes its height.
Item {
    id: root

    default property alias content: holder.data
    property real blurRadius: 40
    property real spread: 8
    property color color: UiTheme.primary
    property real radius: 28
    // The player artwork drops its glow at once on pause instead of fading it.
    property alias dropWhenPaused: glow.dropWhenPaused
    readonly property alias glowState: glow

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    BeatSyncGlowState {
        id: glow
        blurRadius: root.blurRadius
        spread: root.spread
        // A minimized or hidden window shows nothing: the breathing waits instead of ticking unseen.
        onScreen: root.visible && root.width > 0 && root.height > 0
                  && root.Window.visibility !== Window.Minimized && root.Window.visibility !== Window.Hidden
    }

    // The outer, wide and faint layer, then the inner, tight and strong one: two fixed items whose
    // values follow the breath (a model rebuilt on every step would make new layers each frame).
    component GlowLayer: SoftGlow {
        required property real layerOpacity
        required property real layerBlur
        required property real layerSpread
        objectName: "glowLayer"
        visible: glow.glowVisible && root.height > 0
        x: -layerSpread
        y: -layerSpread
        width: root.width + 2 * layerSpread
        height: root.height + 2 * layerSpread
        glowRadius: Math.max(1, layerBlur * 0.8)
        spread: 0.15
        color: Qt.rgba(root.color.r, root.color.g, root.color.b, layerOpacity)
        cornerRadius: root.radius + layerSpread + glowRadius
    }
    GlowLayer {
        layerOpacity: glow.outerOpacity
        layerBlur: glow.outerBlur
        layerSpread: glow.outerSpread
    }
    GlowLayer {
        layerOpacity: glow.innerOpacity
        layerBlur: glow.innerBlur
        layerSpread: glow.innerSpread
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
