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
            // Subscribe / unsubscribe: the show joins "My shows" and its whole feed is listed.
            IconButton {
                id: subscribeButton
                objectName: "podcastSubscribe"
                visible: page.canSubscribe
                x: UiTheme.mirrored ? 8 : parent.width - width - 8
                anchors.verticalCenter: parent.verticalCenter
                iconName: page.subscribed ? "check" : "add"
                iconColor: page.subscribed ? UiTheme.primary : UiTheme.icon
                label: page.subscribed ? qsTrId("podcast_unsubscribe") : qsTrId("podcast_subscribe")
                Accessible.checkable: true
                Accessible.checked: page.subscribed
                onActivated: page.toggleSubscription()
            }
            Label {
                textFormat: Text.PlainText
                objectName: "podcastEpisodesTitle"
                anchors.centerIn: parent
                width: parent.width - 2 * (Math.max(backButton.width, subscribeButton.width) + 16)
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

            // M marks the keyboard's row played (or not), D opens or closes its description, S downloads
            // it for offline listening (again: cancels the download, or deletes the file).
            Keys.onPressed: function (event) {
                if (currentIndex < 0 || event.modifiers & (Qt.ControlModifier | Qt.AltModifier))
                    return
                if (event.key === Qt.Key_M) {
                    page.togglePlayed(currentIndex)
                    event.accepted = true
                } else if (event.key === Qt.Key_S) {
                    page.toggleDownload(currentIndex)
                    event.accepted = true
                } else if (event.key === Qt.Key_D && currentItem && currentItem.hasDescription) {
                    currentItem.expanded = !currentItem.expanded
                    event.accepted = true
                }
            }

            delegate: MediaRow {
                id: row
                required property var song
                required property string title
                required property real songId
                required property int index
                readonly property string durationLabel: page.durationText(index)
                // Marks re-read whenever the page says they may have changed.
                readonly property int marks: page.marksRevision
                readonly property bool played: marks >= 0 && page.isPlayed(index)
                readonly property bool isNewEpisode: marks >= 0 && page.isNew(index)
                readonly property real resumeAt: marks >= 0 ? page.resumePosition(index) : -1
                readonly property string published: marks >= 0 ? page.publishedText(index) : ""
                readonly property string fullDescription: marks >= 0 ? page.description(index) : ""
                readonly property bool hasDescription: fullDescription.length > 0
                property bool expanded: false
                readonly property int downloads: page.downloadsRevision
                // 0 not downloaded, 1 downloading, 2 on disk.
                readonly property int downloadState: downloads >= 0 ? page.downloadState(index) : 0
                readonly property real downloadProgress: downloads >= 0 && downloadState === 1
                                                         ? page.downloadProgress(index) : -1
                readonly property string markText: played ? qsTrId("podcast_played")
                    : resumeAt > 0 ? I18n.format(qsTrId("podcast_resume_at"), { position: page.positionText(resumeAt) })
                    : isNewEpisode ? qsTrId("podcast_new") : ""
                objectName: "episodeRow_" + index
                titleText: title
                titleObjectName: "episodeTitle"
                titleLines: 2
                faceFollowsText: false
                opacity: played ? 0.7 : 1
                detailText: !hasDescription ? "" : expanded ? fullDescription : page.shortDescription(index)
                detailLines: expanded ? 40 : 2
                detailObjectName: "episodeDescription"
                subtitleText: [markText, downloadState === 2 ? qsTrId("episode_downloaded") : "", published, durationLabel.length > 0 ? durationLabel : qsTrId("episode_fallback")]
                              .filter(function (t) { return t.length > 0 }).join(" · ")
                subtitleObjectName: "episodeDuration"
                artworkObjectName: "episodeArtwork"
                artworkId: songId
                artworkSource: page.artworkFor(index)
                placeholderIcon: "podcasts"
                onClicked: {
                    episodeList.currentIndex = index
                    page.play(index)
                }

                IconButton {
                    objectName: "episodeMore"
                    visible: row.hasDescription
                    focusPolicy: Qt.NoFocus
                    iconName: "keyboard_arrow_down"
                    iconSize: 20
                    rotation: row.expanded ? 180 : 0
                    label: row.expanded ? qsTrId("podcast_show_less") : qsTrId("podcast_show_more")
                    onActivated: row.expanded = !row.expanded
                }
                IconButton {
                    objectName: "episodeMarkPlayed"
                    focusPolicy: Qt.NoFocus
                    iconName: "check"
                    iconSize: 20
                    iconColor: row.played ? UiTheme.primary : UiTheme.subtitle
                    label: row.played ? qsTrId("podcast_mark_unplayed") : qsTrId("podcast_mark_played")
                    Accessible.checkable: true
                    Accessible.checked: row.played
                    onActivated: page.togglePlayed(row.index)
                }
                // One button for the offline copy: download, then cancel while it runs (the ring
                // shows how far it got), then delete.
                IconButton {
                    id: downloadButton
                    objectName: "episodeDownload"
                    focusPolicy: Qt.NoFocus
                    iconSize: 20
                    iconName: row.downloadState === 1 ? "close" : row.downloadState === 2 ? "delete" : "file_download"
                    iconColor: row.downloadState === 0 ? UiTheme.subtitle : UiTheme.primary
                    label: row.downloadState === 1 ? qsTrId("episode_download_cancel")
                         : row.downloadState === 2 ? qsTrId("episode_download_delete") : qsTrId("episode_download")
                    Accessible.description: row.downloadState === 1 && row.downloadProgress >= 0
                        ? I18n.format(qsTrId("episode_download_progress"), { percent: Math.floor(row.downloadProgress * 100) })
                        : ""
                    onActivated: page.toggleDownload(row.index)
                    DownloadRing {
                        objectName: "episodeDownloadRing"
                        anchors.centerIn: parent
                        width: parent.width - 2
                        height: width
                        visible: row.downloadState === 1
                        progress: row.downloadProgress
                    }
                }
                FavoritePlayTail {
                    heartObjectName: "episodeHeart"
                    song: row.song
                }
            }
        }
    }
}
