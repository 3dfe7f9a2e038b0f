import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// The favorites tab: three folder cards (songs, radio, podcasts); an open folder lists its favorites and
// plays them as a queue. Follows every change of the favorites, wherever it was made.
Item {
    id: root
    objectName: "favoritesScreen"
    SwipePageShown { id: pageShown; page: root }

    readonly property alias favoritesState: favorites
    readonly property bool onScreen: pageShown.shown
    // Asked first on every back gesture: an open folder closes instead of the page leaving.
    readonly property var backHandler: function () {
        return root.onScreen && favorites.handleBack()
    }

    FavoritesScreenState {
        id: favorites
    }

    Component.onCompleted: BackNavigation.addHandler(backHandler)
    Component.onDestruction: BackNavigation.removeHandler(backHandler)

    readonly property var folders: [
        { kind: 0, key: "fav_folder_songs", icon: "music_note", empty: "no_favorite_songs", count: favorites.songCount },
        { kind: 1, key: "fav_folder_radio", icon: "radio", empty: "no_favorite_radio", count: favorites.radioCount },
        { kind: 2, key: "fav_folder_podcasts", icon: "podcasts", empty: "no_favorite_podcasts", count: favorites.podcastCount }
    ]

    BusyIndicator {
        objectName: "favoritesLoading"
        anchors.centerIn: parent
        running: favorites.loading
        visible: running
    }

    // The three folder cards.
    ListView {
        id: folderList
        objectName: "favoriteFolders"
        anchors.fill: parent
        visible: !favorites.loading && favorites.openFolder < 0
        clip: true
        spacing: 8
        topMargin: 6
        model: root.folders
        activeFocusOnTab: true
        keyNavigationEnabled: true
        boundsBehavior: Flickable.StopAtBounds
        footer: Item { width: 1; height: 160 }

        delegate: FocusScope {
            id: folderRow
            required property var modelData
            required property int index
            width: ListView.view.width
            // Tall scripts (Nastaliq) make taller rows, with room below the count.
            height: Math.max(72, card.implicitContentHeight + 16)
            focus: ListView.isCurrentItem

            Pressable {
                id: card
                objectName: "favoriteFolder_" + folderRow.modelData.kind
                anchors.fill: parent
                focus: true
                hoverEnabled: true
                focusPolicy: Qt.TabFocus
                Accessible.role: Accessible.ListItem
                Accessible.name: qsTrId(folderRow.modelData.key) + ", " + countLabel.text
                onActiveFocusChanged: if (activeFocus) folderList.currentIndex = folderRow.index
                onClicked: favorites.selectFolder(folderRow.modelData.kind)

                background: Rectangle {
                    radius: UiTheme.cardRadius
                    color: card.down ? UiTheme.withAlpha(UiTheme.card, 0.75)
                                     : card.hovered ? UiTheme.withAlpha(UiTheme.card, 0.6) : UiTheme.withAlpha(UiTheme.card, 0.42)
                    border.width: card.activeFocus ? 1.5 : 1
                    border.color: card.activeFocus ? UiTheme.primary : UiTheme.withAlpha(UiTheme.cardBorder, 0.5)
                }
                contentItem: RowLayout {
                    spacing: 14
                    Rectangle {
                        Layout.leftMargin: 14
                        Layout.preferredWidth: 44
                        Layout.preferredHeight: 44
                        radius: 12
                        color: UiTheme.withAlpha(UiTheme.primary, 0.16)
                        AppIcon { anchors.centerIn: parent; iconName: folderRow.modelData.icon; iconSize: 24; color: UiTheme.primary }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: qsTrId(folderRow.modelData.key)
                            horizontalAlignment: Text.AlignLeft
                            elide: Text.ElideRight
                            font.pixelSize: 16
                            font.weight: Font.Bold
                            color: UiTheme.text
                        }
                        Label {
                            id: countLabel
                            textFormat: Text.PlainText
                            objectName: "favoriteFolderCount_" + folderRow.modelData.kind
                            Layout.fillWidth: true
                            text: I18n.format(qsTrId("songs_count", folderRow.modelData.count), { count: folderRow.modelData.count })
                            horizontalAlignment: Text.AlignLeft
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            color: UiTheme.subtitle
                        }
                    }
                    AppIcon {
                        Layout.rightMargin: 14
                        iconName: "chevron_right"
                        iconSize: 22
                        color: UiTheme.subtitle
                        mirror: UiTheme.mirrored
                    }
                }
            }
        }
    }

    // An open folder: back, then its favorites or its empty text.
    ColumnLayout {
        id: folderView
        objectName: "favoriteFolderView"
        anchors.fill: parent
        visible: !favorites.loading && favorites.openFolder >= 0
        spacing: 6

        Pressable {
            id: backButton
            objectName: "favoritesBackToFolders"
            Layout.alignment: Qt.AlignLeft
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            leftPadding: 12
            rightPadding: 14
            topPadding: 8
            bottomPadding: 8
            text: qsTrId("back_to_folders")
            Accessible.name: text
            onClicked: favorites.closeFolder()
            contentItem: RowLayout {
                spacing: 8
                AppIcon { iconName: "arrow_back"; iconSize: 20; color: UiTheme.primary; mirror: UiTheme.mirrored }
                Label {
                    textFormat: Text.PlainText
                    text: backButton.text
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: UiTheme.primary
                }
            }
            background: Rectangle {
                radius: 12
                color: backButton.hovered ? UiTheme.withAlpha(UiTheme.primary, 0.1) : "transparent"
                border.width: backButton.visualFocus ? 1 : 0
                border.color: UiTheme.text
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Label {
                textFormat: Text.PlainText
                objectName: "favoritesEmpty"
                anchors.centerIn: parent
                width: parent.width - 48
                visible: songList.count === 0
                text: favorites.openFolder >= 0 ? qsTrId(root.folders[favorites.openFolder].empty) : ""
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                lineHeight: UiTheme.lineHeight
                font.pixelSize: 15
                color: UiTheme.subtitle
            }

            ListView {
                id: songList
                objectName: "favoriteSongList"
                anchors.fill: parent
                visible: count > 0
                clip: true
                model: favorites.shownSongs
                activeFocusOnTab: true
                keyNavigationEnabled: true
                boundsBehavior: Flickable.StopAtBounds
                highlightMoveDuration: 0
                ScrollBar.vertical: ScrollBar {}
                footer: Item { width: 1; height: 160 }
                highlight: Rectangle {
                    radius: 12
                    color: "transparent"
                    border.width: songList.activeFocus ? 1.5 : 0
                    border.color: UiTheme.primary
                    z: 2
                }

                delegate: Loader {
                    id: row
                    required property var song
                    required property int index
                    width: ListView.view.width
                    focus: ListView.isCurrentItem
                    sourceComponent: favorites.openFolder === 0 ? songRow : remoteRow

                    Component {
                        id: songRow
                        SongTile {
                            objectName: "favoriteSongRow_" + row.index
                            focusPolicy: Qt.TabFocus
                            focus: true
                            song: row.song
                            primaryColor: UiTheme.primary
                            textColor: UiTheme.text
                            subtitleColor: UiTheme.subtitle
                            hoverColor: UiTheme.withAlpha(UiTheme.text, 0.06)
                            tapAction: () => favorites.playAt(row.index)
                            addToPlaylistAction: () => {
                                HapticFeedback.lightImpact()
                                SheetLauncher.showAddToPlaylistSheet(row.song)
                            }
                            onActiveFocusChanged: if (activeFocus) songList.currentIndex = row.index
                        }
                    }
                    // Stations and episodes: their artwork, title, artist and heart.
                    Component {
                        id: remoteRow
                        ItemDelegate {
                            id: remote
                            readonly property var fields: SongValues.toMap(row.song)
                            readonly property bool current: NowPlaying.songId !== 0 && fields.id === NowPlaying.songId
                            objectName: "favoriteRemoteRow_" + row.index
                            focus: true
                            focusPolicy: Qt.TabFocus
                            height: Math.max(68, implicitContentHeight + topPadding + bottomPadding + 8)
                            hoverEnabled: true
                            Accessible.name: (fields.title || "") + ", " + I18n.artistOr(fields.artist || "", qsTrId("unknown_artist"))
                            onClicked: favorites.playAt(row.index)
                            onActiveFocusChanged: if (activeFocus) songList.currentIndex = row.index
                            background: Rectangle {
                                radius: 12
                                color: remote.hovered ? UiTheme.withAlpha(UiTheme.text, 0.06) : "transparent"
                            }
                            contentItem: RowLayout {
                                spacing: 12
                                ArtworkWidget {
                                    Layout.preferredWidth: 48
                                    Layout.preferredHeight: 48
                                    songId: remote.fields.id || 0
                                    artworkUrl: remote.fields.artworkUrl || ""
                                    radius: 10
                                    placeholder: Rectangle {
                                        radius: 10
                                        color: UiTheme.withAlpha(UiTheme.primary, 0.18)
                                        AppIcon {
                                            anchors.centerIn: parent
                                            iconName: favorites.openFolder === 1 ? "radio" : "podcasts"
                                            iconSize: 24
                                            color: UiTheme.primary
                                        }
                                    }
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    Label {
                                        textFormat: Text.PlainText
                                        Layout.fillWidth: true
                                        text: remote.fields.title || ""
                                        horizontalAlignment: Text.AlignLeft
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        font.pixelSize: 15
                                        font.family: UiTheme.fontForText(text)
                                        font.weight: Font.DemiBold
                                        color: remote.current ? UiTheme.primary : UiTheme.text
                                    }
                                    Label {
                                        textFormat: Text.PlainText
                                        Layout.fillWidth: true
                                        // Song.displayArtist: the stored artist unless it is empty or "<unknown>".
                                        text: I18n.artistOr(remote.fields.artist || "", qsTrId("unknown_artist"))
                                        horizontalAlignment: Text.AlignLeft
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        font.pixelSize: 13
                                        font.family: UiTheme.fontForText(text)
                                        color: UiTheme.subtitle
                                    }
                                }
                                FavoriteHeartButton {
                                    song: row.song
                                    size: 24
                                    subtitleColor: UiTheme.subtitle
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
