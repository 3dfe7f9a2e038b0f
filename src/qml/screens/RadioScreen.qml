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
    SwipePageShown { id: pageShown; page: root }

    readonly property alias radioState: radio
    // Room left under the list for the floating mini player.
    property real bottomInset: 0

    RadioScreenState {
        id: radio
        // A page of the home tabs: shown while its tab is the current one (or on its own).
        shown: pageShown.shown
    }

    function showDetails(index) {
        const d = radio.detailsFor(index)
        if (d.title === undefined)
            return
        detailsDialog.details = d
        detailsDialog.open()
    }

    // A station's details: what the directory says about its stream, and its homepage.
    Dialog {
        id: detailsDialog
        objectName: "stationDetailsDialog"
        property var details: ({})
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(420, parent.width - 32)
        modal: true
        focus: true
        padding: 20
        enter: Transition {}
        exit: Transition {}
        Overlay.modal: Rectangle { color: "#66000000" }
        background: Rectangle { radius: 20; color: UiTheme.card; border.color: UiTheme.withAlpha(UiTheme.cardBorder, 0.6) }
        header: Label {
            objectName: "stationDetailsTitle"
            textFormat: Text.PlainText
            padding: 20
            bottomPadding: 0
            text: detailsDialog.details.title || ""
            font.family: UiTheme.fontForText(text)
            font.pixelSize: 18
            font.weight: Font.DemiBold
            color: UiTheme.text
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
        }
        contentItem: ColumnLayout {
            spacing: 8
            DetailRow { key: "station_codec"; value: detailsDialog.details.codec || "" }
            DetailRow { key: "station_bitrate"; value: detailsDialog.details.bitrate || "" }
            DetailRow { key: "station_country"; value: detailsDialog.details.country || "" }
            DetailRow { key: "station_language"; value: detailsDialog.details.language || "" }
            DetailRow { key: "station_tags"; value: detailsDialog.details.tags || "" }
            DetailRow { key: "station_homepage"; value: detailsDialog.details.homepage || "" }
            DetailRow { key: "station_address"; value: detailsDialog.details.address || "" }
            DialogButton {
                objectName: "stationDetailsClose"
                Layout.alignment: Qt.AlignRight
                text: qsTrId("action_close")
                onClicked: detailsDialog.close()
            }
        }
    }

    TextPromptDialog {
        id: addPrompt
        objectName: "radioAddStationPrompt"
        title: qsTrId("radio_add_station")
        placeholderText: qsTrId("radio_station_address_hint")
        confirmText: qsTrId("action_add_station")
        onAnswered: text => { if (text !== null) radio.addStation(text) }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        // "My stations": added by their address; the button asks for one.
        RowLayout {
            objectName: "radioMyStations"
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            Layout.topMargin: 4
            spacing: 6
            IconButton {
                objectName: "radioAddStation"
                iconName: "add"
                label: qsTrId("radio_add_station")
                onActivated: addPrompt.open()
            }
            ListView {
                id: myStationList
                objectName: "radioMyStationList"
                Layout.fillWidth: true
                Layout.preferredHeight: 36
                orientation: ListView.Horizontal
                spacing: 8
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                activeFocusOnTab: count > 0
                keyNavigationEnabled: true
                highlightMoveDuration: 0
                model: CustomStations.stations
                Accessible.role: Accessible.List
                Accessible.name: qsTrId("radio_my_stations")
                readonly property bool takesSpace: true
                Keys.onReturnPressed: if (currentIndex >= 0) radio.playMyStation(currentIndex)
                Keys.onSpacePressed: if (currentIndex >= 0) radio.playMyStation(currentIndex)
                Keys.onDeletePressed: if (currentIndex >= 0) CustomStations.remove(currentIndex)
                onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
                delegate: Pressable {
                    id: stationChip
                    required property var modelData
                    required property int index
                    objectName: "myStation_" + index
                    height: ListView.view.height
                    hoverEnabled: true
                    focusPolicy: Qt.NoFocus
                    leftPadding: 14
                    rightPadding: 4
                    Accessible.name: modelData.title
                    onClicked: {
                        myStationList.currentIndex = index
                        radio.playMyStation(index)
                    }
                    background: Rectangle {
                        radius: height / 2
                        color: stationChip.hovered ? UiTheme.withAlpha(UiTheme.card, 0.75) : UiTheme.withAlpha(UiTheme.card, 0.5)
                        border.width: myStationList.activeFocus && stationChip.ListView.isCurrentItem ? 2 : 1
                        border.color: myStationList.activeFocus && stationChip.ListView.isCurrentItem ? UiTheme.text : UiTheme.withAlpha(UiTheme.cardBorder, 0.6)
                    }
                    contentItem: RowLayout {
                        spacing: 2
                        Label {
                            objectName: "myStationTitle"
                            textFormat: Text.PlainText
                            text: stationChip.modelData.title
                            font.family: UiTheme.fontForText(text)
                            font.pixelSize: 13
                            color: UiTheme.text
                            elide: Text.ElideRight
                            Layout.maximumWidth: 180
                        }
                        IconButton {
                            objectName: "myStationRemove"
                            focusPolicy: Qt.NoFocus
                            iconName: "close"
                            iconSize: 14
                            label: qsTrId("radio_remove_station")
                            onActivated: CustomStations.remove(stationChip.index)
                        }
                    }
                }
            }
        }

        SearchBox {
            id: searchField
            objectName: "radioSearchField"
            buttonObjectName: "radioSearchButton"
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            Layout.topMargin: 4
            iconName: "radio"
            text: radio.searchText
            onTextEdited: radio.searchText = text
            onSearchRequested: function (term) { radio.search(term) }
            placeholderText: qsTrId("search_radio_hint")
            EnterKey.type: Qt.EnterKeyDone
            Keys.onDownPressed: {
                if (stationList.visible && stationList.count > 0) {
                    stationList.currentIndex = Math.max(0, stationList.currentIndex)
                    stationList.forceActiveFocus(Qt.TabFocusReason)
                } else {
                    chipRow.forceActiveFocus(Qt.TabFocusReason)
                }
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
                Keys.onSpacePressed: clicked()

                contentItem: Label {
                    id: chipLabel
                    objectName: "chipLabel"
                    textFormat: Text.PlainText
                    text: chip.text
                    verticalAlignment: Text.AlignVCenter
                    transform: Translate { y: UiTheme.inkShift(chipLabel) }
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

            RetryPanel {
                objectName: "radioError"
                anchors.centerIn: parent
                width: Math.min(420, parent.width - 32)
                visible: !radio.loading && radio.hasError
                iconName: "radio"
                text: radio.errorText
                textObjectName: "radioErrorText"
                retryObjectName: "radioRetry"
                onRetry: {
                    chipRow.currentIndex = 0
                    radio.loadPopular()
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
                lineHeight: UiTheme.lineHeight
                font.pixelSize: 15
                color: UiTheme.subtitle
            }

            RowList {
                id: stationList
                objectName: "radioStationList"
                anchors.fill: parent
                visible: !radio.loading && !radio.hasError && count > 0
                model: radio.stations
                reuseItems: true
                footer: Item { width: 1; height: root.bottomInset + 160 }
                onActivated: function (index) { radio.play(index) }
                // I shows the details of the station under the keyboard ring.
                Keys.onPressed: function (event) {
                    if (event.key === Qt.Key_I && currentIndex >= 0
                            && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier))) {
                        root.showDetails(currentIndex)
                        event.accepted = true
                    }
                }
                Keys.onUpPressed: {
                    if (currentIndex <= 0)
                        chipRow.forceActiveFocus(Qt.BacktabFocusReason)
                    else
                        decrementCurrentIndex()
                }

                delegate: MediaRow {
                    id: row
                    required property var song
                    required property string title
                    required property string displayArtist
                    required property string artworkUrl
                    required property real songId
                    required property int index
                    objectName: "stationRow_" + index
                    height: 68
                    titleText: title
                    titleObjectName: "stationTitle"
                    subtitleText: displayArtist
                    subtitleObjectName: "stationSubtitle"
                    artworkObjectName: "stationArtwork"
                    artworkId: songId
                    artworkSource: row.artworkUrl
                    placeholderObjectName: "stationPlaceholder"
                    placeholderIcon: "radio"
                    onClicked: {
                        stationList.currentIndex = index
                        radio.play(index)
                    }

                    IconButton {
                        objectName: "stationInfo"
                        focusPolicy: Qt.NoFocus
                        iconName: "info"
                        iconSize: 20
                        iconColor: UiTheme.subtitle
                        label: qsTrId("station_details")
                        onActivated: root.showDetails(row.index)
                    }
                    FavoritePlayTail {
                        heartObjectName: "stationHeart"
                        song: row.song
                    }
                }
            }
        }
    }

    // One line of a station's details: its name over its value; hidden while the value is empty.
    component DetailRow: ColumnLayout {
        id: detail
        property string key
        property string value
        visible: value.length > 0
        Layout.fillWidth: true
        spacing: 0
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignLeft
            text: qsTrId(detail.key)
            color: UiTheme.subtitle
            font.pixelSize: 12
        }
        Label {
            objectName: "stationDetail_" + detail.key
            textFormat: Text.PlainText
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignLeft
            text: detail.value
            color: UiTheme.text
            font.family: UiTheme.fontForText(text)
            font.pixelSize: 14
            wrapMode: Text.WrapAnywhere
        }
    }
}
