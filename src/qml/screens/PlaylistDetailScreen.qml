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

    // The rename starts from the current name; a blank answer is refused by the state.
    TextPromptDialog {
        id: renamePrompt
        objectName: "playlistRenamePrompt"
        title: qsTrId("rename_playlist")
        placeholderText: qsTrId("playlist_name_hint")
        confirmText: qsTrId("action_rename")
        initialText: detail.name
        onAnswered: text => { if (text !== null) detail.rename(text) }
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
            ToolButton {
                id: renameButton
                objectName: "playlistRename"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                hoverEnabled: true
                Accessible.name: qsTrId("rename_playlist")
                Accessible.onPressAction: renamePrompt.open()
                ToolTip.visible: hovered || visualFocus
                ToolTip.delay: 600
                ToolTip.text: qsTrId("rename_playlist")
                FocusRing { shown: renameButton.visualFocus; radius: width / 2; inset: 0 }
                contentItem: Item {
                    implicitWidth: 22
                    implicitHeight: 22
                    AppIcon { anchors.centerIn: parent; iconName: "edit"; iconSize: 22; color: UiTheme.icon }
                }
                onClicked: renamePrompt.open()
            }
            Label {
                textFormat: Text.PlainText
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

            // Reordering: the row dragged by its handle (dragFrom) and the row it would land on (dragTo);
            // after a move from the keyboard the focus follows the song to its new row (refocusRow).
            property int dragFrom: -1
            property int dragTo: -1
            property int refocusRow: -1
            function rowAtY(contentY) {
                const row = indexAt(width / 2, contentY)
                if (row >= 0 || count === 0)
                    return row
                const first = itemAtIndex(0)
                return first && contentY < first.y ? 0 : count - 1
            }
            function finishDrag() {
                if (dragFrom >= 0 && dragTo >= 0)
                    detail.moveSong(dragFrom, dragTo)
                dragFrom = -1
                dragTo = -1
            }
            function moveByKey(row, step) {
                // Set first: the store may answer before moveSong returns.
                refocusRow = row + step
                if (!detail.moveSong(row, row + step))
                    refocusRow = -1
            }
            function restoreFocus() {
                if (refocusRow < 0 || refocusRow >= count)
                    return
                currentIndex = refocusRow
                refocusRow = -1
                positionViewAtIndex(currentIndex, ListView.Contain)
                if (currentItem)
                    currentItem.tile.forceActiveFocus(Qt.TabFocusReason)
            }
            Connections {
                target: detail
                function onChanged() {
                    if (songList.refocusRow >= 0)
                        Qt.callLater(songList.restoreFocus)
                }
            }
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
                            textFormat: Text.PlainText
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
                            textFormat: Text.PlainText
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
                                        textFormat: Text.PlainText
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: playButton.text
                                        font.pixelSize: 15
                                        font.weight: Font.DemiBold
                                        color: UiTheme.contentOnPrimary
                                    }
                                }
                            }
                        }
                        QueueMenuButton {
                            objectName: "playlistQueueMenu"
                            Layout.alignment: Qt.AlignHCenter
                            enabled: detail.canPlay
                            songs: detail.songs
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
                        textFormat: Text.PlainText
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
                        textFormat: Text.PlainText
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
                readonly property alias tile: tile
                readonly property bool dragged: songList.dragFrom === songRow.index
                opacity: dragged ? 0.6 : 1

                // Where a dragged row would land: a line on the side of this row it would take.
                Rectangle {
                    objectName: "playlistDropMark"
                    visible: songList.dragFrom >= 0 && songList.dragTo === songRow.index && !songRow.dragged
                    width: parent.width
                    height: 3
                    radius: 1.5
                    y: songList.dragTo > songList.dragFrom ? parent.height - height : 0
                    z: 3
                    color: UiTheme.primary
                }

                // The handle a pointer drags the row by; the keyboard moves it with Ctrl+Up and Ctrl+Down.
                MouseArea {
                    id: handle
                    objectName: "playlistSongHandle_" + songRow.index
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    width: 32
                    preventStealing: true
                    hoverEnabled: true
                    cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                    onPressed: {
                        songList.dragFrom = songRow.index
                        songList.dragTo = songRow.index
                    }
                    onPositionChanged: if (pressed) songList.dragTo = songList.rowAtY(mapToItem(songList.contentItem, mouseX, mouseY).y)
                    onReleased: songList.finishDrag()
                    onCanceled: songList.dragFrom = songList.dragTo = -1
                    AppIcon {
                        anchors.centerIn: parent
                        iconName: "drag_handle"
                        iconSize: 20
                        color: handle.containsMouse || handle.pressed ? UiTheme.text : UiTheme.subtitle
                    }
                    ToolTip.visible: containsMouse && !pressed
                    ToolTip.delay: 800
                    ToolTip.text: qsTrId("move_up") + " (Ctrl+↑) · " + qsTrId("move_down") + " (Ctrl+↓)"
                }

                SongTile {
                    id: tile
                    objectName: "playlistSongRow_" + songRow.index
                    anchors.left: handle.right
                    anchors.right: parent.right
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
                    Keys.onDeletePressed: detail.removeAt(songRow.index)
                    // A focused row keeps Ctrl+Up and Ctrl+Down for moving itself: the window's volume
                    // shortcuts on those keys wait until no row has the focus.
                    Keys.onShortcutOverride: event => {
                        if ((event.modifiers & Qt.ControlModifier) && (event.key === Qt.Key_Up || event.key === Qt.Key_Down))
                            event.accepted = true
                    }
                    Keys.onPressed: event => {
                        if ((event.modifiers & Qt.ControlModifier) && (event.key === Qt.Key_Up || event.key === Qt.Key_Down)) {
                            songList.moveByKey(songRow.index, event.key === Qt.Key_Up ? -1 : 1)
                            event.accepted = true
                        }
                    }
                }
            }
        }
    }
}
