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

    // The outer, wide and faint layer, then the inner, tight and strong one.
    Repeater {
        model: [
            { opacity: glow.outerOpacity, blur: glow.outerBlur, spread: glow.outerSpread },
            { opacity: glow.innerOpacity, blur: glow.innerBlur, spread: glow.innerSpread }
        ]
        delegate: SoftGlow {
            required property var modelData
            objectName: "glowLayer"
            visible: glow.glowVisible && root.height > 0
            x: -modelData.spread
            y: -modelData.spread
            width: root.width + 2 * modelData.spread
            height: root.height + 2 * modelData.spread
            glowRadius: Math.max(1, modelData.blur * 0.8)
            spread: 0.15
            color: Qt.rgba(root.color.r, root.color.g, root.color.b, modelData.opacity)
            cornerRadius: root.radius + modelData.spread + glowRadius
        }
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
