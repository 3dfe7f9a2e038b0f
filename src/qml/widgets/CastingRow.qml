import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// Says that the sound plays on a TV or speaker, with that device's play/pause, stop casting and, when
// not compact, its volume. When the device stops answering it offers to play here again. Shown only
// while a cast is on.
Rectangle {
    id: row
    objectName: "castingRow"
    property bool compact: false
    readonly property bool lost: RendererCastService.state === "lost"
    visible: RendererCastService.active
    implicitHeight: visible ? column.implicitHeight + 2 * padding : 0
    readonly property real padding: compact ? 6 : 10
    radius: 14
    color: UiTheme.withAlpha(UiTheme.primary, 0.14)
    border.width: 1
    border.color: UiTheme.withAlpha(UiTheme.primary, 0.35)

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: row.padding
        spacing: 4

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            AppIcon {
                iconName: "cast"
                iconSize: row.compact ? 16 : 20
                color: row.lost ? UiTheme.subtitle : UiTheme.primary
            }
            Label {
                textFormat: Text.PlainText
                objectName: "castingStatus"
                Layout.fillWidth: true
                text: RendererCastService.statusText
                font.family: UiTheme.fontForText(text)
                color: UiTheme.text
                font.pixelSize: row.compact ? 12 : 14
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
            }
            RowButton {
                objectName: "castPlayPause"
                visible: !row.lost
                enabled: RendererCastService.state !== "connecting"
                iconName: RendererCastService.playing ? "pause" : "play_arrow"
                tip: RendererCastService.playing ? qsTrId("tooltip_pause") : qsTrId("tooltip_play")
                onClicked: RendererCastService.togglePlayPause()
            }
            RowButton {
                objectName: "castPlayHere"
                visible: row.lost
                iconName: "play_arrow"
                tip: qsTrId("cast_play_here")
                onClicked: RendererCastService.playHere()
            }
            RowButton {
                objectName: "castStop"
                iconName: "stop"
                tip: qsTrId("cast_stop")
                onClicked: RendererCastService.stopCasting()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: !row.compact && !row.lost && RendererCastService.volume >= 0
            spacing: 6
            AppIcon {
                iconName: "volume_up"
                iconSize: 18
                color: UiTheme.subtitle
            }
            ValueSlider {
                id: volumeSlider
                objectName: "castVolume"
                Layout.fillWidth: true
                from: 0
                to: 100
                stepSize: 1
                focusPolicy: Qt.StrongFocus
                Accessible.name: I18n.format(qsTrId("cast_volume"), { device: RendererCastService.deviceName })
                value: RendererCastService.volume
                // Sent once the drag ends (or per key press), not for every pixel of a drag.
                onMoved: if (!pressed) RendererCastService.setVolume(Math.round(value))
                onPressedChanged: if (!pressed) RendererCastService.setVolume(Math.round(value))
            }
            Label {
                textFormat: Text.PlainText
                objectName: "castVolumeText"
                text: Math.round(volumeSlider.value)
                color: UiTheme.subtitle
                font.pixelSize: 12
                Layout.preferredWidth: 28
                horizontalAlignment: Text.AlignRight
            }
        }
    }

    component RowButton: ToolButton {
        id: button
        property string iconName
        property string tip
        implicitWidth: row.compact ? 30 : 36
        implicitHeight: row.compact ? 30 : 36
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.name: tip
        Accessible.onPressAction: button.clicked()
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: tip
        background: Rectangle {
            radius: width / 2
            color: button.hovered ? UiTheme.withAlpha(UiTheme.text, 0.1) : "transparent"
        }
        FocusRing { shown: button.visualFocus; radius: width / 2; inset: 0 }
        contentItem: Item {
            AppIcon {
                anchors.centerIn: parent
                iconName: button.iconName
                iconSize: row.compact ? 18 : 22
                color: button.enabled ? UiTheme.text : UiTheme.subtitle
            }
        }
    }
}
