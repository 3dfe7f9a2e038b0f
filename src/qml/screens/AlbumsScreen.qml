import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// The library's albums tab: one row per directory, by name; a row opens the album's page.
Item {
    id: root
    objectName: "albumsScreen"

    readonly property alias albumsState: albums

    AlbumsScreenState {
        id: albums
    }

    function openAlbum(index) {
        const album = albums.albumAt(index)
        if (album !== undefined)
            AppRoutes.push("qrc:/Tembro/AlbumDetailScreen.qml", { album: album })
    }

    BusyIndicator {
        objectName: "albumsLoading"
        anchors.centerIn: parent
        running: albums.loading
        visible: running
    }

    ColumnLayout {
        objectName: "albumsEmpty"
        anchors.centerIn: parent
        width: Math.min(420, parent.width - 32)
        visible: !albums.loading && albums.albums.count === 0
        spacing: 10
        AppIcon {
            Layout.preferredWidth: iconSize
            Layout.preferredHeight: iconSize
            Layout.alignment: Qt.AlignHCenter
            iconName: "album"
            iconSize: 72
            color: UiTheme.withAlpha(UiTheme.subtitle, 0.8)
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: qsTrId("no_albums_found")
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            lineHeight: UiTheme.lineHeight
            font.pixelSize: 20
            font.weight: Font.Bold
            color: UiTheme.text
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: qsTrId("albums_appear_here")
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            lineHeight: UiTheme.lineHeight
            font.pixelSize: 14
            color: UiTheme.subtitle
        }
    }

    ListView {
        id: albumList
        objectName: "albumList"
        anchors.fill: parent
        visible: !albums.loading && count > 0
        clip: true
        spacing: 4
        topMargin: 6
        model: albums.albums
        reuseItems: true
        activeFocusOnTab: true
        keyNavigationEnabled: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        footer: Item { width: 1; height: 160 }

        delegate: FocusScope {
            id: albumRow
            required property string displayName
            required property string displayArtist
            required property var songCount
            required property var albumId
            required property var firstSongId
            required property int index
            width: ListView.view.width
            height: row.height
            focus: ListView.isCurrentItem

            Pressable {
                id: row
                objectName: "albumRow_" + albumRow.index
                readonly property bool keyboardCurrent: albumList.activeFocus && albumRow.ListView.isCurrentItem
                readonly property alias subtitle: subtitleLabel.text
                readonly property alias square: square
                width: parent.width
                height: Math.max(80, implicitContentHeight + 16)
                focus: true
                hoverEnabled: true
                // The list is one Tab stop; the arrow keys move between its rows.
                focusPolicy: Qt.NoFocus
                Accessible.role: Accessible.ListItem
                Accessible.name: albumRow.displayName + ", " + subtitleLabel.text
                onClicked: root.openAlbum(albumRow.index)
                FocusRing { shown: row.activeFocus || row.keyboardCurrent; radius: 14; inset: 0 }
                onActiveFocusChanged: if (activeFocus) albumList.currentIndex = albumRow.index

                background: Rectangle {
                    radius: 14
                    color: row.down ? UiTheme.withAlpha(UiTheme.text, 0.08) : row.hovered ? UiTheme.withAlpha(UiTheme.text, 0.05) : "transparent"
                }
                contentItem: RowLayout {
                    spacing: 14
                    AlbumGradientSquare {
                        id: square
                        objectName: "album_" + albumRow.albumId
                        Layout.leftMargin: 10
                        Layout.preferredWidth: 60
                        Layout.preferredHeight: 60
                        radius: 14
                        iconSize: 28
                        // The cover from the tags of the album's first song, over the gradient.
                        ArtworkWidget {
                            objectName: "albumRowCover"
                            anchors.fill: parent
                            songId: albumRow.firstSongId
                            radius: 14
                            placeholder: Item {}
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 3
                        Label {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: albumRow.displayName
                            font.family: UiTheme.fontForText(text)
                            horizontalAlignment: Text.AlignLeft
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                            color: UiTheme.text
                        }
                        Label {
                            id: subtitleLabel
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: I18n.artistOr(albumRow.displayArtist, qsTrId("unknown_artist")) + " · " + I18n.format(qsTrId("songs_count", albumRow.songCount), { count: albumRow.songCount })
                            horizontalAlignment: Text.AlignLeft
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            color: UiTheme.subtitle
                        }
                    }
                    QueueMenuButton {
                        objectName: "albumRowQueueMenu_" + albumRow.index
                        songs: albums.albumSongs(albumRow.index)
                    }
                    AppIcon {
                        Layout.preferredWidth: iconSize
                        Layout.preferredHeight: iconSize
                        Layout.rightMargin: 12
                        iconName: "chevron_right"
                        iconSize: 22
                        color: UiTheme.subtitle
                    }
                }
            }
        }
    }
}
