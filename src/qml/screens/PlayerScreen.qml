import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// The full-screen player: the current song large, the progress slider with its times, the transport
// and the shuffle and repeat toggles. Opened from the mini player; closed with its down arrow or back.
Page {
    id: page
    objectName: "playerScreen"

    readonly property alias playerState: player
    readonly property bool current: StackView.view === null || StackView.status === StackView.Active
    // Snack bars stand above the transport row, which ends this far above the window's bottom.
    readonly property real snackBarClearance: player.hasSong
        ? body.anchors.bottomMargin + controlRow.Layout.bottomMargin + controlRow.height + 8 : 24

    background: Rectangle { color: UiTheme.background }

    PlayerScreenState { id: player }

    // The lyrics pill opens the lyrics sheet for the song shown.
    Component {
        id: lyricsSheetComponent
        LyricsSheet {}
    }
    Connections {
        target: player
        function onLyricsSheetRequested(song) {
            lyricsSheetComponent.createObject(page, { song: song }).open()
        }
        function onAudioFxSheetRequested() {
            SheetLauncher.showAudioFXSheet()
        }
    }

    // The cast button opens the sheet of TVs and speakers for a station or episode; a row casts there.
    Component {
        id: castSheetComponent
        CastSheet {
            destroyOnClose: true
            onChosen: function (udn) { player.castTo(udn) }
        }
    }
    Connections {
        target: player
        function onCastSheetRequested() {
            castSheetComponent.createObject(page).open()
        }
    }

    // The sparkle button opens the song now playing as a share card; it is thrown away once closed.
    Component {
        id: holographicCardComponent
        HolographicCardDialog {
            onClosed: destroy()
        }
    }
    Connections {
        target: player
        function onHolographicCardRequested(song) {
            holographicCardComponent.createObject(page, { song: song }).open()
        }
    }

    // Space plays and pauses while the player is the page on top (a focused text field keeps the key).
    Shortcut {
        sequence: "Space"
        context: Qt.WindowShortcut
        enabled: page.visible && page.current && player.hasSong && AppRoutes.spaceIsFree(page.Window.activeFocusItem)
        onActivated: player.togglePlayPause()
    }

    header: ToolBar {
        objectName: "playerAppBar"
        height: 56
        background: Item {}
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            spacing: 0

            BarButton {
                objectName: "closePlayer"
                iconName: "keyboard_arrow_down"
                iconSize: 30
                iconColor: "white"
                tip: qsTrId("action_close")
                onClicked: AppRoutes.pop()
            }
            Label {
                textFormat: Text.PlainText
                objectName: "playerTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: qsTrId("now_playing")
                color: UiTheme.text
                font.pixelSize: 16
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            BarButton {
                objectName: "upNextButton"
                iconName: "queue_music"
                tip: qsTrId("up_next")
                onClicked: SheetLauncher.showUpNextSheet()
            }
            BarButton {
                objectName: "castButton"
                iconName: "cast"
                // Lit while the sound plays on a TV or speaker.
                iconColor: RendererCastService.active ? UiTheme.primary : UiTheme.text
                tip: qsTrId("tooltip_cast_to_tv")
                onClicked: player.castToTv()
            }
            BarButton {
                objectName: "effectsButton"
                iconName: "tune"
                tip: qsTrId("tooltip_equalizer_volume")
                onClicked: player.showAudioFxSheet()
            }
            BarButton {
                objectName: "holographicCardButton"
                iconName: "auto_awesome"
                tip: qsTrId("tooltip_holographic_card")
                onClicked: player.showHolographicCard()
            }
        }
    }

    Item {
        id: body
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 16
        anchors.bottomMargin: 16

        Label {
            textFormat: Text.PlainText
            objectName: "noSongLabel"
            anchors.centerIn: parent
            visible: !player.hasSong
            text: qsTrId("no_song_playing")
            color: UiTheme.subtitle
            font.pixelSize: 16
        }

        ColumnLayout {
            id: column
            objectName: "playerBody"
            visible: player.hasSong
            width: Math.min(parent.width, 560)
            height: parent.height
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 0

            // The artwork gives way on short windows so the controls always fit.
            readonly property real artworkSize: Math.max(120, Math.min(270,
                height - details.implicitHeight - details.Layout.topMargin - progressArea.implicitHeight
                - progressArea.Layout.topMargin - controlRow.height - controlRow.Layout.bottomMargin
                - (castingRow.visible ? castingRow.implicitHeight + castingRow.Layout.topMargin : 0)
                - listeningRow.height - listeningRow.Layout.topMargin
                - (2 * pulse.padding + pulse.Layout.topMargin + pulse.Layout.bottomMargin)))

            Item { Layout.fillHeight: true }

            AlbumPulseEffect {
                id: pulse
                objectName: "albumPulse"
                Layout.alignment: Qt.AlignHCenter
                // The glow's padding may overlap the space around it when the window is short.
                Layout.topMargin: -Math.min(pulse.padding, 24)
                Layout.bottomMargin: -Math.min(pulse.padding, 24)
                color: UiTheme.primary

                ArtworkWidget {
                    objectName: "playerArtwork"
                    width: column.artworkSize
                    height: column.artworkSize
                    radius: 24
                    songId: player.songId
                    artworkUrl: player.artworkUrl
                    placeholder: Rectangle {
                        radius: 24
                        color: UiTheme.card
                        AppIcon {
                            objectName: "artworkPlaceholderIcon"
                            anchors.centerIn: parent
                            iconName: player.placeholderIcon === "note" ? "music_note" : player.placeholderIcon
                            iconSize: Math.round(column.artworkSize * 80 / 270)
                            color: UiTheme.subtitle
                        }
                    }
                }
            }

            ColumnLayout {
                id: details
                Layout.fillWidth: true
                Layout.topMargin: 35 - Math.min(pulse.padding, 24)
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Item { Layout.preferredWidth: 40 }
                    Label {
                        textFormat: Text.PlainText
                        objectName: "playerSongTitle"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: player.title
                        font.family: UiTheme.fontForText(text)
                        color: UiTheme.text
                        font.pixelSize: 22
                        font.bold: true
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    FavoriteHeartButton {
                        objectName: "playerHeart"
                        Layout.preferredWidth: 40
                        song: player.song
                        size: 24
                        subtitleColor: UiTheme.subtitle
                    }
                }
                // What the station has on air, under its name, while it says.
                Label {
                    textFormat: Text.PlainText
                    objectName: "playerStreamTitle"
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    visible: player.streamTitle.length > 0
                    horizontalAlignment: Text.AlignHCenter
                    text: player.streamTitle
                    color: UiTheme.primary
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "playerSongArtist"
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    horizontalAlignment: Text.AlignHCenter
                    text: player.artist
                    font.family: UiTheme.fontForText(text)
                    color: UiTheme.subtitle
                    font.pixelSize: 15
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Item { Layout.preferredHeight: 16 }
                Label {
                    textFormat: Text.PlainText
                    objectName: "liveRadioLabel"
                    Layout.alignment: Qt.AlignHCenter
                    visible: player.isRadio
                    text: qsTrId("live_radio")
                    color: UiTheme.primary
                    font.pixelSize: 12
                    font.bold: true
                    font.letterSpacing: 1.2
                }
                Button {
                    id: lyricsButton
                    objectName: "lyricsButton"
                    Layout.alignment: Qt.AlignHCenter
                    visible: player.showLyricsButton
                    text: qsTrId("live_lyrics")
                    Accessible.name: text
                    hoverEnabled: true
                    focusPolicy: Qt.StrongFocus
                    leftPadding: 14
                    rightPadding: 16
                    topPadding: 7
                    bottomPadding: 7
                    background: Rectangle {
                        radius: 20
                        color: UiTheme.withAlpha(UiTheme.primary, lyricsButton.hovered ? 0.25 : 0.15)
                        border.color: UiTheme.withAlpha(UiTheme.primary, 0.3)
                        border.width: 1
                    }
                    FocusRing { shown: lyricsButton.visualFocus; radius: 22 }
                    contentItem: Row {
                        spacing: 6
                        AppIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            iconName: "lyrics"
                            iconSize: 16
                            color: UiTheme.primary
                        }
                        Label {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: lyricsButton.text
                            color: UiTheme.text
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                        }
                    }
                    onClicked: player.showLyricsSheet()
                    Accessible.onPressAction: player.showLyricsSheet()
                }
            }

            // While the sound plays on a TV or speaker: which one, and its controls.
            CastingRow {
                id: castingRow
                Layout.fillWidth: true
                Layout.topMargin: 16
            }

            // A song's timeline runs left to right in every language, as the transport below does.
            Item {
                id: progressArea
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true
                Layout.fillWidth: true
                Layout.topMargin: 20
                implicitHeight: player.streaming ? 48 : progressColumn.implicitHeight

                Label {
                    textFormat: Text.PlainText
                    objectName: "streamingLiveLabel"
                    anchors.centerIn: parent
                    visible: player.streaming
                    text: qsTrId("streaming_live")
                    color: UiTheme.subtitle
                    font.pixelSize: 14
                }

                Column {
                    id: progressColumn
                    width: parent.width
                    visible: !player.streaming
                    spacing: 4

                    // The drag bubble's line stays while not dragging, so the slider does not move.
                    Item {
                        width: parent.width
                        height: 22
                        Rectangle {
                            objectName: "dragBubble"
                            visible: player.dragging
                            height: 22
                            width: bubbleText.implicitWidth + 16
                            radius: 12
                            color: UiTheme.primary
                            x: Math.max(0, Math.min(parent.width - width,
                                        slider.leftPadding + slider.visualPosition * slider.availableWidth - width / 2))
                            Label {
                                id: bubbleText
                                textFormat: Text.PlainText
                                anchors.centerIn: parent
                                text: player.dragText
                                color: "white"
                                font.pixelSize: 12
                                font.bold: true
                            }
                        }
                    }

                    ValueSlider {
                        id: slider
                        objectName: "progressSlider"
                        width: parent.width
                        from: 0
                        to: player.sliderMax
                        value: player.sliderValue
                        // A click or a drag lands exactly where the pointer is (a step size would round
                        // it); the arrow keys seek by five seconds; the wheel never moves playback by
                        // accident.
                        readonly property real keyStep: 5000
                        stepSize: 0
                        snapMode: Slider.NoSnap
                        wheelEnabled: false
                        hoverEnabled: true
                        focusPolicy: Qt.StrongFocus
                        live: true
                        leftPadding: 6
                        rightPadding: 6

                        Accessible.name: qsTrId("playback_position")
                        Accessible.onIncreaseAction: player.seekTo(value + keyStep)
                        Accessible.onDecreaseAction: player.seekTo(value - keyStep)
                        Keys.onPressed: event => {
                            if (event.key === Qt.Key_Left || event.key === Qt.Key_Down) {
                                player.seekTo(value - keyStep)
                                event.accepted = true
                            } else if (event.key === Qt.Key_Right || event.key === Qt.Key_Up) {
                                player.seekTo(value + keyStep)
                                event.accepted = true
                            }
                        }
                        FocusRing { shown: slider.visualFocus; radius: 8 }

                        onPressedChanged: {
                            if (pressed)
                                player.dragStarted(value)
                            else
                                player.dragEnded(value)
                        }
                        onMoved: {
                            if (pressed)
                                player.dragMoved(value)
                            else
                                player.seekTo(value)
                        }

                        background: Item {
                            x: slider.leftPadding
                            y: slider.topPadding + slider.availableHeight / 2 - 2
                            width: slider.availableWidth
                            height: 4
                            Rectangle {
                                anchors.fill: parent
                                radius: 2
                                color: UiTheme.withAlpha(UiTheme.subtitle, 0.3)
                            }
                            Rectangle {
                                width: slider.visualPosition * parent.width
                                height: parent.height
                                radius: 2
                                color: UiTheme.primary
                            }
                        }
                        // The slider maps the pointer onto its track less half the handle's width at each
                        // end; a handle of no width of its own keeps that mapping on the drawn track, so a
                        // click lands exactly under the pointer. The dot is drawn round that point.
                        handle: Item {
                            x: slider.leftPadding + slider.visualPosition * slider.availableWidth
                            y: slider.topPadding + slider.availableHeight / 2
                            width: 0
                            height: 0
                            Rectangle {
                                anchors.centerIn: parent
                                width: 12
                                height: 12
                                radius: 6
                                color: UiTheme.primary
                                scale: slider.pressed || slider.hovered ? 1.25 : 1
                                Behavior on scale { NumberAnimation { duration: 120 } }
                            }
                        }
                    }

                    Item {
                        width: parent.width
                        height: positionLabel.implicitHeight
                        Label {
                            id: positionLabel
                            textFormat: Text.PlainText
                            objectName: "positionText"
                            x: 16
                            text: player.positionText
                            color: UiTheme.subtitle
                            font.pixelSize: 12
                        }
                        Label {
                            textFormat: Text.PlainText
                            objectName: "durationText"
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            text: player.durationText
                            color: UiTheme.subtitle
                            font.pixelSize: 12
                        }
                    }
                }
            }

            Item { Layout.fillHeight: true }

            // Listening controls: for episodes skip back 15 s, the episode speed and skip forward 30 s;
            // the sleep timer for everything. Left to right in every language, like the transport.
            Row {
                id: listeningRow
                objectName: "listeningRow"
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                spacing: 18
                height: 44

                IconButton {
                    id: skipBackButton
                    objectName: "skipBackButton"
                    visible: player.isPodcast
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "replay"
                    iconSize: 30
                    badge: "15"
                    iconColor: UiTheme.text
                    label: qsTrId("skip_back_15")
                    onActivated: ListeningControls.skipBack()
                }
                ToolButton {
                    id: speedButton
                    objectName: "episodeSpeedButton"
                    visible: player.isPodcast
                    anchors.verticalCenter: parent.verticalCenter
                    height: 34
                    topPadding: 0
                    bottomPadding: 0
                    hoverEnabled: true
                    text: ListeningControls.episodeSpeedText
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    Accessible.name: I18n.format(qsTrId("episode_speed"), { speed: ListeningControls.episodeSpeedText })
                    Accessible.onPressAction: speedMenu.open()
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: Accessible.name
                    FocusRing { shown: speedButton.visualFocus; radius: height / 2; inset: 0 }
                    onClicked: speedMenu.open()
                    contentItem: Label {
                        textFormat: Text.PlainText
                        text: speedButton.text
                        font: speedButton.font
                        color: ListeningControls.episodeSpeed !== 1 ? UiTheme.primary : UiTheme.text
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        implicitWidth: 64
                        implicitHeight: 34
                        radius: height / 2
                        color: speedButton.hovered ? UiTheme.withAlpha(UiTheme.text, 0.1) : UiTheme.withAlpha(UiTheme.text, 0.05)
                        border.width: 1
                        border.color: UiTheme.withAlpha(UiTheme.text, 0.18)
                    }
                    Menu {
                        id: speedMenu
                        objectName: "episodeSpeedMenu"
                        y: -height - 4
                        Repeater {
                            model: ListeningControls.speedChoices
                            MenuItem {
                                required property var modelData
                                objectName: "speedChoice_" + Math.round(modelData * 100)
                                text: Number(modelData).toLocaleString(Qt.locale(I18n.locale), "f", Math.round(modelData * 100) % 10 ? 2 : 1) + "×"
                                checkable: true
                                checked: Math.abs(ListeningControls.episodeSpeed - modelData) < 0.001
                                onTriggered: ListeningControls.setEpisodeSpeed(modelData)
                            }
                        }
                    }
                }
                ToolButton {
                    id: sleepButton
                    objectName: "sleepTimerButton"
                    anchors.verticalCenter: parent.verticalCenter
                    hoverEnabled: true
                    Accessible.name: ListeningControls.sleepActive ? ListeningControls.sleepText : qsTrId("sleep_timer")
                    Accessible.onPressAction: sleepMenu.open()
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: Accessible.name
                    FocusRing { shown: sleepButton.visualFocus; radius: height / 2; inset: 0 }
                    onClicked: sleepMenu.open()
                    contentItem: Row {
                        spacing: 6
                        AppIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            iconName: "bedtime"
                            iconSize: 22
                            color: ListeningControls.sleepActive ? UiTheme.primary : UiTheme.icon
                        }
                        Label {
                            objectName: "sleepTimerText"
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            visible: ListeningControls.sleepMode === 1
                            text: {
                                const s = Math.ceil(ListeningControls.sleepRemainingMs / 1000)
                                return Math.floor(s / 60) + ":" + String(s % 60).padStart(2, "0")
                            }
                            font.pixelSize: 13
                            color: UiTheme.primary
                        }
                    }
                    background: Rectangle {
                        implicitHeight: 34
                        implicitWidth: 34
                        radius: height / 2
                        color: sleepButton.hovered ? UiTheme.withAlpha(UiTheme.text, 0.1) : "transparent"
                    }
                    Menu {
                        id: sleepMenu
                        objectName: "sleepTimerMenu"
                        y: -height - 4
                        MenuItem {
                            objectName: "sleepOff"
                            text: qsTrId("sleep_timer_off")
                            checkable: true
                            checked: !ListeningControls.sleepActive
                            onTriggered: ListeningControls.cancelSleepTimer()
                        }
                        Repeater {
                            model: ListeningControls.sleepMinuteChoices
                            MenuItem {
                                required property var modelData
                                objectName: "sleepMinutes_" + modelData
                                text: I18n.format(qsTrId("sleep_minutes", modelData), { count: modelData })
                                onTriggered: ListeningControls.startSleepTimer(modelData)
                            }
                        }
                        MenuItem {
                            objectName: "sleepEndOfTrack"
                            enabled: !player.isRadio
                            text: player.isPodcast ? qsTrId("sleep_end_of_episode") : qsTrId("sleep_end_of_song")
                            checkable: true
                            checked: ListeningControls.sleepMode === 2
                            onTriggered: ListeningControls.sleepAtEndOfTrack()
                        }
                    }
                }
                IconButton {
                    id: skipForwardButton
                    objectName: "skipForwardButton"
                    visible: player.isPodcast
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "forward"
                    iconSize: 30
                    badge: "30"
                    iconColor: UiTheme.text
                    label: qsTrId("skip_forward_30")
                    onActivated: ListeningControls.skipForward()
                }
            }

            // Media transport keeps its left-to-right order in right-to-left languages, as players do.
            Row {
                id: controlRow
                objectName: "controlRow"
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true
                Layout.fillWidth: true
                Layout.bottomMargin: 24
                readonly property real cell: width / 5
                height: 72

                ModeButton {
                    objectName: "shuffleButton"
                    width: controlRow.cell
                    iconName: "shuffle"
                    locked: player.shuffleLocked
                    on: player.shuffleEnabled
                    tip: qsTrId(player.shuffleTooltipKey)
                    onActivated: player.toggleShuffle()
                }
                Item {
                    width: controlRow.cell
                    height: parent.height
                    BarButton {
                        objectName: "previousButton"
                        anchors.centerIn: parent
                        iconName: "skip_previous"
                        iconSize: 38
                        tip: qsTrId("tooltip_previous")
                        onClicked: player.previous()
                    }
                }
                Item {
                    width: controlRow.cell
                    height: parent.height
                    RoundButton {
                        id: playButton
                        objectName: "playPauseButton"
                        anchors.centerIn: parent
                        width: 70
                        height: 70
                        hoverEnabled: true
                        focusPolicy: Qt.StrongFocus
                        Accessible.name: ToolTip.text
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: player.playing ? qsTrId("tooltip_pause") : qsTrId("tooltip_play")
                        background: Rectangle {
                            radius: width / 2
                            color: playButton.hovered ? Qt.lighter(UiTheme.primary, 1.12) : UiTheme.primary
                        }
                        FocusRing { shown: playButton.visualFocus; radius: width / 2; border.color: UiTheme.text }
                        contentItem: Item {
                            AppIcon {
                                anchors.centerIn: parent
                                iconName: player.playing ? "pause" : "play_arrow"
                                iconSize: 38
                                color: "white"
                            }
                        }
                        onClicked: player.togglePlayPause()
                        Accessible.onPressAction: player.togglePlayPause()
                    }
                }
                Item {
                    width: controlRow.cell
                    height: parent.height
                    BarButton {
                        objectName: "nextButton"
                        anchors.centerIn: parent
                        iconName: "skip_next"
                        iconSize: 38
                        tip: qsTrId("tooltip_next")
                        onClicked: player.next()
                    }
                }
                ModeButton {
                    objectName: "repeatButton"
                    width: controlRow.cell
                    iconName: player.repeatMode === 2 ? "repeat_one" : "repeat"
                    locked: player.repeatLocked
                    on: player.repeatMode !== 0
                    tip: qsTrId(player.repeatTooltipKey)
                    onActivated: player.cycleRepeatMode()
                }
            }
        }
    }

    // An icon button of the app bar and the transport, with hover, focus ring and tooltip.
    component BarButton: ToolButton {
        id: bar
        property string iconName
        property real iconSize: 24
        property color iconColor: UiTheme.text
        property string tip
        implicitWidth: iconSize + 20
        implicitHeight: iconSize + 20
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.name: tip
        // Qt's own press action does not reach a tool button; the handler does.
        Accessible.onPressAction: bar.clicked()
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: tip
        background: Rectangle {
            radius: width / 2
            color: bar.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
        }
        FocusRing { shown: bar.visualFocus; radius: width / 2; inset: 0 }
        contentItem: Item {
            AppIcon {
                anchors.centerIn: parent
                iconName: bar.iconName
                iconSize: bar.iconSize
                color: bar.iconColor
            }
        }
    }

    // Shuffle and repeat: greyed and inert while the other mode holds them, with a tooltip saying why
    // (a disabled button gets no hover, so the cell listens for it).
    component ModeButton: Item {
        id: mode
        property string iconName
        property bool locked: false
        property bool on: false
        property string tip
        readonly property alias button: modeButton
        signal activated()
        height: parent ? parent.height : 72

        HoverHandler { id: modeHover }
        ToolTip.visible: modeHover.hovered
        ToolTip.delay: 600
        ToolTip.text: mode.tip

        ToolButton {
            id: modeButton
            objectName: mode.objectName + "Control"
            anchors.centerIn: parent
            implicitWidth: 46
            implicitHeight: 46
            enabled: !mode.locked
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            Accessible.name: mode.tip
            Accessible.checked: mode.on
            Accessible.onPressAction: if (!mode.locked) mode.activated()
            background: Rectangle {
                radius: width / 2
                color: modeButton.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
            }
            FocusRing { shown: modeButton.visualFocus; radius: width / 2; inset: 0 }
            contentItem: Item {
                AppIcon {
                    anchors.centerIn: parent
                    iconName: mode.iconName
                    iconSize: 26
                    color: mode.locked ? UiTheme.withAlpha(UiTheme.subtitle, 0.28)
                                       : (mode.on ? UiTheme.primary : UiTheme.subtitle)
                }
            }
            onClicked: mode.activated()
        }
    }
}
