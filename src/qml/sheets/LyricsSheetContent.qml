import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// What the lyrics sheet holds: the header with the language button, the song, and the lines of the
// selected language with the one being sung highlighted and kept in the middle. A line is a button:
// a click, a tap, or Enter on the focused line seeks the song to it.
Item {
    id: content
    objectName: "lyricsSheetContent"

    // The song the sheet was opened with (a Song or its JSON map).
    property var song
    readonly property alias sheetState: lyrics
    readonly property alias languageSelector: selector
    signal closeRequested()

    LayoutMirroring.enabled: UiTheme.mirrored
    LayoutMirroring.childrenInherit: true

    LyricsSheetState { id: lyrics }
    Component.onCompleted: lyrics.start(content.song)

    Binding {
        target: lyrics
        property: "listAttached"
        value: list.visible && list.count > 0 && list.height > 0
    }

    Connections {
        target: lyrics
        // Waits for the list to lay out the new lines (a language switch rebuilds them).
        function onCentreRequested(index) { Qt.callLater(list.centre, index) }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 12
        anchors.topMargin: 14
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            AppIcon {
                iconName: "music_note"
                iconSize: 22
                color: UiTheme.primary
            }
            Label {
                textFormat: Text.PlainText
                objectName: "lyricsSheetTitle"
                Layout.fillWidth: true
                text: qsTrId("live_synced_lyrics")
                color: UiTheme.text
                font.pixelSize: 18
                font.bold: true
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
            }
            Button {
                id: languageButton
                objectName: "lyricsLanguageButton"
                enabled: lyrics.languageButtonEnabled
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                leftPadding: 10
                rightPadding: 12
                topPadding: 6
                bottomPadding: 6
                opacity: enabled ? 1 : 0.4
                Accessible.name: qsTrId("lyrics_language") + ": " + qsTrId(lyrics.selectedLanguageKey)
                Accessible.onPressAction: clicked()
                background: Rectangle {
                    radius: 16
                    color: UiTheme.withAlpha(UiTheme.primary, languageButton.hovered ? 0.25 : 0.12)
                    border.width: 1
                    border.color: UiTheme.withAlpha(UiTheme.primary, languageButton.visualFocus ? 0.9 : 0.3)
                }
                contentItem: Row {
                    spacing: 6
                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        iconName: "language"
                        iconSize: 16
                        color: UiTheme.primary
                    }
                    Label {
                        textFormat: Text.PlainText
                        objectName: "lyricsLanguageLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTrId(lyrics.selectedLanguageKey)
                        color: UiTheme.text
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                }
                onClicked: {
                    lyrics.languageSelectorOpened()
                    selector.open()
                }
            }
            ToolButton {
                id: closeButton
                objectName: "lyricsCloseButton"
                implicitWidth: 40
                implicitHeight: 40
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                Accessible.name: qsTrId("action_close")
                Accessible.onPressAction: clicked()
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: qsTrId("action_close")
                background: Rectangle {
                    radius: width / 2
                    color: closeButton.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
                    border.width: closeButton.visualFocus ? 1 : 0
                    border.color: UiTheme.primary
                }
                contentItem: Item {
                    AppIcon {
                        anchors.centerIn: parent
                        iconName: "clear"
                        iconSize: 22
                        color: UiTheme.text
                    }
                }
                onClicked: content.closeRequested()
            }
        }

        Label {
            textFormat: Text.PlainText
            objectName: "lyricsSongLine"
            Layout.fillWidth: true
            Layout.topMargin: 2
            Layout.rightMargin: 8
            text: lyrics.songLine
            color: UiTheme.subtitle
            font.pixelSize: 13
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.rightMargin: 8
            implicitHeight: 1
            color: UiTheme.withAlpha(UiTheme.text, 0.12)
        }

        Item {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.rightMargin: 8
            clip: true

            BusyIndicator {
                objectName: "lyricsLoading"
                anchors.centerIn: parent
                running: lyrics.loading
                visible: lyrics.loading
                Accessible.name: qsTrId("lyrics_loading")
            }

            Column {
                objectName: "lyricsError"
                anchors.centerIn: parent
                width: parent.width - 32
                spacing: 14
                visible: !lyrics.loading && lyrics.failed
                Label {
                    textFormat: Text.PlainText
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    lineHeight: UiTheme.lineHeight
                    text: qsTrId("lyrics_load_failed")
                    color: UiTheme.subtitle
                    font.pixelSize: 15
                }
                Button {
                    id: retryButton
                    objectName: "lyricsRetryButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTrId("action_retry")
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: text
                    Accessible.onPressAction: clicked()
                    onClicked: lyrics.retry()
                }
            }

            // Nothing synced: the message, and the words without timing where there are some.
            Flickable {
                id: noneView
                objectName: "lyricsNoneView"
                anchors.fill: parent
                visible: !lyrics.loading && !lyrics.failed && !lyrics.hasLines
                contentHeight: noneColumn.height
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                Column {
                    id: noneColumn
                    width: noneView.width
                    spacing: 10
                    topPadding: lyrics.plainText.length > 0 ? 24 : Math.max(24, noneView.height / 2 - 30)
                    bottomPadding: 24
                    Label {
                        textFormat: Text.PlainText
                        objectName: "noSyncedLyricsLabel"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        lineHeight: UiTheme.lineHeight
                        text: qsTrId("no_synced_lyrics")
                        color: UiTheme.subtitle
                        font.pixelSize: 15
                    }
                    Label {
                        textFormat: Text.PlainText
                        objectName: "lyricsInstrumentalLabel"
                        width: parent.width
                        visible: lyrics.instrumental && lyrics.plainText.length === 0
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        lineHeight: UiTheme.lineHeight
                        text: qsTrId("lyrics_instrumental")
                        color: UiTheme.primary
                        font.pixelSize: 13
                        font.bold: true
                    }
                    Label {
                        textFormat: Text.PlainText
                        width: parent.width
                        visible: lyrics.plainText.length > 0
                        horizontalAlignment: Text.AlignHCenter
                        text: qsTrId("lyrics_plain_only")
                        color: UiTheme.primary
                        font.pixelSize: 12
                        font.bold: true
                        font.letterSpacing: 1
                    }
                    Label {
                        objectName: "lyricsPlainText"
                        width: parent.width
                        visible: lyrics.plainText.length > 0
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        textFormat: Text.PlainText
                        text: lyrics.plainText
                        color: Qt.rgba(1, 1, 1, 0.8)
                        font.pixelSize: 16
                        lineHeight: 1.4
                    }
                }
            }

            ListView {
                id: list
                objectName: "lyricsList"
                anchors.fill: parent
                visible: !lyrics.loading && !lyrics.failed && lyrics.hasLines
                model: lyrics.lineTexts
                activeFocusOnTab: true
                keyNavigationEnabled: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                header: Item { width: list.width; height: 200 }
                footer: Item { width: list.width; height: 200 }

                // The line's top edge comes to the middle of the view.
                function centre(index) {
                    if (index < 0 || index >= count)
                        return
                    const from = contentY
                    positionViewAtIndex(index, ListView.Beginning)
                    const top = contentY
                    const to = Math.max(originY, Math.min(top - height / 2, originY + contentHeight - height))
                    contentY = from
                    scroll.stop()
                    scroll.from = from
                    scroll.to = to
                    scroll.start()
                }
                NumberAnimation {
                    id: scroll
                    target: list
                    property: "contentY"
                    duration: 400
                    easing.type: Easing.OutCubic
                }

                readonly property bool takesSpace: true
                Keys.onReturnPressed: lyrics.seekToLine(currentIndex)
                Keys.onEnterPressed: lyrics.seekToLine(currentIndex)
                Keys.onSpacePressed: lyrics.seekToLine(currentIndex)
                onActiveFocusChanged: if (activeFocus && currentIndex < 0) currentIndex = Math.max(0, lyrics.activeIndex)

                delegate: ItemDelegate {
                    id: line
                    required property int index
                    required property string modelData
                    readonly property bool active: index === lyrics.activeIndex
                    objectName: "lyricLine" + index
                    width: list.width
                    focusPolicy: Qt.NoFocus
                    hoverEnabled: true
                    topPadding: 7
                    bottomPadding: 7
                    leftPadding: 12
                    rightPadding: 12
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData
                    Accessible.description: qsTrId("lyrics_line_hint")
                    Accessible.onPressAction: lyrics.seekToLine(index)
                    background: Rectangle {
                        radius: 12
                        color: line.hovered ? Qt.rgba(1, 1, 1, 0.05) : "transparent"
                        border.width: list.activeFocus && line.ListView.isCurrentItem ? 1 : 0
                        border.color: UiTheme.primary
                    }
                    contentItem: Label {
                        text: line.modelData
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        lineHeight: 1.4
                        color: line.active ? UiTheme.primary : Qt.rgba(1, 1, 1, 0.48)
                        font.pixelSize: line.active ? 20 : 16
                        font.bold: line.active
                        Behavior on color { ColorAnimation { duration: 250; easing.type: Easing.OutQuad } }
                        Behavior on font.pixelSize { NumberAnimation { duration: 250; easing.type: Easing.OutQuad } }
                    }
                    onClicked: {
                        list.currentIndex = index
                        lyrics.seekToLine(index)
                    }
                }
            }
        }
    }

    // The language selector: one row per language that has lines.
    BottomSheet {
        id: selector
        objectName: "lyricsLanguageSelector"
        cornerRadius: 24
        maxWidth: 560

        Item {
            width: parent ? parent.width : 0
            implicitHeight: selectorTitle.implicitHeight
            LayoutMirroring.enabled: UiTheme.mirrored
            LayoutMirroring.childrenInherit: true
            Label {
                id: selectorTitle
                textFormat: Text.PlainText
                objectName: "lyricsLanguageSelectorTitle"
                anchors.left: parent.left
                anchors.right: selectorClose.left
                anchors.verticalCenter: parent.verticalCenter
                text: qsTrId("lyrics_language")
                color: UiTheme.text
                font.pixelSize: 17
                font.bold: true
                horizontalAlignment: Text.AlignLeft
            }
            ToolButton {
                id: selectorClose
                objectName: "lyricsLanguageSelectorClose"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 40
                implicitHeight: 40
                focusPolicy: Qt.StrongFocus
                Accessible.name: qsTrId("action_close")
                Accessible.onPressAction: clicked()
                background: Rectangle {
                    radius: width / 2
                    color: "transparent"
                    border.width: selectorClose.visualFocus ? 1 : 0
                    border.color: UiTheme.primary
                }
                contentItem: Item {
                    AppIcon {
                        anchors.centerIn: parent
                        iconName: "clear"
                        iconSize: 20
                        color: UiTheme.text
                    }
                }
                onClicked: selector.close()
            }
        }
        Repeater {
            model: lyrics.languages
            delegate: ItemDelegate {
                id: row
                required property var modelData
                objectName: "lyricsLanguageRow" + modelData.language
                width: parent ? parent.width : 0
                leftPadding: 12
                rightPadding: 12
                focusPolicy: Qt.StrongFocus
                LayoutMirroring.enabled: UiTheme.mirrored
                LayoutMirroring.childrenInherit: true
                Accessible.role: Accessible.RadioButton
                Accessible.name: qsTrId(modelData.labelKey)
                Accessible.checked: modelData.selected
                Accessible.onPressAction: clicked()
                background: Rectangle {
                    radius: 12
                    color: row.hovered || row.visualFocus ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
                }
                contentItem: Item {
                    implicitHeight: Math.max(rowLabel.implicitHeight, 24)
                    Label {
                        id: rowLabel
                        textFormat: Text.PlainText
                        anchors.left: parent.left
                        anchors.right: check.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTrId(row.modelData.labelKey)
                        color: row.modelData.selected ? UiTheme.primary : "white"
                        font.pixelSize: 15
                        font.weight: row.modelData.selected ? Font.Bold : Font.Medium
                        horizontalAlignment: Text.AlignLeft
                    }
                    AppIcon {
                        id: check
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: row.modelData.selected
                        iconName: "check"
                        iconSize: 20
                        color: UiTheme.primary
                    }
                }
                // Closes first: choosing rebuilds the rows, this one included.
                onClicked: {
                    const language = modelData.language
                    selector.close()
                    lyrics.selectLanguage(language)
                }
            }
        }
    }
}
