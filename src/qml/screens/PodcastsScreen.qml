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

    readonly property alias podcastsState: podcasts
    // Room left under the list for the floating mini player.
    property real bottomInset: 0

    PodcastsScreenState {
        id: podcasts
        // A page of the home tabs: shown while its tab is the current one (or on its own).
        shown: root.visible && (!root.parent || !root.parent.SwipeView || root.parent.SwipeView.isCurrentItem)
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

        TextField {
            id: searchField
            objectName: "podcastSearchField"
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            Layout.topMargin: 4
            text: podcasts.searchText
            onTextEdited: podcasts.searchText = text
            onAccepted: podcasts.search(text)
            placeholderText: qsTrId("search_podcasts_hint")
            placeholderTextColor: UiTheme.subtitle
            color: UiTheme.text
            selectByMouse: true
            inputMethodHints: Qt.ImhNoPredictiveText
            EnterKey.type: Qt.EnterKeySearch
            leftPadding: UiTheme.mirrored ? 48 : 44
            rightPadding: UiTheme.mirrored ? 44 : 48
            font.pixelSize: 15
            Accessible.name: qsTrId("search_podcasts_hint")
            Keys.onDownPressed: {
                if (showList.visible && showList.count > 0) {
                    showList.currentIndex = Math.max(0, showList.currentIndex)
                    showList.forceActiveFocus(Qt.TabFocusReason)
                }
            }
            background: Rectangle {
                implicitHeight: 48
                radius: 14
                color: UiTheme.withAlpha(UiTheme.card, 0.5)
                border.width: searchField.activeFocus ? 1.5 : 1
                border.color: searchField.activeFocus ? UiTheme.primary : UiTheme.withAlpha(UiTheme.cardBorder, 0.5)
            }
            AppIcon {
                x: UiTheme.mirrored ? parent.width - width - 14 : 14
                anchors.verticalCenter: parent.verticalCenter
                iconName: "podcasts"
                iconSize: 20
                color: UiTheme.subtitle
            }
            ToolButton {
                id: searchButton
                objectName: "podcastSearchButton"
                x: UiTheme.mirrored ? 4 : parent.width - width - 4
                anchors.verticalCenter: parent.verticalCenter
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                Accessible.name: qsTrId("action_search")
                Accessible.onPressAction: clicked()
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: qsTrId("action_search")
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                contentItem: Item {
                    implicitWidth: 22
                    implicitHeight: 22
                    AppIcon { anchors.centerIn: parent; iconName: "search"; iconSize: 22; color: UiTheme.primary }
                }
                background: Rectangle {
                    radius: 12
                    color: searchButton.hovered ? UiTheme.withAlpha(UiTheme.primary, 0.12) : "transparent"
                    border.width: searchButton.visualFocus ? 1 : 0
                    border.color: UiTheme.primary
                }
                onClicked: podcasts.search(searchField.text)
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

            ColumnLayout {
                objectName: "podcastError"
                anchors.centerIn: parent
                width: Math.min(420, parent.width - 32)
                visible: !podcasts.loading && podcasts.hasError
                spacing: 14

                AppIcon {
                    Layout.alignment: Qt.AlignHCenter
                    iconName: "podcasts"
                    iconSize: 56
                    color: UiTheme.withAlpha(UiTheme.subtitle, 0.7)
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "podcastErrorText"
                    Layout.fillWidth: true
                    text: podcasts.errorText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font.pixelSize: 15
                    color: UiTheme.text
                }
                Button {
                    id: retryButton
                    objectName: "podcastRetry"
                    Layout.alignment: Qt.AlignHCenter
                    text: qsTrId("action_retry")
                    hoverEnabled: true
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: text
                    Accessible.onPressAction: clicked()
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onClicked: podcasts.retry()
                    contentItem: Label {
                        textFormat: Text.PlainText
                        text: retryButton.text
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: UiTheme.contentOnPrimary
                        horizontalAlignment: Text.AlignHCenter
                    }
                    background: Rectangle {
                        implicitWidth: 120
                        implicitHeight: 40
                        radius: 12
                        color: retryButton.down ? Qt.darker(UiTheme.primary, 1.15)
                                                : retryButton.hovered ? Qt.lighter(UiTheme.primary, 1.1) : UiTheme.primary
                        border.width: retryButton.visualFocus ? 2 : 0
                        border.color: UiTheme.text
                    }
                }
            }

            ListView {
                id: showList
                objectName: "podcastShowList"
                anchors.fill: parent
                visible: !podcasts.loading && !podcasts.hasError
                clip: true
                model: podcasts.shows
                activeFocusOnTab: true
                keyNavigationEnabled: true
                boundsBehavior: Flickable.StopAtBounds
                highlightMoveDuration: 0
                Accessible.role: Accessible.List
                ScrollBar.vertical: ScrollBar {}
                footer: Item { width: 1; height: root.bottomInset + 160 }
                readonly property bool takesSpace: true
                Keys.onReturnPressed: if (currentIndex >= 0) podcasts.openShow(currentIndex)
                Keys.onEnterPressed: if (currentIndex >= 0) podcasts.openShow(currentIndex)
                Keys.onSpacePressed: if (currentIndex >= 0) podcasts.openShow(currentIndex)
                // Arriving by Tab after a new search, the ring starts on the first show.
                onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
                Keys.onUpPressed: {
                    if (currentIndex <= 0)
                        searchField.forceActiveFocus(Qt.BacktabFocusReason)
                    else
                        decrementCurrentIndex()
                }
                highlight: Rectangle {
                    radius: 12
                    color: "transparent"
                    border.width: showList.activeFocus ? 1.5 : 0
                    border.color: UiTheme.primary
                    z: 2
                }

                delegate: AbstractButton {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "showRow_" + index
                    width: ListView.view.width
                    height: 72
                    hoverEnabled: true
                    focusPolicy: Qt.NoFocus
                    leftPadding: 10
                    rightPadding: 10
                    Accessible.role: Accessible.ListItem
                    Accessible.name: modelData.title + ", " + modelData.artistName
                    Accessible.onPressAction: clicked()
                    onClicked: {
                        showList.currentIndex = index
                        podcasts.openShow(index)
                    }

                    background: Rectangle {
                        radius: 12
                        color: row.down ? UiTheme.withAlpha(UiTheme.text, 0.1)
                                        : row.hovered ? UiTheme.withAlpha(UiTheme.text, 0.06) : "transparent"
                    }
                    contentItem: RowLayout {
                        spacing: 12
                        ArtworkWidget {
                            objectName: "showArtwork"
                            Layout.preferredWidth: 52
                            Layout.preferredHeight: 52
                            songId: row.modelData.artworkId
                            artworkUrl: row.modelData.artworkUrl
                            radius: 10
                            placeholderColor: UiTheme.primary
                            placeholder: Rectangle {
                                radius: 10
                                color: UiTheme.withAlpha(UiTheme.primary, 0.18)
                                AppIcon {
                                    anchors.centerIn: parent
                                    iconName: "podcasts"
                                    iconSize: 26
                                    color: UiTheme.primary
                                }
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                textFormat: Text.PlainText
                                objectName: "showTitle"
                                Layout.fillWidth: true
                                text: row.modelData.title
                                // Mirrored with the layout, so Latin titles line up with the row in Urdu.
                                horizontalAlignment: Text.AlignLeft
                                color: UiTheme.text
                                // Latin names keep the Latin face (and its line height) in Urdu.
                                font.family: UiTheme.fontForText(text)
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            Label {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: row.modelData.artistName
                                horizontalAlignment: Text.AlignLeft
                                color: UiTheme.subtitle
                                font.family: UiTheme.fontForText(text)
                                font.pixelSize: 13
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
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
}
