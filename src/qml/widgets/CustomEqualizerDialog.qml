import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// The custom equalizer: five bands from −15 dB (bottom) to +15 dB (top). Every movement, not only the
// release, hands all five gains to gainsEdited; "Reset" flattens them; "Done" closes. The arrow keys
// and the wheel move a band by 0.5 dB, Page Up/Down by 3 dB, and a double-click on a handle returns
// that band to 0 dB.
Dialog {
    id: dialog
    objectName: "customEqualizerDialog"

    property alias initialGains: eq.initialGains
    readonly property alias eqState: eq
    signal gainsEdited(var gains)

    parent: Overlay.overlay
    // Above the sheet it opens from.
    z: 10
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: parent ? Math.min(parent.width - 32, 460) : 460
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(0, (parent.height - height) / 2) : 0
    padding: 22

    Overlay.modal: Rectangle { color: "#80000000" }

    CustomEqualizerState {
        id: eq
        onGainsEdited: gains => dialog.gainsEdited(gains)
    }

    onOpened: bands.itemAt(0).slider.forceActiveFocus(Qt.TabFocusReason)

    background: Rectangle {
        radius: 24
        color: UiTheme.card
        border.width: 1
        border.color: UiTheme.withAlpha(UiTheme.cardBorder, 0.6)
    }

    header: RowLayout {
        spacing: 10
        AppIcon {
            Layout.leftMargin: dialog.padding
            Layout.topMargin: dialog.padding
            Layout.preferredWidth: iconSize
            Layout.preferredHeight: iconSize
            iconName: "equalizer"
            iconSize: 24
            color: UiTheme.primary
        }
        Label {
            textFormat: Text.PlainText
            objectName: "customEqualizerTitle"
            Layout.fillWidth: true
            Layout.topMargin: dialog.padding
            Layout.rightMargin: dialog.padding
            text: qsTrId("custom_equalizer")
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            lineHeight: UiTheme.lineHeight
            font.pixelSize: 19
            font.weight: Font.Bold
            color: UiTheme.text
        }
    }

    contentItem: ColumnLayout {
        spacing: 14
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: qsTrId("custom_eq_subtitle")
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            lineHeight: UiTheme.lineHeight
            font.pixelSize: 14
            color: UiTheme.subtitle
        }
        // Low bands on the left in every language, as on any equalizer.
        Row {
            id: bandRow
            Layout.fillWidth: true
            Layout.preferredHeight: 220
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            Repeater {
                id: bands
                model: eq.bandLabels
                delegate: Column {
                    id: band
                    required property string modelData
                    required property int index
                    readonly property alias slider: bandSlider
                    width: bandRow.width / 5
                    height: 220
                    spacing: 4

                    Label {
                        textFormat: Text.PlainText
                        objectName: "bandGain_" + band.index
                        anchors.horizontalCenter: parent.horizontalCenter
                        // Read again whenever a gain changes.
                        text: { eq.gains; return eq.gainText(band.index) }
                        color: bandSlider.pressed ? UiTheme.primary : UiTheme.text
                        font.pixelSize: 12
                        font.bold: true
                    }
                    ValueSlider {
                        id: bandSlider
                        objectName: "bandSlider_" + band.index
                        anchors.horizontalCenter: parent.horizontalCenter
                        height: 220 - 2 * 22
                        orientation: Qt.Vertical
                        from: -15
                        to: 15
                        // Dragging is free; the keys and the wheel move by half a decibel.
                        stepSize: 0.5
                        snapMode: Slider.NoSnap
                        value: eq.gains[band.index]
                        wheelEnabled: true
                        hoverEnabled: true
                        focusPolicy: Qt.StrongFocus
                        live: true
                        Accessible.name: I18n.format(qsTrId("eq_band_gain"), { band: band.modelData })
                        Accessible.description: { eq.gains; return eq.gainText(band.index) }
                        Accessible.onIncreaseAction: eq.setGain(band.index, value + stepSize)
                        Accessible.onDecreaseAction: eq.setGain(band.index, value - stepSize)
                        Keys.onPressed: event => {
                            if (event.key === Qt.Key_PageUp) {
                                eq.setGain(band.index, value + 3)
                                event.accepted = true
                            } else if (event.key === Qt.Key_PageDown) {
                                eq.setGain(band.index, value - 3)
                                event.accepted = true
                            } else if (event.key === Qt.Key_Home) {
                                eq.setGain(band.index, 0)
                                event.accepted = true
                            }
                        }
                        onMoved: eq.setGain(band.index, value)
                        FocusRing { shown: bandSlider.visualFocus; radius: 10 }

                        background: Rectangle {
                            x: bandSlider.leftPadding + bandSlider.availableWidth / 2 - 2
                            y: bandSlider.topPadding
                            width: 4
                            height: bandSlider.availableHeight
                            radius: 2
                            color: UiTheme.withAlpha(UiTheme.subtitle, 0.3)
                            // The part between 0 dB and the handle, in the primary colour.
                            Rectangle {
                                readonly property real zeroY: parent.height / 2
                                readonly property real handleY: bandSlider.visualPosition * parent.height
                                width: parent.width
                                y: Math.min(zeroY, handleY)
                                height: Math.abs(handleY - zeroY)
                                radius: 2
                                color: UiTheme.primary
                            }
                        }
                        handle: Rectangle {
                            objectName: "bandHandle_" + band.index
                            x: bandSlider.leftPadding + bandSlider.availableWidth / 2 - width / 2
                            y: bandSlider.topPadding + bandSlider.visualPosition * (bandSlider.availableHeight - height)
                            width: 18
                            height: 18
                            radius: 9
                            color: UiTheme.primary
                            border.width: 2
                            border.color: UiTheme.contentOnPrimary
                            scale: bandSlider.pressed || bandSlider.hovered ? 1.15 : 1
                            Behavior on scale { NumberAnimation { duration: 120 } }
                        }
                        // A double-click brings the band back to 0 dB (the first click puts the knob under
                        // the pointer). It is told from the slider's own presses: a handler on the knob
                        // would take the press, and the knob could no longer be dragged. A second press
                        // that drags on is a drag. The reset waits until the slider has handled the
                        // release, which would otherwise put its own value back.
                        property real lastPressTime: 0
                        property real valueAtSecondPress: NaN
                        onPressedChanged: {
                            if (pressed) {
                                const now = Date.now()
                                const doubled = now - lastPressTime <= Qt.styleHints.mouseDoubleClickInterval
                                lastPressTime = doubled ? 0 : now
                                valueAtSecondPress = doubled ? value : NaN
                            } else if (!isNaN(valueAtSecondPress)) {
                                const still = Math.abs(value - valueAtSecondPress) < 0.5
                                valueAtSecondPress = NaN
                                if (still)
                                    Qt.callLater(() => eq.setGain(band.index, 0))
                            }
                        }
                    }
                    Label {
                        textFormat: Text.PlainText
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: band.modelData
                        color: UiTheme.subtitle
                        font.pixelSize: 11
                    }
                }
            }
        }
    }

    footer: RowLayout {
        spacing: 10
        Item { Layout.fillWidth: true }
        DialogButton {
            objectName: "customEqReset"
            Layout.bottomMargin: dialog.padding
            text: qsTrId("action_reset")
            onClicked: eq.reset()
        }
        DialogButton {
            objectName: "customEqDone"
            Layout.rightMargin: dialog.padding
            Layout.bottomMargin: dialog.padding
            text: qsTrId("action_done")
            filled: true
            onClicked: dialog.close()
        }
    }
}
