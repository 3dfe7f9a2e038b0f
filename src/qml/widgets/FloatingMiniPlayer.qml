import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// The floating mini player: a card with the current song, the transport and a thin progress line. It
// takes no space while nothing is queued; a tap opens the player, a swipe sideways stops playback and
// empties the queue.
Item {
    id: root
    objectName: "floatingMiniPlayer"

    // What the card blurs behind itself (the theme's scene in the main navigation); none: tint only.
    property Item blurSource: null
    readonly property alias miniState: mini
    // Tall scripts (Nastaliq) make a taller card, so the artist line stays clear of the progress line.
    readonly property real cardHeight: Math.max(70, info.implicitHeight + 12 + 14)

    implicitHeight: mini.hasSong ? cardHeight + (castStrip.visible ? castStrip.implicitHeight + 6 : 0) : 0
    height: implicitHeight
    implicitWidth: 420

    MiniPlayerState {
        id: mini
        // A new song brings the card back in place after a swipe.
        onSongChanged: {
            dismissAnimation.stop()
            card.x = 0
            card.opacity = 1
        }
    }

    // Space plays and pauses wherever the mini player is on screen; a text field that has focus takes
    // the key first.
    Shortcut {
        sequence: "Space"
        context: Qt.WindowShortcut
        enabled: root.visible && root.height > 0 && mini.hasSong && AppRoutes.spaceIsFree(root.Window.activeFocusItem)
        onActivated: mini.togglePlayPause()
    }

    function openPlayer() {
        mini.openPlayerTapped()
        AppRoutes.push("qrc:/Tembro/PlayerScreen.qml")
    }

    MouseArea {
        id: swipeArea
        objectName: "miniPlayerSwipeArea"
        anchors.fill: parent
        visible: mini.hasSong
        hoverEnabled: true
        drag.target: card
        drag.axis: Drag.XAxis
        drag.minimumX: -root.width
        drag.maximumX: root.width
        drag.threshold: 12
        cursorShape: pressed && drag.active ? Qt.ClosedHandCursor
                     : (containsMouse ? Qt.PointingHandCursor : Qt.ArrowCursor)

        // A tap anywhere but on the transport opens the player; the row may be mirrored (right to
        // left), so the transport's place is asked, not assumed.
        onClicked: mouse => {
            const onControls = mapToItem(controls, mouse.x, mouse.y)
            if (!controls.contains(onControls))
                root.openPlayer()
        }
        onReleased: {
            if (!drag.active && card.x === 0)
                return
            // A third of the width sideways dismisses; less springs back.
            if (Math.abs(card.x) > root.width / 3) {
                dismissAnimation.toX = card.x > 0 ? root.width : -root.width
                dismissAnimation.start()
            } else {
                springBack.start()
            }
        }

        Item {
            id: card
            objectName: "miniPlayerCard"
            width: root.width
            height: root.cardHeight
            opacity: 1 - Math.min(0.7, Math.abs(x) / Math.max(1, root.width))

            FrostedPanel {
                objectName: "miniPlayerPanel"
                anchors.fill: parent
                blurSource: root.blurSource
                radius: 28
                blurRadius: 15
                // Without a scene to blur the tint is all there is: opaque, or the rows beneath show
                // through the title.
                tint: root.blurSource ? UiTheme.withAlpha(UiTheme.card, 0.85) : UiTheme.card
                borderColor: swipeArea.containsMouse ? UiTheme.withAlpha(UiTheme.primary, 0.6) : UiTheme.cardBorder
                borderWidth: 1.2
                shadowColor: Qt.rgba(0, 0, 0, 0.2)
                shadowOffsetY: 8
                shadowBlur: 15
            }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.topMargin: 12
                anchors.rightMargin: 8
                anchors.bottomMargin: 12
                spacing: 12

                // The song: artwork, title and artist; a tap, Enter or a screen reader's press opens the
                // player.
                Item {
                    id: info
                    objectName: "miniPlayerInfo"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    implicitHeight: Math.max(46, texts.implicitHeight)
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTrId("now_playing") + ": " + mini.title + ", " + mini.artist
                    Accessible.focusable: true
                    Accessible.onPressAction: root.openPlayer()
                    readonly property bool takesSpace: true
                    Keys.onReturnPressed: root.openPlayer()
                    Keys.onEnterPressed: root.openPlayer()
                    Keys.onSpacePressed: root.openPlayer()
                    FocusRing { shown: info.activeFocus; radius: 18; inset: -4 }

                    RowLayout {
                        anchors.fill: parent
                        spacing: 12

                        Rectangle {
                            Layout.preferredWidth: 46
                            Layout.preferredHeight: 46
                            radius: 16
                            color: UiTheme.withAlpha(UiTheme.primary, 0.2)
                            ArtworkWidget {
                                objectName: "miniPlayerArtwork"
                                anchors.fill: parent
                                radius: 16
                                songId: mini.songId
                                artworkUrl: mini.artworkUrl
                                placeholder: Item {
                                    AppIcon {
                                        objectName: "miniPlayerPlaceholderIcon"
                                        anchors.centerIn: parent
                                        // The player screen's rule: radio, podcast or a note.
                                        iconName: mini.placeholderIcon === "note" ? "music_note" : mini.placeholderIcon
                                        iconSize: 24
                                        color: UiTheme.primary
                                    }
                                }
                            }
                        }

                        ColumnLayout {
                            id: texts
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                textFormat: Text.PlainText
                                objectName: "miniPlayerTitle"
                                Layout.fillWidth: true
                                text: mini.title
                                font.family: UiTheme.fontForText(text)
                                horizontalAlignment: Text.AlignLeft
                                color: UiTheme.text
                                font.pixelSize: 14
                                font.bold: true
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            // A station's on-air title takes the artist's place while it sends one.
                            Label {
                                textFormat: Text.PlainText
                                objectName: "miniPlayerStreamTitle"
                                Layout.fillWidth: true
                                visible: mini.streamTitle.length > 0 && mini.errorText === ""
                                text: mini.streamTitle
                                font.family: UiTheme.fontForText(text)
                                horizontalAlignment: Text.AlignLeft
                                color: UiTheme.primary
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            Label {
                                textFormat: Text.PlainText
                                objectName: "miniPlayerArtist"
                                Layout.fillWidth: true
                                visible: mini.streamTitle.length === 0 || mini.errorText !== ""
                                // A song that could not be played says so here until another one plays.
                                text: mini.errorText !== "" ? mini.errorText : mini.artist
                                font.family: UiTheme.fontForText(text)
                                horizontalAlignment: Text.AlignLeft
                                color: mini.errorText !== "" ? "#FF8A80" : UiTheme.subtitle
                                font.pixelSize: 12
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                    }
                }

                // Media transport keeps its left-to-right order in right-to-left languages.
                Row {
                    id: controls
                    objectName: "miniPlayerControls"
                    spacing: 2
                    Layout.alignment: Qt.AlignVCenter
                    LayoutMirroring.enabled: false
                    LayoutMirroring.childrenInherit: true

                    // An episode skips back 15 s and forward 30 s here; the player screen keeps its
                    // previous and next.
                    MiniTransportButton {
                        objectName: mini.isPodcast ? "miniSkipBack" : "miniPrevious"
                        iconName: mini.isPodcast ? "replay" : "skip_previous"
                        badge: mini.isPodcast ? "15" : ""
                        tip: mini.isPodcast ? qsTrId("skip_back_15") : qsTrId("tooltip_previous")
                        onClicked: mini.isPodcast ? ListeningControls.skipBack() : mini.previous()
                    }
                    RoundButton {
                        id: playPause
                        objectName: "miniPlayPause"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 44
                        height: 44
                        hoverEnabled: true
                        focusPolicy: Qt.TabFocus
                        Accessible.name: ToolTip.text
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: mini.playing ? qsTrId("tooltip_pause") : qsTrId("tooltip_play")
                        background: Rectangle {
                            radius: width / 2
                            color: playPause.hovered ? Qt.lighter(UiTheme.primary, 1.12) : UiTheme.primary
                        }
                        FocusRing { shown: playPause.visualFocus; radius: width / 2; border.color: UiTheme.text }
                        contentItem: Item {
                            AppIcon {
                                anchors.centerIn: parent
                                iconName: mini.playing ? "pause" : "play_arrow"
                                iconSize: 24
                                color: "white"
                            }
                        }
                        onClicked: mini.togglePlayPause()
                        Accessible.onPressAction: mini.togglePlayPause()
                    }
                    MiniTransportButton {
                        objectName: mini.isPodcast ? "miniSkipForward" : "miniNext"
                        iconName: mini.isPodcast ? "forward" : "skip_next"
                        badge: mini.isPodcast ? "30" : ""
                        tip: mini.isPodcast ? qsTrId("skip_forward_30") : qsTrId("tooltip_next")
                        onClicked: mini.isPodcast ? ListeningControls.skipForward() : mini.next()
                    }
                    MiniTransportButton {
                        objectName: "miniUpNext"
                        iconName: "queue_music"
                        tip: qsTrId("up_next")
                        onClicked: SheetLauncher.showUpNextSheet()
                    }
                }
            }

            // The progress line, inset so it stays inside the rounded corners.
            Rectangle {
                objectName: "miniPlayerProgress"
                readonly property real fraction: mini.progress
                x: 24
                y: parent.height - 6
                height: 3
                radius: 1.5
                width: (parent.width - 48) * fraction
                color: UiTheme.primary
            }
        }
    }

    NumberAnimation {
        id: springBack
        target: card
        property: "x"
        to: 0
        duration: 180
        easing.type: Easing.OutCubic
    }

    SequentialAnimation {
        id: dismissAnimation
        property real toX: root.width
        NumberAnimation {
            target: card
            property: "x"
            to: dismissAnimation.toX
            duration: 160
            easing.type: Easing.InCubic
        }
        ScriptAction { script: mini.dismiss() }
    }

    // While the sound plays on a TV or speaker, a strip under the card says where, with its controls.
    CastingRow {
        id: castStrip
        objectName: "miniCastingRow"
        compact: true
        z: 1
        visible: mini.hasSong && RendererCastService.active
        width: root.width
        height: implicitHeight
        y: root.cardHeight + 6
    }

    component MiniTransportButton: ToolButton {
        id: transport
        property string iconName
        property string tip
        property string badge
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        width: 40
        height: 40
        hoverEnabled: true
        focusPolicy: Qt.TabFocus
        Accessible.name: tip
        Accessible.onPressAction: transport.clicked()
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: tip
        background: Rectangle {
            radius: width / 2
            color: transport.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
        }
        FocusRing { shown: transport.visualFocus; radius: width / 2; inset: 0 }
        contentItem: Item {
            AppIcon {
                anchors.centerIn: parent
                iconName: transport.iconName
                iconSize: 28
                color: UiTheme.text
            }
            Label {
                textFormat: Text.PlainText
                visible: transport.badge.length > 0
                anchors.centerIn: parent
                anchors.verticalCenterOffset: 1
                text: transport.badge
                font.family: UiTheme.latinFontFamily
                font.pixelSize: 10
                font.weight: Font.Bold
                color: UiTheme.text
            }
        }
    }
}
