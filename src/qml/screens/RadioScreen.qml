import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// The radio tab: search, the popular and genre chips, and the stations of the chosen list.
// Keyboard: Tab walks search field, search button, chips and the station list; the arrow keys move
// within the chips and the list; Enter plays the station under the keyboard ring.
Item {
    id: root
    objectName: "radioScreen"

    readonly property alias radioState: radio
    // Room left under the list for the floating mini player.
    property real bottomInset: 0

    RadioScreenState {
        id: radio
        // A page of the home tabs: shown while its tab is the current one (or on its own).
        shown: root.visible && (!root.parent || !root.parent.SwipeView || root.parent.SwipeView.isCurrentItem)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        TextField {
            id: searchField
            objectName: "radioSearchField"
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            Layout.topMargin: 4
            text: radio.searchText
            onTextEdited: radio.searchText = text
            onAccepted: radio.search(text)
            placeholderText: qsTrId("search_radio_hint")
            placeholderTextColor: UiTheme.subtitle
            color: UiTheme.text
            selectByMouse: true
            inputMethodHints: Qt.ImhNoPredictiveText
            EnterKey.type: Qt.EnterKeyDone
            leftPadding: 44
            rightPadding: 48
            font.pixelSize: 15
            Accessible.name: qsTrId("search_radio_hint")
            Keys.onDownPressed: {
                if (stationList.visible && stationList.count > 0) {
                    stationList.currentIndex = Math.max(0, stationList.currentIndex)
                    stationList.forceActiveFocus(Qt.TabFocusReason)
                } else {
                    chipRow.forceActiveFocus(Qt.TabFocusReason)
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
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                iconName: "radio"
                iconSize: 20
                color: UiTheme.subtitle
            }
            ToolButton {
                id: searchButton
                objectName: "radioSearchButton"
                anchors.right: parent.right
                anchors.rightMargin: 4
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
                onClicked: radio.search(searchField.text)
            }
        }

        // Popular, then one chip per genre; scrolls sideways when the window is narrow.
        ListView {
            id: chipRow
            objectName: "radioChips"
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            orientation: ListView.Horizontal
            spacing: 8
            clip: true
            leftMargin: 4
            rightMargin: 4
            boundsBehavior: Flickable.StopAtBounds
            activeFocusOnTab: true
            keyNavigationEnabled: true
            highlightMoveDuration: 150
            model: radio.chips
            Accessible.role: Accessible.List
            Keys.onDownPressed: {
                if (stationList.visible && stationList.count > 0) {
                    stationList.currentIndex = Math.max(0, stationList.currentIndex)
                    stationList.forceActiveFocus(Qt.TabFocusReason)
                }
            }
            Keys.onUpPressed: searchField.forceActiveFocus(Qt.BacktabFocusReason)
            // Arriving by Tab, the ring starts on a chip even after the list was rebuilt.
            onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = Math.max(0, radio.activeChip)

            delegate: AbstractButton {
                id: chip
                required property var modelData
                required property int index
                readonly property bool selected: radio.activeChip === index
                readonly property bool keyboardCurrent: chipRow.activeFocus && ListView.isCurrentItem
                objectName: "radioChip_" + (modelData.tag.length > 0 ? modelData.tag : "popular")
                height: ListView.view.height
                leftPadding: 16
                rightPadding: 16
                hoverEnabled: true
                focusPolicy: Qt.NoFocus
                checkable: false
                checked: selected
                text: qsTrId(modelData.labelKey)
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.checkable: true
                Accessible.checked: selected
                Accessible.onPressAction: clicked()
                onClicked: {
                    chipRow.currentIndex = index
                    if (modelData.tag.length > 0)
                        radio.selectTag(modelData.tag)
                    else
                        radio.loadPopular()
                }
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Keys.onSpacePressed: clicked()

                contentItem: Label {
                    textFormat: Text.PlainText
                    text: chip.text
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 14
                    font.weight: chip.selected ? Font.DemiBold : Font.Medium
                    color: chip.selected ? UiTheme.contentOnPrimary : UiTheme.text
                }
                background: Rectangle {
                    radius: height / 2
                    color: chip.selected ? UiTheme.primary
                                         : chip.hovered ? UiTheme.withAlpha(UiTheme.card, 0.75) : UiTheme.withAlpha(UiTheme.card, 0.5)
                    border.width: chip.keyboardCurrent ? 2 : 1
                    border.color: chip.keyboardCurrent ? UiTheme.text
                                                       : chip.selected ? UiTheme.primary : UiTheme.withAlpha(UiTheme.cardBorder, 0.6)
                    Behavior on color { ColorAnimation { duration: 150 } }
                }
            }
            // Enter on the row itself (the chips take no focus of their own) activates the current chip.
            readonly property bool takesSpace: true
            Keys.onReturnPressed: if (currentItem) currentItem.clicked()
            Keys.onEnterPressed: if (currentItem) currentItem.clicked()
            Keys.onSpacePressed: if (currentItem) currentItem.clicked()
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "radioLoading"
                anchors.centerIn: parent
                running: radio.loading
                visible: radio.loading
            }

            ColumnLayout {
                objectName: "radioError"
                anchors.centerIn: parent
                width: Math.min(420, parent.width - 32)
                visible: !radio.loading && radio.hasError
                spacing: 14

                AppIcon {
                    Layout.alignment: Qt.AlignHCenter
                    iconName: "radio"
                    iconSize: 56
                    color: UiTheme.withAlpha(UiTheme.subtitle, 0.7)
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "radioErrorText"
                    Layout.fillWidth: true
                    text: radio.errorText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font.pixelSize: 15
                    color: UiTheme.text
                }
                Button {
                    id: retryButton
                    objectName: "radioRetry"
                    Layout.alignment: Qt.AlignHCenter
                    text: qsTrId("action_retry")
                    hoverEnabled: true
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: text
                    Accessible.onPressAction: clicked()
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onClicked: {
                        chipRow.currentIndex = 0
                        radio.loadPopular()
                    }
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

            Label {
                textFormat: Text.PlainText
                objectName: "radioEmpty"
                anchors.centerIn: parent
                width: parent.width - 32
                visible: !radio.loading && !radio.hasError && stationList.count === 0
                text: qsTrId("no_stations_found")
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: 15
                color: UiTheme.subtitle
            }

            ListView {
                id: stationList
                objectName: "radioStationList"
                anchors.fill: parent
                visible: !radio.loading && !radio.hasError && count > 0
                clip: true
                model: radio.stations
                reuseItems: true
                activeFocusOnTab: true
                keyNavigationEnabled: true
                boundsBehavior: Flickable.StopAtBounds
                highlightMoveDuration: 0
                Accessible.role: Accessible.List
                ScrollBar.vertical: ScrollBar {}
                footer: Item { width: 1; height: root.bottomInset + 160 }
                readonly property bool takesSpace: true
                Keys.onReturnPressed: if (currentIndex >= 0) radio.play(currentIndex)
                Keys.onEnterPressed: if (currentIndex >= 0) radio.play(currentIndex)
                Keys.onSpacePressed: if (currentIndex >= 0) radio.play(currentIndex)
                // Arriving by Tab after a new search, the ring starts on the first station.
                onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
                Keys.onUpPressed: {
                    if (currentIndex <= 0)
                        chipRow.forceActiveFocus(Qt.BacktabFocusReason)
                    else
                        decrementCurrentIndex()
                }
                // The keyboard's place in the list.
                highlight: Rectangle {
                    radius: 12
                    color: "transparent"
                    border.width: stationList.activeFocus ? 1.5 : 0
                    border.color: UiTheme.primary
                    z: 2
                }

                delegate: AbstractButton {
                    id: row
                    required property var song
                    required property string title
                    required property string displayArtist
                    required property string artworkUrl
                    required property real songId
                    required property int index
                    objectName: "stationRow_" + index
                    width: ListView.view.width
                    height: 68
                    hoverEnabled: true
                    // Clicks play without moving the keyboard ring; the list holds the keyboard.
                    focusPolicy: Qt.NoFocus
                    leftPadding: 10
                    rightPadding: 6
                    Accessible.role: Accessible.ListItem
                    Accessible.name: title + ", " + displayArtist
                    Accessible.onPressAction: clicked()
                    onClicked: {
                        stationList.currentIndex = index
                        radio.play(index)
                    }

                    background: Rectangle {
                        radius: 12
                        color: row.down ? UiTheme.withAlpha(UiTheme.text, 0.1)
                                        : row.hovered ? UiTheme.withAlpha(UiTheme.text, 0.06) : "transparent"
                    }
                    contentItem: RowLayout {
                        spacing: 12
                        ArtworkWidget {
                            objectName: "stationArtwork"
                            Layout.preferredWidth: 48
                            Layout.preferredHeight: 48
                            songId: row.songId
                            artworkUrl: row.artworkUrl
                            radius: 10
                            placeholderColor: UiTheme.primary
                            placeholder: Rectangle {
                                objectName: "stationPlaceholder"
                                radius: 10
                                color: UiTheme.withAlpha(UiTheme.primary, 0.18)
                                AppIcon {
                                    anchors.centerIn: parent
                                    iconName: "radio"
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
                                objectName: "stationTitle"
                                Layout.fillWidth: true
                                text: row.title
                                // Names in any script start at the reading edge of the layout.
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
                                objectName: "stationSubtitle"
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: row.displayArtist
                                horizontalAlignment: Text.AlignLeft
                                color: UiTheme.subtitle
                                font.family: UiTheme.fontForText(text)
                                font.pixelSize: 13
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                        FavoriteHeartButton {
                            objectName: "stationHeart"
                            song: row.song
                            size: 24
                            // Reached by mouse and touch; the keyboard walks the rows.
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
}
