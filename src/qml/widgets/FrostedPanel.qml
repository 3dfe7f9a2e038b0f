import QtQuick
import Qt5Compat.GraphicalEffects

// A rounded panel that blurs what lies behind it (blurSource) under a translucent tint, with an outline
// and a soft shadow.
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

    property rect _area: Qt.rect(0, 0, width, height)
    function _updateArea() {
        if (!blurSource)
            return
        const p = panel.mapToItem(blurSource, 0, 0)
        _area = Qt.rect(p.x, p.y, width, height)
    }
    onXChanged: Qt.callLater(_updateArea)
    onYChanged: Qt.callLater(_updateArea)
    onWidthChanged: Qt.callLater(_updateArea)
    onHeightChanged: Qt.callLater(_updateArea)
    onBlurSourceChanged: Qt.callLater(_updateArea)
    Component.onCompleted: Qt.callLater(_updateArea)
    Connections {
        target: panel.blurSource
        function onWidthChanged() { Qt.callLater(panel._updateArea) }
        function onHeightChanged() { Qt.callLater(panel._updateArea) }
    }

    RectangularGlow {
        visible: panel.shadowColor.a > 0
        x: 0; y: panel.shadowOffsetY
        width: panel.width; height: panel.height
        glowRadius: panel.shadowBlur
        spread: 0.1
        color: panel.shadowColor
        cornerRadius: panel.radius + glowRadius
        // Drawn once into a texture and copied after that: the shadow changes only with the size.
        cached: true
    }

    // The blur works on a copy of what lies behind at a quarter of the size, blurred by a quarter of
    // the radius and scaled back up: a blur this wide looks the same that way, and each of its passes
    // touches a sixteenth of the pixels (with a software renderer, full-size passes were most of the
    // cost of a frame).
    readonly property real _scale: 0.25
    readonly property size _smallSize: Qt.size(Math.max(1, Math.ceil(width * _scale)),
                                               Math.max(1, Math.ceil(height * _scale)))
    ShaderEffectSource {
        id: behind
        sourceItem: panel.blurSource
        sourceRect: panel._area
        textureSize: panel._smallSize
        width: panel._smallSize.width
        height: panel._smallSize.height
        visible: false
        live: true
        recursive: false
        smooth: true
    }
    // The tint goes over the blur at the small size as well: a flat colour over a picture scaled up is
    // the colour over the small picture scaled up, and the full-size tint pass is saved.
    Item {
        id: blurred
        width: panel._smallSize.width
        height: panel._smallSize.height
        visible: false
        FastBlur {
            anchors.fill: parent
            source: behind
            radius: panel.blurRadius * panel._scale
        }
        Rectangle {
            anchors.fill: parent
            color: panel.tint
        }
    }
    Rectangle {
        id: shape
        anchors.fill: parent
        radius: panel.radius
        visible: false
    }
    OpacityMask {
        anchors.fill: parent
        source: blurred
        maskSource: shape
        visible: panel.blurSource !== null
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
