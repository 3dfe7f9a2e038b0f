import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// The recent tab: the local songs played last, newest first, following every play. A row plays
// its song alone.
Item {
    id: root
    objectName: "recentlyPlayedScreen"

    readonly property alias recentState: recent

    RecentlyPlayedScreenState {
        id: recent
    }

    BusyIndicator {
        objectName: "recentLoading"
        anchors.centerIn: parent
        running: recent.loading
        visible: running
    }

    // Stations and episodes played last, as their own row beside the local songs.
    Column {
        id: onlineSection
        objectName: "recentOnlineSection"
        anchors.left: parent.left
        anchors.right: parent.right
        visible: recent.online.length > 0
        height: visible ? implicitHeight : 0
        spacing: 4
        Label {
            objectName: "recentOnlineTitle"
            textFormat: Text.PlainText
            x: 12
            width: parent.width - 24
            horizontalAlignment: Text.AlignLeft
            text: qsTrId("recent_online_title")
            // Room above for the tall strokes of Nastaliq.
            topPadding: 8
            color: UiTheme.text
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        ListView {
            id: onlineList
            objectName: "recentOnlineList"
            width: parent.width
            height: 118
            orientation: ListView.Horizontal
            spacing: 10
            clip: true
            leftMargin: 8
            rightMargin: 8
            boundsBehavior: Flickable.StopAtBounds
            activeFocusOnTab: true
            keyNavigationEnabled: true
            highlightMoveDuration: 0
            model: recent.online
            Accessible.role: Accessible.List
            Accessible.name: qsTrId("recent_online_title")
            readonly property bool takesSpace: true
            Keys.onReturnPressed: if (currentIndex >= 0) recent.playOnline(currentIndex)
            Keys.onEnterPressed: if (currentIndex >= 0) recent.playOnline(currentIndex)
            Keys.onSpacePressed: if (currentIndex >= 0) recent.playOnline(currentIndex)
            Keys.onDownPressed: list.forceActiveFocus(Qt.TabFocusReason)
            onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
            delegate: Pressable {
                id: tile
                required property var modelData
                required property int index
                objectName: "recentOnline_" + index
                width: 96
                height: ListView.view.height
                hoverEnabled: true
                focusPolicy: Qt.NoFocus
                Accessible.name: modelData.title + ", " + I18n.artistOr(modelData.artist, qsTrId("unknown_artist"))
                onClicked: {
                    onlineList.currentIndex = index
                    recent.playOnline(index)
                }
                background: Rectangle {
                    radius: 14
                    color: tile.hovered ? UiTheme.withAlpha(UiTheme.text, 0.06) : "transparent"
                    border.width: onlineList.activeFocus && tile.ListView.isCurrentItem ? 1.5 : 0
                    border.color: UiTheme.primary
                }
                contentItem: Column {
                    spacing: 4
                    topPadding: 4
                    ArtworkWidget {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 64
                        height: 64
                        radius: 12
                        songId: tile.modelData.songId
                        artworkUrl: tile.modelData.artworkUrl
                        placeholderColor: UiTheme.primary
                        placeholder: Rectangle {
                            radius: 12
                            color: UiTheme.withAlpha(UiTheme.primary, 0.18)
                            AppIcon {
                                anchors.centerIn: parent
                                iconName: tile.modelData.kind === "radio" ? "radio" : "podcasts"
                                iconSize: 26
                                color: UiTheme.primary
                            }
                        }
                    }
                    Label {
                        objectName: "recentOnlineName"
                        textFormat: Text.PlainText
                        width: tile.width - 8
                        anchors.horizontalCenter: parent.horizontalCenter
                        horizontalAlignment: Text.AlignHCenter
                        text: tile.modelData.title
                        font.family: UiTheme.fontForText(text)
                        font.pixelSize: 12
                        color: UiTheme.text
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    Label {
        textFormat: Text.PlainText
        objectName: "noRecentlyPlayed"
        anchors.centerIn: parent
        width: parent.width - 48
        visible: !recent.loading && list.count === 0
        text: qsTrId("no_recently_played")
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        lineHeight: UiTheme.lineHeight
        font.pixelSize: 16
        color: UiTheme.subtitle
    }

    ListView {
        id: list
        objectName: "recentList"
        anchors.fill: parent
        anchors.topMargin: onlineSection.height > 0 ? onlineSection.height + 8 : 0
        visible: !recent.loading && count > 0
        clip: true
        model: recent.songs
        activeFocusOnTab: true
        keyNavigationEnabled: true
        boundsBehavior: Flickable.StopAtBounds
        highlightMoveDuration: 0
        ScrollBar.vertical: ScrollBar {}
        footer: Item { width: 1; height: 160 }
        highlight: Rectangle {
            radius: 12
            color: "transparent"
            border.width: list.activeFocus ? 1.5 : 0
            border.color: UiTheme.primary
            z: 2
        }

        delegate: ItemDelegate {
            id: row
            required property var song
            required property string title
            required property string artist
            required property var songId
            required property int index
            readonly property bool current: NowPlaying.songId !== 0 && songId === NowPlaying.songId
            // Song.displayArtist: the stored artist unless it is empty or "<unknown>".
            readonly property string shownArtist: I18n.artistOr(artist, qsTrId("unknown_artist"))
            objectName: "recentRow_" + index
            width: ListView.view.width
            // Tall scripts (Nastaliq) make taller rows, with room below the artist.
            height: Math.max(66, implicitContentHeight + topPadding + bottomPadding + 8)
            hoverEnabled: true
            focusPolicy: Qt.TabFocus
            Accessible.name: title + ", " + shownArtist
            Accessible.onPressAction: clicked()
            onClicked: recent.playAt(index)
            onActiveFocusChanged: if (activeFocus) list.currentIndex = index
            background: Rectangle {
                radius: 12
                color: row.down ? UiTheme.withAlpha(UiTheme.text, 0.08) : row.hovered ? UiTheme.withAlpha(UiTheme.text, 0.05) : "transparent"
            }
            contentItem: RowLayout {
                spacing: 12
                ArtworkWidget {
                    Layout.preferredWidth: 50
                    Layout.preferredHeight: 50
                    songId: row.songId
                    radius: 12
                    placeholderColor: UiTheme.primary
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: row.title
                        horizontalAlignment: Text.AlignLeft
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 15
                        font.family: UiTheme.fontForText(text)
                        font.weight: Font.DemiBold
                        color: row.current ? UiTheme.primary : UiTheme.text
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: row.shownArtist
                        horizontalAlignment: Text.AlignLeft
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 13
                        font.family: UiTheme.fontForText(text)
                        color: UiTheme.subtitle
                    }
                }
                AppIcon {
                    visible: row.current
                    iconName: "equalizer"
                    iconSize: 18
                    color: UiTheme.primary
                }
            }
        }
    }
}
