import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// The audio FX sheet: the volume boost (50 … 200 %, the desktop's volume too) and the equalizer
// presets, applied as they change; the custom equalizer opens over it. Opened through
// SheetLauncher.showAudioFXSheet().
BottomSheet {
    id: sheet
    objectName: "audioFxSheet"

    readonly property alias fxState: fx

    maxHeight: parent ? Math.round(parent.height * 0.92) : 700
    maxWidth: 640
    cornerRadius: 28
    contentPadding: 24

    AudioFxSheetState {
        id: fx
    }

    // The custom equalizer opens over the sheet and hands every change to it; the sheet stays open.
    CustomEqualizerDialog {
        id: equalizerDialog
        onGainsEdited: gains => fx.applyCustomGains(gains)
        onClosed: sheet.forceActiveFocus()
    }

    function openCustomEqualizer() {
        equalizerDialog.initialGains = fx.customGains
        equalizerDialog.open()
        return equalizerDialog
    }

    // 1. Header.
    RowLayout {
        width: parent.width
        spacing: 10
        AppIcon {
            Layout.preferredWidth: iconSize
            Layout.preferredHeight: iconSize
            iconName: "equalizer"
            iconSize: 26
            color: UiTheme.primary
        }
        Label {
            textFormat: Text.PlainText
            objectName: "audioFxTitle"
            Layout.fillWidth: true
            text: qsTrId("audio_fx_title")
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            font.pixelSize: 20
            font.weight: Font.Bold
            color: UiTheme.text
        }
        ToolButton {
            id: closeButton
            objectName: "audioFxClose"
            implicitWidth: 40
            implicitHeight: 40
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            Accessible.name: qsTrId("action_close")
            Accessible.onPressAction: sheet.close()
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTrId("action_close")
            background: Rectangle {
                radius: width / 2
                color: closeButton.hovered ? UiTheme.withAlpha(UiTheme.text, 0.08) : "transparent"
            }
            FocusRing { shown: closeButton.visualFocus; radius: width / 2; inset: 0 }
            contentItem: Item {
                AppIcon {
                    anchors.centerIn: parent
                    iconName: "clear"
                    iconSize: 22
                    color: UiTheme.subtitle
                }
            }
            onClicked: sheet.close()
        }
    }

    // 2. The boost and its percentage.
    RowLayout {
        width: parent.width
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: qsTrId("volume_boost")
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: UiTheme.text
        }
        Rectangle {
            Layout.preferredWidth: badge.implicitWidth + 20
            Layout.preferredHeight: 28
            radius: 14
            color: UiTheme.withAlpha(UiTheme.primary, 0.15)
            border.width: 1
            border.color: UiTheme.withAlpha(UiTheme.primary, 0.4)
            Label {
                id: badge
                textFormat: Text.PlainText
                objectName: "boostBadge"
                anchors.centerIn: parent
                text: fx.boostText
                color: UiTheme.primary
                font.pixelSize: 14
                font.bold: true
            }
        }
    }

    // 3. The slider: fifteen steps of 10 %; arrows and the wheel move one step, Page Up/Down five.
    // Louder is to the right in every language, like the player's own timeline.
    Item {
        width: parent.width
        height: boostSlider.implicitHeight + 26
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true

        Rectangle {
            objectName: "boostBubble"
            visible: boostSlider.pressed
            height: 22
            width: bubbleText.implicitWidth + 16
            radius: 11
            color: UiTheme.primary
            x: Math.max(0, Math.min(parent.width - width,
                        boostSlider.leftPadding + boostSlider.visualPosition * boostSlider.availableWidth - width / 2))
            Label {
                id: bubbleText
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: fx.boostText
                color: UiTheme.contentOnPrimary
                font.pixelSize: 12
                font.bold: true
            }
        }

        ValueSlider {
            id: boostSlider
            objectName: "boostSlider"
            y: 26
            width: parent.width
            from: 0.5
            to: 2.0
            stepSize: 0.1
            snapMode: Slider.SnapAlways
            value: fx.volumeBoost
            wheelEnabled: true
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            live: true
            Accessible.name: qsTrId("volume_boost")
            Accessible.onIncreaseAction: fx.setBoost(fx.volumeBoost + stepSize)
            Accessible.onDecreaseAction: fx.setBoost(fx.volumeBoost - stepSize)
            Keys.onPressed: event => {
                if (event.key === Qt.Key_PageUp) {
                    fx.setBoost(fx.volumeBoost + 5 * stepSize)
                    event.accepted = true
                } else if (event.key === Qt.Key_PageDown) {
                    fx.setBoost(fx.volumeBoost - 5 * stepSize)
                    event.accepted = true
                } else if (event.key === Qt.Key_Home) {
                    fx.setBoost(from)
                    event.accepted = true
                } else if (event.key === Qt.Key_End) {
                    fx.setBoost(to)
                    event.accepted = true
                }
            }
            onMoved: fx.setBoost(value)
            FocusRing { shown: boostSlider.visualFocus; radius: 10 }

            background: Item {
                x: boostSlider.leftPadding
                y: boostSlider.topPadding + boostSlider.availableHeight / 2 - 3
                width: boostSlider.availableWidth
                height: 6
                Rectangle {
                    anchors.fill: parent
                    radius: 3
                    color: UiTheme.withAlpha(UiTheme.subtitle, 0.3)
                }
                Rectangle {
                    width: boostSlider.visualPosition * parent.width
                    height: parent.height
                    radius: 3
                    color: UiTheme.primary
                }
                // 100 %: where the boost starts.
                Rectangle {
                    x: (1.0 - boostSlider.from) / (boostSlider.to - boostSlider.from) * parent.width - 1
                    y: -3
                    width: 2
                    height: 12
                    radius: 1
                    color: UiTheme.withAlpha(UiTheme.text, 0.5)
                }
            }
            handle: Rectangle {
                x: boostSlider.leftPadding + boostSlider.visualPosition * (boostSlider.availableWidth - width)
                y: boostSlider.topPadding + boostSlider.availableHeight / 2 - height / 2
                width: 20
                height: 20
                radius: 10
                color: UiTheme.primary
                border.width: 2
                border.color: UiTheme.contentOnPrimary
                scale: boostSlider.pressed || boostSlider.hovered ? 1.15 : 1
                Behavior on scale { NumberAnimation { duration: 120 } }
            }
        }
    }

    // 4. Captions under the slider.
    Item {
        width: parent.width
        height: captionLow.implicitHeight
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        Label {
            id: captionLow
            textFormat: Text.PlainText
            objectName: "captionLow"
            anchors.left: parent.left
            text: qsTrId("volume_50")
            color: UiTheme.subtitle
            font.pixelSize: 12
        }
        Label {
            textFormat: Text.PlainText
            objectName: "captionNormal"
            x: (1.0 - boostSlider.from) / (boostSlider.to - boostSlider.from) * parent.width - width / 2
            text: qsTrId("volume_100_normal")
            color: UiTheme.subtitle
            font.pixelSize: 12
        }
        Label {
            textFormat: Text.PlainText
            objectName: "captionHigh"
            anchors.right: parent.right
            text: qsTrId("volume_200_boosted")
            color: UiTheme.subtitle
            font.pixelSize: 12
        }
    }

    Item { width: 1; height: 8 }

    // 5. Presets and the custom equalizer.
    RowLayout {
        width: parent.width
        spacing: 8
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: qsTrId("eq_presets")
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: UiTheme.text
        }
        Pressable {
            id: customButton
            objectName: "customEqButton"
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            leftPadding: 10
            rightPadding: 12
            topPadding: 6
            bottomPadding: 6
            text: qsTrId("custom_eq")
            Accessible.name: text
            background: Rectangle {
                radius: 16
                color: customButton.hovered ? UiTheme.withAlpha(UiTheme.primary, 0.15) : "transparent"
            }
            FocusRing { shown: customButton.visualFocus; radius: 18 }
            contentItem: Row {
                spacing: 6
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "tune"
                    iconSize: 18
                    color: UiTheme.primary
                }
                Label {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: customButton.text
                    color: UiTheme.primary
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
            }
            onClicked: sheet.openCustomEqualizer()
        }
    }

    // 6. The preset chips ("Flat" has none: the empty spot keeps the spacing).
    Flow {
        objectName: "presetChips"
        width: parent.width
        spacing: 10

        Repeater {
            model: fx.presets
            delegate: Loader {
                id: slot
                required property var modelData
                sourceComponent: modelData.labelKey.length > 0 ? chipComponent : gapComponent
                Component {
                    id: gapComponent
                    Item { width: 0; height: 0 }
                }
                Component {
                    id: chipComponent
                    Pressable {
                        id: chip
                        readonly property bool selected: fx.selectedPreset === slot.modelData.name
                        objectName: "eqChip_" + slot.modelData.name.replace(" ", "")
                        hoverEnabled: true
                        focusPolicy: Qt.StrongFocus
                        checkable: false
                        leftPadding: 16
                        rightPadding: 16
                        topPadding: 9
                        bottomPadding: 9
                        text: qsTrId(slot.modelData.labelKey)
                        Accessible.role: Accessible.RadioButton
                        Accessible.name: text
                        Accessible.checkable: true
                        Accessible.checked: selected
                        Keys.onSpacePressed: chip.choose()
                        // Choosing the chip already chosen changes nothing.
                        function choose() {
                            if (!selected)
                                fx.selectPreset(slot.modelData.name)
                        }
                        onClicked: choose()
                        background: Rectangle {
                            radius: 18
                            color: chip.selected ? UiTheme.withAlpha(UiTheme.primary, 0.2)
                                                 : (chip.hovered ? UiTheme.withAlpha(UiTheme.text, 0.08)
                                                                 : UiTheme.withAlpha(UiTheme.text, 0.04))
                            border.width: chip.selected ? 2 : 1
                            border.color: chip.selected ? UiTheme.primary : UiTheme.withAlpha(UiTheme.cardBorder, 0.8)
                        }
                        FocusRing { shown: chip.visualFocus; radius: 20 }
                        contentItem: Label {
                            textFormat: Text.PlainText
                            text: chip.text
                            color: chip.selected ? UiTheme.primary : UiTheme.text
                            font.pixelSize: 14
                            font.bold: chip.selected
                        }
                    }
                }
            }
        }
    }
}
