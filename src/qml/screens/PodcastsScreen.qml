import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// The podcasts tab: a search of the podcast directory and the shows found; a show opens its
// episodes page. Keyboard: Tab walks search field, search button and the show list; Up and Down move
// along the shows and Enter opens the one under the keyboard ring.
Item {
    id: root
    objectName: "podcastsScreen"
    SwipePageShown { id: pageShown; page: root }

    readonly property alias podcastsState: podcasts
    // Room left under the list for the floating mini player.
    property real bottomInset: 0

    PodcastsScreenState {
        id: podcasts
        // A page of the home tabs: shown while its tab is the current one (or on its own).
        shown: pageShown.shown
    }

    Connections {
        target: podcasts
        // Opened and closed by call, not by a binding: a popup hidden through its visible property
        // can leave its modal dimmer over the window.
        function onOpeningChanged() {
            if (podcasts.opening)
                openingDialog.open()
            else
                openingDialog.close()
        }
        function onReplaceRequested(fileName) {
            replaceConfirm.fileName = fileName
            replaceConfirm.open()
        }
        function onShowOpened(show, episodes) {
            AppRoutes.push("qrc:/Tembro/PodcastEpisodesScreen.qml", { show: show, episodes: episodes })
        }
    }

    // Fetching a show's episodes: nothing else can be done meanwhile.
    Popup {
        id: openingDialog
        objectName: "podcastOpeningDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        // No fades: a fast loopback or cached answer closes it while it would still be fading in,
        // which leaves the style's dimmer behind.
        enter: Transition {}
        exit: Transition {}
        Overlay.modal: Rectangle { color: "#66000000" }
        padding: 24
        background: Rectangle { radius: 20; color: UiTheme.withAlpha(UiTheme.card, 0.92) }
        contentItem: BusyIndicator { running: openingDialog.visible }
    }

    ConfirmDialog {
        id: replaceConfirm
        objectName: "replaceOpmlFileConfirm"
        property string fileName
        title: qsTrId("replace_file_title")
        text: I18n.format(qsTrId("replace_file_body"), { name: fileName })
        confirmText: qsTrId("action_replace")
        destructive: true
        onAnswered: confirmed => podcasts.answerReplace(confirmed === true)
    }

    // An OPML file dropped anywhere on the tab adds its shows.
    DropArea {
        id: dropArea
        objectName: "podcastDropArea"
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: function (drag) { drag.accepted = podcasts.acceptsDrop(drag.urls) }
        onDropped: function (drop) {
            if (podcasts.acceptsDrop(drop.urls)) {
                drop.acceptProposedAction()
                podcasts.importDropped(drop.urls)
            }
        }
    }
    Rectangle {
        objectName: "podcastDropHighlight"
        anchors.fill: parent
        visible: dropArea.containsDrag
        color: UiTheme.withAlpha(UiTheme.primary, 0.08)
        border.width: 2
        border.color: UiTheme.primary
        radius: 16
        z: 5
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        SearchBox {
            id: searchField
            objectName: "podcastSearchField"
            buttonObjectName: "podcastSearchButton"
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            Layout.topMargin: 4
            iconName: "podcasts"
            text: podcasts.searchText
            onTextEdited: podcasts.searchText = text
            onSearchRequested: function (term) { podcasts.search(term) }
            placeholderText: qsTrId("search_podcasts_hint")
            EnterKey.type: Qt.EnterKeySearch
            Keys.onDownPressed: {
                if (myShowList.visible && myShowList.count > 0) {
                    myShowList.currentIndex = Math.max(0, myShowList.currentIndex)
                    myShowList.forceActiveFocus(Qt.TabFocusReason)
                } else if (showList.visible && showList.count > 0) {
                    showList.currentIndex = Math.max(0, showList.currentIndex)
                    showList.forceActiveFocus(Qt.TabFocusReason)
                }
            }
        }

        // "My shows": the subscribed shows, each with the count of episodes its last refresh brought.
        RowLayout {
            objectName: "podcastMyShowsHeader"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 4
            spacing: 4
            Label {
                objectName: "podcastMyShowsTitle"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
                text: qsTrId("podcast_my_shows")
                color: UiTheme.text
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            Label {
                objectName: "podcastRefreshProgress"
                textFormat: Text.PlainText
                visible: PodcastSubscriptions.refreshing
                text: I18n.format(qsTrId("podcast_refreshing"), { done: PodcastSubscriptions.refreshDone,
                                                                   total: PodcastSubscriptions.refreshTotal })
                color: UiTheme.subtitle
                font.pixelSize: 12
            }
            IconButton {
                objectName: "podcastRefreshShows"
                visible: PodcastSubscriptions.count > 0
                iconName: "refresh"
                label: qsTrId("podcast_refresh_shows")
                enabled: !PodcastSubscriptions.refreshing
                onActivated: PodcastSubscriptions.refreshAllNow()
            }
            IconButton {
                objectName: "podcastImportOpml"
                iconName: "file_download"
                label: qsTrId("opml_import")
                onActivated: podcasts.importOpml()
            }
            IconButton {
                objectName: "podcastExportOpml"
                visible: PodcastSubscriptions.count > 0
                iconName: "file_upload"
                label: qsTrId("opml_export")
                onActivated: podcasts.exportOpml()
            }
        }
        Label {
            objectName: "podcastNoShowsHint"
            textFormat: Text.PlainText
            visible: PodcastSubscriptions.count === 0
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            horizontalAlignment: Text.AlignLeft
            text: dropArea.containsDrag ? qsTrId("opml_drop_hint") : qsTrId("podcast_no_shows_yet")
            color: UiTheme.subtitle
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }

        ListView {
            id: myShowList
            objectName: "podcastMyShowList"
            visible: PodcastSubscriptions.count > 0
            Layout.fillWidth: true
            Layout.preferredHeight: 136
            orientation: ListView.Horizontal
            spacing: 10
            clip: true
            leftMargin: 8
            rightMargin: 8
            boundsBehavior: Flickable.StopAtBounds
            activeFocusOnTab: true
            keyNavigationEnabled: true
            highlightMoveDuration: 0
            model: PodcastSubscriptions.shows
            Accessible.role: Accessible.List
            Accessible.name: qsTrId("podcast_my_shows")
            readonly property bool takesSpace: true
            Keys.onReturnPressed: if (currentIndex >= 0) podcasts.openSubscribed(currentIndex)
            Keys.onEnterPressed: if (currentIndex >= 0) podcasts.openSubscribed(currentIndex)
            Keys.onSpacePressed: if (currentIndex >= 0) podcasts.openSubscribed(currentIndex)
            Keys.onUpPressed: searchField.forceActiveFocus(Qt.BacktabFocusReason)
            Keys.onDownPressed: {
                if (showList.visible && showList.count > 0) {
                    showList.currentIndex = Math.max(0, showList.currentIndex)
                    showList.forceActiveFocus(Qt.TabFocusReason)
                }
            }
            onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0

            delegate: Pressable {
                id: tile
                required property var modelData
                required property int index
                readonly property string newText: modelData.newCount > 0
                    ? I18n.format(qsTrId("podcast_new_count", modelData.newCount), { count: modelData.newCount }) : ""
                objectName: "myShow_" + index
                width: 96
                height: ListView.view.height
                hoverEnabled: true
                focusPolicy: Qt.NoFocus
                Accessible.name: modelData.title + (newText.length > 0 ? ", " + newText : "")
                                 + (modelData.unavailable ? ", " + qsTrId("podcast_feed_unavailable") : "")
                onClicked: {
                    myShowList.currentIndex = index
                    podcasts.openSubscribed(index)
                }
                background: Rectangle {
                    radius: 14
                    color: tile.down ? UiTheme.withAlpha(UiTheme.text, 0.1)
                                     : tile.hovered ? UiTheme.withAlpha(UiTheme.text, 0.06) : "transparent"
                    border.width: myShowList.activeFocus && tile.ListView.isCurrentItem ? 1.5 : 0
                    border.color: UiTheme.primary
                }
                contentItem: Column {
                    spacing: 6
                    topPadding: 6
                    ArtworkWidget {
                        objectName: "myShowArtwork"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 80
                        height: 80
                        radius: 12
                        songId: tile.modelData.artworkId
                        artworkUrl: tile.modelData.artworkUrl
                        placeholderColor: UiTheme.primary
                        opacity: tile.modelData.unavailable ? 0.55 : 1
                        placeholder: Rectangle {
                            radius: 12
                            color: UiTheme.withAlpha(UiTheme.primary, 0.18)
                            AppIcon { anchors.centerIn: parent; iconName: "podcasts"; iconSize: 30; color: UiTheme.primary }
                        }
                        Rectangle {
                            objectName: "myShowNewBadge"
                            visible: tile.modelData.newCount > 0
                            anchors.top: parent.top
                            anchors.right: parent.right
                            anchors.margins: -4
                            height: 22
                            width: Math.max(22, badgeLabel.implicitWidth + 12)
                            radius: 11
                            color: UiTheme.primary
                            Label {
                                id: badgeLabel
                                objectName: "myShowNewCount"
                                textFormat: Text.PlainText
                                anchors.centerIn: parent
                                text: tile.modelData.newCount > 99 ? "99+" : String(tile.modelData.newCount)
                                color: UiTheme.contentOnPrimary
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                            }
                        }
                    }
                    Label {
                        objectName: "myShowTitle"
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

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "podcastLoading"
                anchors.centerIn: parent
                running: podcasts.loading
                visible: podcasts.loading
            }

            RetryPanel {
                objectName: "podcastError"
                anchors.centerIn: parent
                width: Math.min(420, parent.width - 32)
                visible: !podcasts.loading && podcasts.hasError
                iconName: "podcasts"
                text: podcasts.errorText
                textObjectName: "podcastErrorText"
                retryObjectName: "podcastRetry"
                onRetry: podcasts.retry()
            }

            RowList {
                id: showList
                objectName: "podcastShowList"
                anchors.fill: parent
                visible: !podcasts.loading && !podcasts.hasError
                model: podcasts.shows
                footer: Item { width: 1; height: root.bottomInset + 160 }
                onActivated: function (index) { podcasts.openShow(index) }
                Keys.onUpPressed: {
                    if (currentIndex <= 0 && myShowList.visible && myShowList.count > 0)
                        myShowList.forceActiveFocus(Qt.BacktabFocusReason)
                    else if (currentIndex <= 0)
                        searchField.forceActiveFocus(Qt.BacktabFocusReason)
                    else
                        decrementCurrentIndex()
                }

                delegate: MediaRow {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "showRow_" + index
                    height: 72
                    rightPadding: 10
                    titleText: modelData.title
                    titleObjectName: "showTitle"
                    subtitleText: modelData.artistName
                    artworkObjectName: "showArtwork"
                    artworkSize: 52
                    artworkId: modelData.artworkId
                    artworkSource: modelData.artworkUrl
                    placeholderIcon: "podcasts"
                    placeholderIconSize: 26
                    onClicked: {
                        showList.currentIndex = index
                        podcasts.openShow(index)
                    }

                    AppIcon {
                        iconName: "chevron_right"
                        iconSize: 24
                        color: UiTheme.subtitle
                        mirror: UiTheme.mirrored
                    }
                }
            }
        }
    }
}
