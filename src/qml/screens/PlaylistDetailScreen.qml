import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// One playlist, pushed from the playlists tab: a header with its name, its count and the play button,
// then its songs. Every play is the one song alone. The mini player stays on top.
ThemeBackground {
    id: root
    objectName: "playlistDetailScreen"
    // Snack bars stand above the mini player (the app root reads this).
    readonly property real snackBarClearance: scaffold.snackBarClearance

    // The id of the playlist to show.
    property string playlistId
    readonly property alias detailState: detail

    PlaylistDetailScreenState {
        id: detail
        playlistId: root.playlistId
    }

    SharedPlayerScaffold {
        id: scaffold
        anchors.fill: parent
        showMiniPlayer: true

        appBar: ToolBar {
            objectName: "playlistDetailAppBar"
            background: Item {}
            height: 56
            ToolButton {
                id: backButton
                objectName: "playlistDetailBack"
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                hoverEnabled: true
                Accessible.name: qsTrId("action_back")
                Accessible.onPressAction: AppRoutes.pop()
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: qsTrId("action_back")
                contentItem: Item {
                    implicitWidth: 22
                    implicitHeight: 22
                    AppIcon { anchors.centerIn: parent; iconName: "arrow_back"; iconSize: 22; color: UiTheme.icon; mirror: UiTheme.mirrored }
                }
                onClicked: AppRoutes.pop()
            }
            Label {
                objectName: "playlistDetailTitle"
                anchors.centerIn: parent
                width: parent.width - 2 * (backButton.width + 16)
                horizontalAlignment: Text.AlignHCenter
                text: detail.name
                elide: Text.ElideRight
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: UiTheme.text
            }
        }

        ListView {
            id: songList
            objectName: "playlistSongList"
            anchors.fill: parent
            clip: true
            model: detail.songs
            activeFocusOnTab: true
            keyNavigationEnabled: true
            focus: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            highlightMoveDuration: 0
            // The list places its highlight at its own left edge; the ring inside follows the row, which
            // is centred and narrower than the list.
            highlight: Item {
                z: 2
                Rectangle {
                    objectName: "playlistSongHighlight"
                    x: songList.currentItem ? songList.currentItem.x : 0
                    width: songList.currentItem ? songList.currentItem.width : parent.width
                    height: parent.height
                    radius: 12
                    color: "transparent"
                    border.width: songList.activeFocus ? 1.5 : 0
                    border.color: UiTheme.primary
                }
            }

            header: Item {
                width: songList.width
                height: headerCard.height + 16 + (songList.count === 0 ? emptyNote.height + 24 : 0)

                Rectangle {
                    id: headerCard
                    objectName: "playlistHeaderCard"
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

                        AlbumGradientSquare {
                            Layout.alignment: Qt.AlignHCenter
                            Layout.preferredWidth: 160
                            Layout.preferredHeight: 160
                            radius: 24
                            iconName: "queue_music"
                            iconSize: 72
                        }
                        Label {
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            text: detail.name
                            wrapMode: Text.Wrap
                            lineHeight: UiTheme.lineHeight
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font.pixelSize: 26
                            font.weight: Font.Bold
                            color: UiTheme.text
                        }
                        Label {
                            objectName: "playlistCountText"
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            text: detail.countText
                            font.pixelSize: 14
                            color: UiTheme.subtitle
                        }
                        DialogButton {
                            id: playButton
                            objectName: "playlistPlay"
                            Layout.fillWidth: true
                            Layout.topMargin: 8
                            enabled: detail.canPlay
                            filled: true
                            text: qsTrId("play_playlist")
                            onClicked: detail.playPlaylist()
                            contentItem: Item {
                                implicitWidth: playRow.implicitWidth
                                implicitHeight: playRow.implicitHeight
                                Row {
                                    id: playRow
                                    spacing: 8
                                    anchors.centerIn: parent
                                    AppIcon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        iconName: "play_arrow"
                                        iconSize: 22
                                        color: UiTheme.contentOnPrimary
                                    }
                                    Label {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: playButton.text
                                        font.pixelSize: 15
                                        font.weight: Font.DemiBold
                                        color: UiTheme.contentOnPrimary
                                    }
                                }
                            }
                        }
                    }
                }

                // No songs: a large icon and two lines under the header.
                Column {
                    id: emptyNote
                    objectName: "playlistEmpty"
                    visible: songList.count === 0
                    anchors.top: headerCard.bottom
                    anchors.topMargin: 32
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width - 32, 480)
                    spacing: 8
                    AppIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        iconName: "queue_music"
                        iconSize: 72
                        color: UiTheme.withAlpha(UiTheme.subtitle, 0.7)
                    }
                    Label {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        lineHeight: UiTheme.lineHeight
                        text: qsTrId("no_songs_in_playlist")
                        font.pixelSize: 18
                        font.weight: Font.Bold
                        color: UiTheme.text
                    }
                    Label {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        lineHeight: UiTheme.lineHeight
                        text: qsTrId("add_music_to_start")
                        font.pixelSize: 14
                        color: UiTheme.subtitle
                    }
                }
            }

            footer: Item { width: 1; height: 130 + scaffold.miniPlayerInset }

            delegate: FocusScope {
                id: songRow
                required property var song
                required property int index
                width: Math.min(ListView.view.width - 32, 680)
                x: (ListView.view.width - width) / 2
                height: tile.implicitHeight + 1
                focus: ListView.isCurrentItem

                SongTile {
                    id: tile
                    objectName: "playlistSongRow_" + songRow.index
                    width: parent.width
                    focus: true
                    focusPolicy: Qt.TabFocus
                    song: songRow.song
                    primaryColor: UiTheme.primary
                    textColor: UiTheme.text
                    subtitleColor: UiTheme.subtitle
                    hoverColor: UiTheme.withAlpha(UiTheme.text, 0.06)
                    tapAction: () => detail.playAt(songRow.index)
                    removeAction: () => detail.removeAt(songRow.index)
                    onActiveFocusChanged: if (activeFocus) songList.currentIndex = songRow.index
                    Keys.onReturnPressed: detail.playAt(songRow.index)
                    Keys.onEnterPressed: detail.playAt(songRow.index)
                    Keys.onDeletePressed: detail.removeAt(songRow.index)
                }
            }
        }
    }
}
