import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// The Studio page: glass cards over the theme's background for the 8D orbit, the speed/pitch preset,
// beat-sync lighting and "follow the music". Everything acts through the effects service at once.
Item {
    id: page
    objectName: "studioScreen"

    readonly property alias studioState: studio
    // Room for the dock at the bottom (the main navigation sets it).
    property real bottomInset: 180

    StudioScreenState {
        id: studio
    }

    Item {
        id: appBar
        objectName: "studioAppBar"
        width: parent.width
        height: 56
        Label {
            textFormat: Text.PlainText
            objectName: "studioTitle"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 32)
            text: qsTrId("studio_fx_hub")
            elide: Text.ElideRight
            color: UiTheme.text
            font.pixelSize: 20
            font.weight: Font.Bold
        }
    }

    Flickable {
        id: flick
        objectName: "studioList"
        anchors.fill: parent
        anchors.topMargin: appBar.height
        contentWidth: width
        contentHeight: cards.implicitHeight + 12 + Math.max(180, page.bottomInset)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: cards
            x: 18
            y: 12
            width: Math.min(flick.width - 36, 720)
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 16

            // 1. The 8D orbit.
            GlassCard {
                objectName: "orbitCard"
                tappable: true
                onTapped: studio.toggleOrbit()
                RowLayout {
                    width: parent.width
                    spacing: 14
                    IconCircle {
                        iconName: "spatial_audio"
                        on: studio.orbit8d
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        CardTitle { text: qsTrId("orbit_8d_title") }
                        CardSubtitle {
                            objectName: "orbitSubtitle"
                            text: studio.orbit8d ? qsTrId("orbit_8d_active") : qsTrId("orbit_8d_inactive")
                        }
                    }
                    CardSwitch {
                        objectName: "orbitSwitch"
                        checked: studio.orbit8d
                        Accessible.name: qsTrId("orbit_8d_title")
                        // The service flips its own state; the switch only asks.
                        onToggled: studio.toggleOrbit()
                    }
                }
            }

            // 2. Speed and pitch presets.
            GlassCard {
                objectName: "presetCard"
                ColumnLayout {
                    width: parent.width
                    spacing: 14
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        AppIcon {
                            Layout.preferredWidth: iconSize
                            Layout.preferredHeight: iconSize
                            iconName: "waves"
                            iconSize: 24
                            color: UiTheme.primary
                        }
                        CardTitle { text: qsTrId("audio_speed_pitch") }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Repeater {
                            model: ["preset_normal", "preset_slowed", "preset_nightcore"]
                            delegate: Pressable {
                                id: chip
                                required property string modelData
                                required property int index
                                readonly property bool selected: studio.preset === index
                                objectName: "presetChip_" + index
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                hoverEnabled: true
                                focusPolicy: Qt.StrongFocus
                                topPadding: 10
                                bottomPadding: 10
                                text: qsTrId(modelData)
                                Accessible.role: Accessible.RadioButton
                                Accessible.name: text
                                Accessible.checkable: true
                                Accessible.checked: selected
                                Keys.onSpacePressed: studio.selectPreset(index)
                                onClicked: studio.selectPreset(index)
                                background: Rectangle {
                                    radius: 14
                                    color: chip.selected ? UiTheme.primary
                                                         : (chip.hovered ? UiTheme.withAlpha(UiTheme.text, 0.1)
                                                                         : UiTheme.withAlpha(UiTheme.text, 0.05))
                                    border.width: 1
                                    border.color: chip.selected ? UiTheme.primary : UiTheme.withAlpha(UiTheme.cardBorder, 0.8)
                                }
                                FocusRing { shown: chip.visualFocus; radius: 16 }
                                contentItem: Label {
                                    textFormat: Text.PlainText
                                    id: chipLabel
                                    text: chip.text
                                    horizontalAlignment: Text.AlignHCenter
                                    transform: Translate { y: UiTheme.inkShift(chipLabel) }
                                    elide: Text.ElideRight
                                    color: chip.selected ? UiTheme.contentOnPrimary : UiTheme.text
                                    font.pixelSize: 13
                                    font.bold: chip.selected
                                }
                            }
                        }
                    }
                }
            }

            // 3. Beat-sync lighting.
            GlassCard {
                objectName: "beatSyncCard"
                tappable: true
                onTapped: studio.setBeatSyncLighting(!studio.beatSyncLighting)
                RowLayout {
                    width: parent.width
                    spacing: 14
                    IconCircle {
                        iconName: "blur_on"
                        on: studio.beatSyncLighting
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        CardTitle { text: qsTrId("beat_sync_lighting") }
                        CardSubtitle { text: qsTrId("beat_sync_desc") }
                    }
                    CardSwitch {
                        objectName: "beatSyncSwitch"
                        checked: studio.beatSyncLighting
                        Accessible.name: qsTrId("beat_sync_lighting")
                        onToggled: studio.setBeatSyncLighting(checked)
                    }
                }
            }

            // 4. Follow the music: the glow and the backgrounds follow the measured bass.
            GlassCard {
                objectName: "followMusicCard"
                tappable: true
                onTapped: studio.setFollowMusic(!studio.followMusic)
                RowLayout {
                    width: parent.width
                    spacing: 14
                    IconCircle {
                        iconName: "graphic_eq"
                        on: studio.followMusic
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        CardTitle { text: qsTrId("follow_music_title") }
                        CardSubtitle { text: qsTrId("follow_music_desc") }
                    }
                    CardSwitch {
                        objectName: "followMusicSwitch"
                        checked: studio.followMusic
                        Accessible.name: qsTrId("follow_music_title")
                        onToggled: studio.setFollowMusic(checked)
                    }
                }
            }

            // 5. Reduce motion: the animated background holds still on one picture.
            GlassCard {
                objectName: "reduceMotionCard"
                tappable: true
                onTapped: studio.setReduceMotion(!studio.reduceMotion)
                RowLayout {
                    width: parent.width
                    spacing: 14
                    IconCircle {
                        iconName: "motion_photos_paused"
                        on: studio.reduceMotion || studio.desktopReducesMotion
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        CardTitle { text: qsTrId("reduce_motion_title") }
                        CardSubtitle {
                            objectName: "reduceMotionSubtitle"
                            text: studio.desktopReducesMotion ? qsTrId("reduce_motion_desktop")
                                                              : qsTrId("reduce_motion_desc")
                        }
                    }
                    CardSwitch {
                        objectName: "reduceMotionSwitch"
                        checked: studio.reduceMotion
                        Accessible.name: qsTrId("reduce_motion_title")
                        onToggled: studio.setReduceMotion(checked)
                    }
                }
            }
        }
    }

    // A card of frosted glass: the theme's card colour at 85 %, a thin border and a soft shadow. A
    // card with a tap action answers a tap with a light haptic tap.
    component GlassCard: Item {
        id: card
        default property alias content: inner.data
        // Cards without an action ignore taps.
        property bool tappable: false
        signal tapped()
        Layout.fillWidth: true
        implicitHeight: inner.childrenRect.height + 36

        SoftGlow {
            anchors.fill: parent
            anchors.topMargin: 4
            glowRadius: 14
            spread: 0.1
            cornerRadius: 22 + glowRadius
            color: Qt.rgba(0, 0, 0, 0.22)
        }
        Rectangle {
            anchors.fill: parent
            radius: 22
            color: UiTheme.withAlpha(UiTheme.card, 0.85)
            border.width: 1
            border.color: UiTheme.withAlpha(UiTheme.cardBorder, 0.7)
        }
        TapHandler {
            enabled: card.tappable
            onTapped: {
                studio.tapFeedback()
                card.tapped()
            }
        }
        Item {
            id: inner
            anchors.fill: parent
            anchors.margins: 18
        }
    }

    component IconCircle: Rectangle {
        property string iconName
        property bool on: false
        Layout.preferredWidth: 48
        Layout.preferredHeight: 48
        radius: 24
        color: on ? UiTheme.primary : UiTheme.withAlpha(UiTheme.primary, 0.12)
        AppIcon {
            anchors.centerIn: parent
            iconName: parent.iconName
            iconSize: 26
            color: parent.on ? "white" : UiTheme.primary
        }
    }

    component CardTitle: Label {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignLeft
        elide: Text.ElideRight
        color: UiTheme.text
        font.pixelSize: 17
        font.weight: Font.Bold
    }

    component CardSubtitle: Label {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.Wrap
        lineHeight: UiTheme.lineHeight
        color: UiTheme.subtitle
        font.pixelSize: 13
    }

    component CardSwitch: Switch {
        id: cardSwitch
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        Accessible.role: Accessible.CheckBox
        Accessible.checkable: true
        Accessible.checked: checked
        Accessible.onPressAction: cardSwitch.toggleFromKeyboard()
        Accessible.onToggleAction: cardSwitch.toggleFromKeyboard()
        function toggleFromKeyboard() {
            toggle()
            toggled()
        }
        FocusRing { shown: cardSwitch.visualFocus; radius: height / 2 }
        indicator: Rectangle {
            width: 50
            height: 28
            implicitWidth: 50
            implicitHeight: 28
            x: cardSwitch.leftPadding
            y: parent.height / 2 - height / 2
            radius: 14
            color: cardSwitch.checked ? UiTheme.primary : UiTheme.withAlpha(UiTheme.subtitle, 0.35)
            Rectangle {
                x: cardSwitch.checked ? 25 : 3
                y: 3
                width: 22
                height: 22
                radius: 11
                color: "white"
                Behavior on x { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
            }
        }
    }
}
