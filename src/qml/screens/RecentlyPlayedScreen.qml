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
            readonly property string shownArtist: artist.length > 0 && artist !== "<unknown>" ? artist : "Unknown Artist"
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
