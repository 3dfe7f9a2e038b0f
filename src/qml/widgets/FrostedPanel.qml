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
    }

    ShaderEffectSource {
        id: behind
        sourceItem: panel.blurSource
        sourceRect: panel._area
        visible: false
        live: true
        recursive: false
    }
    FastBlur {
        id: blurred
        anchors.fill: parent
        source: behind
        radius: panel.blurRadius
        visible: false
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
        color: panel.tint
        border.color: panel.borderColor
        border.width: panel.borderWidth
    }

    Item {
        id: contentHolder
        anchors.fill: parent
    }
}
