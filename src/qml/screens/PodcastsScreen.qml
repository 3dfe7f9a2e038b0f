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
                if (showList.visible && showList.count > 0) {
                    showList.currentIndex = Math.max(0, showList.currentIndex)
                    showList.forceActiveFocus(Qt.TabFocusReason)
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
                    if (currentIndex <= 0)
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
