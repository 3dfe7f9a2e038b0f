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

        ListView {
            id: episodeList
            objectName: "podcastEpisodeList"
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            anchors.topMargin: 8
            clip: true
            model: page.model
            activeFocusOnTab: true
            keyNavigationEnabled: true
            focus: true
            boundsBehavior: Flickable.StopAtBounds
            highlightMoveDuration: 0
            Accessible.role: Accessible.List
            ScrollBar.vertical: ScrollBar {}
            footer: Item { width: 1; height: 140 }
            readonly property bool takesSpace: true
            Keys.onReturnPressed: if (currentIndex >= 0) page.play(currentIndex)
            Keys.onEnterPressed: if (currentIndex >= 0) page.play(currentIndex)
            Keys.onSpacePressed: if (currentIndex >= 0) page.play(currentIndex)
            onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
            highlight: Rectangle {
                radius: 12
                color: "transparent"
                border.width: episodeList.activeFocus ? 1.5 : 0
                border.color: UiTheme.primary
                z: 2
            }

            delegate: AbstractButton {
                id: row
                required property var song
                required property string title
                required property real songId
                required property int index
                readonly property string durationLabel: page.durationText(index)
                objectName: "episodeRow_" + index
                width: ListView.view.width
                height: Math.max(68, rowColumn.implicitHeight + 20)
                hoverEnabled: true
                focusPolicy: Qt.NoFocus
                leftPadding: 10
                rightPadding: 6
                Accessible.role: Accessible.ListItem
                Accessible.name: title + ", " + subtitle.text
                Accessible.onPressAction: clicked()
                onClicked: {
                    episodeList.currentIndex = index
                    page.play(index)
                }

                background: Rectangle {
                    radius: 12
                    color: row.down ? UiTheme.withAlpha(UiTheme.text, 0.1)
                                    : row.hovered ? UiTheme.withAlpha(UiTheme.text, 0.06) : "transparent"
                }
                contentItem: RowLayout {
                    spacing: 12
                    ArtworkWidget {
                        objectName: "episodeArtwork"
                        Layout.preferredWidth: 48
                        Layout.preferredHeight: 48
                        songId: row.songId
                        artworkUrl: page.artworkFor(row.index)
                        radius: 10
                        placeholderColor: UiTheme.primary
                        placeholder: Rectangle {
                            radius: 10
                            color: UiTheme.withAlpha(UiTheme.primary, 0.18)
                            AppIcon {
                                anchors.centerIn: parent
                                iconName: "podcasts"
                                iconSize: 24
                                color: UiTheme.primary
                            }
                        }
                    }
                    ColumnLayout {
                        id: rowColumn
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            textFormat: Text.PlainText
                            objectName: "episodeTitle"
                            Layout.fillWidth: true
                            text: row.title
                            // Mirrored with the layout, so Latin titles line up with the row in Urdu.
                            horizontalAlignment: Text.AlignLeft
                            color: UiTheme.text
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            maximumLineCount: 2
                        }
                        Label {
                            id: subtitle
                            textFormat: Text.PlainText
                            objectName: "episodeDuration"
                            Layout.fillWidth: true
                            text: row.durationLabel.length > 0 ? row.durationLabel : qsTrId("episode_fallback")
                            horizontalAlignment: Text.AlignLeft
                            color: UiTheme.subtitle
                            font.pixelSize: 13
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                    FavoriteHeartButton {
                        objectName: "episodeHeart"
                        song: row.song
                        size: 24
                        focusPolicy: Qt.NoFocus
                        favoriteColor: "#FF4D6D"
                        subtitleColor: UiTheme.subtitle
                        hoverColor: UiTheme.withAlpha(UiTheme.text, 0.08)
                    }
                    AppIcon {
                        Layout.rightMargin: 6
                        iconName: "play_arrow"
                        iconSize: 26
                        // Play points the way time runs, in every script.
                        color: UiTheme.primary
                    }
                }
            }
        }
    }
}
