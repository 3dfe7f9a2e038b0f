import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// One album, pushed from the albums tab: a header with the album's square and the play button, then
// its songs. The mini player stays on top.
ThemeBackground {
    id: root
    objectName: "albumDetailScreen"
    // Snack bars stand above the mini player (the app root reads this).
    readonly property real snackBarClearance: scaffold.snackBarClearance

    // The Album value (or its JSON form) to show.
    property var album
    readonly property alias detailState: detail

    AlbumDetailScreenState {
        id: detail
        album: root.album
    }

    SharedPlayerScaffold {
        id: scaffold
        anchors.fill: parent
        showMiniPlayer: true

        appBar: ToolBar {
            objectName: "albumDetailAppBar"
            background: Item {}
            height: 56
            ToolButton {
                id: backButton
                objectName: "albumDetailBack"
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                hoverEnabled: true
                Accessible.name: qsTrId("action_back")
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: qsTrId("action_back")
                FocusRing { shown: backButton.visualFocus; radius: width / 2; inset: 0 }
                contentItem: Item {
                    implicitWidth: 22
                    implicitHeight: 22
                    AppIcon { anchors.centerIn: parent; iconName: "arrow_back"; iconSize: 22; color: UiTheme.icon }
                }
                onClicked: AppRoutes.pop()
                Accessible.onPressAction: AppRoutes.pop()
            }
            Label {
                textFormat: Text.PlainText
                objectName: "albumDetailTitle"
                anchors.centerIn: parent
                width: parent.width - 2 * (backButton.width + 16)
                horizontalAlignment: Text.AlignHCenter
                text: detail.title
                font.family: UiTheme.fontForText(text)
                maximumLineCount: 1
                elide: Text.ElideRight
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: UiTheme.text
            }
        }

        BusyIndicator {
            objectName: "albumDetailLoading"
            anchors.centerIn: parent
            running: detail.loading
            visible: running
        }

        ListView {
            id: songList
            objectName: "albumSongList"
            anchors.fill: parent
            visible: !detail.loading
            clip: true
            model: detail.songs
            reuseItems: true
            activeFocusOnTab: true
            keyNavigationEnabled: true
            focus: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            header: Item {
                width: songList.width
                height: headerCard.height + 16

                Rectangle {
                    id: headerCard
                    objectName: "albumHeaderCard"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 8
                    width: Math.min(parent.width - 32, 680)
                    height: headerColumn.implicitHeight + 40
                    radius: 24
                    color: UiTheme.withAlpha(UiTheme.card, 0.55)
                    border.width: 1
                    border.color: UiTheme.withAlpha(UiTheme.cardBorder, 0.5)

                    ColumnLayout {
                        id: headerColumn
                        anchors.fill: parent
                        anchors.margins: 20
                        spacing: 8

                        // The row's square grows into this one as the page opens.
                        AlbumGradientSquare {
                            id: heroSquare
                            objectName: detail.heroTag
                            Layout.alignment: Qt.AlignHCenter
                            Layout.preferredWidth: 220
                            Layout.preferredHeight: 220
                            radius: 28
                            iconSize: 96
                            transformOrigin: Item.Center
                            scale: 0.35
                            opacity: 0
                            Component.onCompleted: heroIn.start()
                            ArtworkWidget {
                                objectName: "albumHeaderCover"
                                anchors.fill: parent
                                songId: detail.coverSongId
                                radius: 28
                                placeholder: Item {}
                            }
                            ParallelAnimation {
                                id: heroIn
                                NumberAnimation { target: heroSquare; property: "scale"; to: 1; duration: 320; easing.type: Easing.OutBack }
                                NumberAnimation { target: heroSquare; property: "opacity"; to: 1; duration: 220; easing.type: Easing.OutQuad }
                            }
                        }
                        Label {
                            textFormat: Text.PlainText
                            objectName: "albumHeaderName"
                            Layout.fillWidth: true
                            Layout.topMargin: 8
                            text: detail.title
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            lineHeight: UiTheme.lineHeight
                            font.pixelSize: 24
                            font.weight: Font.Bold
                            color: UiTheme.text
                        }
                        Label {
                            textFormat: Text.PlainText
                            objectName: "albumHeaderArtist"
                            Layout.fillWidth: true
                            text: detail.artist === "" ? "" : I18n.artistOr(detail.artist, qsTrId("unknown_artist"))
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                            font.pixelSize: 15
                            color: UiTheme.subtitle
                        }
                        Label {
                            textFormat: Text.PlainText
                            objectName: "albumHeaderCount"
                            Layout.fillWidth: true
                            text: I18n.format(qsTrId("songs_count", detail.songs.count), { count: detail.songs.count })
                            horizontalAlignment: Text.AlignHCenter
                            font.pixelSize: 13
                            color: UiTheme.subtitle
                        }
                        Button {
                            id: playButton
                            objectName: "albumPlay"
                            Layout.fillWidth: true
                            Layout.topMargin: 8
                            enabled: detail.canPlay
                            hoverEnabled: true
                            focusPolicy: Qt.StrongFocus
                            text: qsTrId("play_album")
                            onClicked: detail.playAlbum()
                            Accessible.onPressAction: if (detail.canPlay) detail.playAlbum()
                            FocusRing { shown: playButton.visualFocus; radius: 16 }
                            contentItem: Item {
                                implicitWidth: playRow.implicitWidth
                                implicitHeight: playRow.implicitHeight
                                Row {
                                id: playRow
                                spacing: 8
                                anchors.centerIn: parent
                                AppIcon {
                                    Layout.preferredWidth: iconSize
                                    Layout.preferredHeight: iconSize
                                    anchors.verticalCenter: parent.verticalCenter
                                    iconName: "play_arrow"
                                    iconSize: 22
                                    color: playButton.enabled ? UiTheme.contentOnPrimary : UiTheme.withAlpha(UiTheme.text, 0.4)
                                }
                                Label {
                                    textFormat: Text.PlainText
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: playButton.text
                                    font.pixelSize: 15
                                    font.weight: Font.DemiBold
                                    color: playButton.enabled ? UiTheme.contentOnPrimary : UiTheme.withAlpha(UiTheme.text, 0.4)
                                }
                                }
                            }
                            background: FilledBackground {
                                control: playButton
                                disabledColor: UiTheme.withAlpha(UiTheme.text, 0.08)
                                implicitHeight: 48
                                radius: 14
                            }
                        }
                        QueueMenuButton {
                            objectName: "albumQueueMenu"
                            Layout.alignment: Qt.AlignHCenter
                            enabled: detail.canPlay
                            songs: detail.songs
                        }
                    }
                }
            }

            footer: Item { width: 1; height: 170 }

            highlightMoveDuration: 0

            delegate: ItemDelegate {
                id: songRow
                required property var song
                required property var songId
                required property string title
                required property string artist
                required property int index
                readonly property bool current: NowPlaying.songId !== 0 && songId === NowPlaying.songId
                objectName: "albumSongRow_" + index
                // Rows line up under the header card rather than running the full width.
                width: Math.min(ListView.view.width - 32, 680)
                x: (ListView.view.width - width) / 2
                height: Math.max(64, implicitContentHeight + topPadding + bottomPadding)
                hoverEnabled: true
                focusPolicy: Qt.TabFocus
                leftPadding: 16
                rightPadding: 16
                Accessible.name: title + ", " + I18n.artistOr(artist, qsTrId("unknown_artist"))
                Accessible.onPressAction: detail.playAt(index)
                onClicked: detail.playAt(index)
                FocusRing { shown: songRow.activeFocus || (songList.activeFocus && songRow.ListView.isCurrentItem); inset: 0 }
                onActiveFocusChanged: if (activeFocus) songList.currentIndex = index
                background: Rectangle {
                    radius: 12
                    color: songRow.down ? UiTheme.withAlpha(UiTheme.text, 0.08) : songRow.hovered ? UiTheme.withAlpha(UiTheme.text, 0.05) : "transparent"
                }
                contentItem: RowLayout {
                    spacing: 8
                    AppIcon {
                        objectName: "albumSongNowPlaying"
                        visible: songRow.current
                        iconName: "equalizer"
                        iconSize: 18
                        color: UiTheme.primary
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: songRow.title
                            font.family: UiTheme.fontForText(text)
                            horizontalAlignment: Text.AlignLeft
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            color: songRow.current ? UiTheme.primary : UiTheme.text
                        }
                        Label {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: I18n.artistOr(songRow.artist, qsTrId("unknown_artist"))
                            font.family: UiTheme.fontForText(text)
                            horizontalAlignment: Text.AlignLeft
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 13
                            color: UiTheme.subtitle
                        }
                    }
                    Label {
                        textFormat: Text.PlainText
                        objectName: "albumSongDuration_" + songRow.index
                        visible: text.length > 0
                        text: songRow.song ? SongValues.durationText(SongValues.toMap(songRow.song).duration) : ""
                        font.pixelSize: 13
                        color: UiTheme.subtitle
                        Accessible.ignored: true
                    }
                    QueueMenuButton {
                        objectName: "albumSongQueueMenu_" + songRow.index
                        focusPolicy: Qt.TabFocus
                        songs: songRow.song
                    }
                    ToolButton {
                        id: addButton
                        objectName: "albumSongAdd_" + songRow.index
                        hoverEnabled: true
                        focusPolicy: Qt.TabFocus
                        Accessible.name: qsTrId("add_to_playlist")
                        Accessible.onPressAction: clicked()
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: qsTrId("add_to_playlist")
                        contentItem: Item {
                            implicitWidth: 22
                            implicitHeight: 22
                            AppIcon { anchors.centerIn: parent; iconName: "playlist_add"; iconSize: 22; color: UiTheme.subtitle }
                        }
                        FocusRing { shown: addButton.visualFocus; radius: width / 2; inset: 0 }
                        onClicked: {
                            HapticFeedback.lightImpact()
                            SheetLauncher.showAddToPlaylistSheet(songRow.song)
                        }
                    }
                }
            }
        }
    }
}
