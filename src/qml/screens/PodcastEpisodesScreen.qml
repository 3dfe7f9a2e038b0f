import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// One show's episodes, pushed from the podcasts tab, on the theme's background with the mini player
// above. A tap (or Enter on the keyboard's row) plays the show's episodes from that one.
ThemeBackground {
    id: root
    objectName: "podcastEpisodesScreen"
    // Snack bars stand above the mini player (the app root reads this).
    readonly property real snackBarClearance: scaffold.snackBarClearance

    // The show (map form) and its episodes (Song values), fixed when the page is opened.
    property var show
    property var episodes
    readonly property alias pageState: page

    PodcastEpisodesPageState {
        id: page
        show: root.show
        episodes: root.episodes
    }

    SharedPlayerScaffold {
        id: scaffold
        anchors.fill: parent
        showMiniPlayer: true

        appBar: ToolBar {
            objectName: "podcastEpisodesAppBar"
            background: Item {}
            height: 56
            ToolButton {
                id: backButton
                objectName: "podcastEpisodesBack"
                x: UiTheme.mirrored ? parent.width - width - 8 : 8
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
                objectName: "podcastEpisodesTitle"
                anchors.centerIn: parent
                width: parent.width - 2 * (backButton.width + 16)
                horizontalAlignment: Text.AlignHCenter
                text: page.title
                font.family: UiTheme.fontForText(text)
                maximumLineCount: 1
                elide: Text.ElideRight
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: UiTheme.text
            }
        }

        RowList {
            id: episodeList
            objectName: "podcastEpisodeList"
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            anchors.topMargin: 8
            model: page.model
            focus: true
            footer: Item { width: 1; height: 140 }
            onActivated: function (index) { page.play(index) }

            delegate: MediaRow {
                id: row
                required property var song
                required property string title
                required property real songId
                required property int index
                readonly property string durationLabel: page.durationText(index)
                objectName: "episodeRow_" + index
                titleText: title
                titleObjectName: "episodeTitle"
                titleLines: 2
                faceFollowsText: false
                subtitleText: durationLabel.length > 0 ? durationLabel : qsTrId("episode_fallback")
                subtitleObjectName: "episodeDuration"
                artworkObjectName: "episodeArtwork"
                artworkId: songId
                artworkSource: page.artworkFor(index)
                placeholderIcon: "podcasts"
                onClicked: {
                    episodeList.currentIndex = index
                    page.play(index)
                }

                FavoritePlayTail {
                    heartObjectName: "episodeHeart"
                    song: row.song
                }
            }
        }
    }
}
