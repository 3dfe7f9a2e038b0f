import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// The first home tab: the local library by folder and by album, with the desktop actions.
Item {
    id: root
    objectName: "libraryScreen"
    SwipePageShown { id: pageShown; page: root }

    readonly property alias libraryState: library
    // On screen: the home section and this tab are the current ones and no pushed page covers them.
    readonly property bool onScreen: pageShown.shown
    // Asked first on every back gesture: an open folder closes instead of the page leaving.
    readonly property var backHandler: function () {
        return root.onScreen && library.handleBack()
    }

    LibraryScreenState {
        id: library
    }

    Component.onCompleted: BackNavigation.addHandler(backHandler)
    Component.onDestruction: BackNavigation.removeHandler(backHandler)

    Shortcut {
        sequence: StandardKey.Find
        context: Qt.WindowShortcut
        enabled: root.onScreen && library.folderOpen && library.currentTab === 0
        onActivated: songsTab.focusSearch()
    }

    // A text button with an icon in front, in the theme's primary colour.
    component ActionButton: Pressable {
        id: action
        property string iconName
        property bool filled: false
        property bool outlined: false
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        leftPadding: 12
        rightPadding: 14
        topPadding: 8
        bottomPadding: 8
        Accessible.name: text
        FocusRing { shown: action.visualFocus; radius: 14 }

        // Narrow windows and long translations shorten the label, never the icon.
        contentItem: RowLayout {
            spacing: 8
            AppIcon {
                Layout.preferredWidth: iconSize
                Layout.preferredHeight: iconSize
                iconName: action.iconName
                iconSize: 20
                color: action.filled ? UiTheme.contentOnPrimary : UiTheme.primary
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                elide: Text.ElideRight
                text: action.text
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: action.filled ? UiTheme.contentOnPrimary : UiTheme.primary
            }
        }
        background: FilledBackground {
            control: action
            filled: action.filled
            radius: 12
            border.width: action.outlined ? 1 : 0
            border.color: UiTheme.withAlpha(UiTheme.primary, 0.7)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 4

        // Inner tabs.
        Row {
            id: innerTabs
            objectName: "libraryTabs"
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            spacing: 4

            Repeater {
                model: [{ key: "tab_songs_folders", name: "libraryTab_songsFolders" }, { key: "tab_albums", name: "libraryTab_albums" }]
                delegate: Pressable {
                    id: innerTab
                    required property var modelData
                    required property int index
                    readonly property bool selected: library.currentTab === index
                    objectName: modelData.name
                    width: (innerTabs.width - innerTabs.spacing) / 2
                    height: innerTabs.height
                    hoverEnabled: true
                    focusPolicy: Qt.TabFocus
                    Accessible.role: Accessible.PageTab
                    Accessible.name: innerTabLabel.text
                    onClicked: library.selectTab(index)
                    FocusRing { shown: innerTab.visualFocus; radius: 10; inset: 0 }

                    contentItem: Label {
                        id: innerTabLabel
                        textFormat: Text.PlainText
                        text: qsTrId(innerTab.modelData.key)
                        transform: Translate { y: UiTheme.inkShift(innerTabLabel) }
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        font.pixelSize: 15
                        font.weight: innerTab.selected ? Font.Bold : Font.Medium
                        color: innerTab.selected ? UiTheme.text : UiTheme.subtitle
                    }
                    background: Item {
                        Rectangle {
                            anchors.fill: parent
                            radius: 10
                            color: innerTab.hovered && !innerTab.selected ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
                        }
                        Rectangle {
                            anchors.bottom: parent.bottom
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: parent.width * 0.6
                            height: 3
                            radius: 1.5
                            color: UiTheme.primary
                            opacity: innerTab.selected ? 1 : 0
                            Behavior on opacity { NumberAnimation { duration: 150 } }
                        }
                    }
                }
            }
        }

        // Desktop actions, above both tabs.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            spacing: 4

            // Non-filling items in a layout never shrink below their preferred width, so the buttons
            // fill up to their natural width and give way (their labels eliding) in narrow windows.
            ActionButton {
                objectName: "libraryAddFolder"
                Layout.fillWidth: true
                Layout.maximumWidth: implicitWidth
                Layout.minimumWidth: 48
                text: qsTrId("add_music_folder")
                iconName: "create_new_folder"
                onClicked: library.addFolder()
            }
            ActionButton {
                objectName: "libraryOpenFiles"
                Layout.fillWidth: true
                Layout.maximumWidth: implicitWidth
                Layout.minimumWidth: 48
                text: qsTrId("open_audio_files")
                iconName: "audio_file"
                onClicked: library.openFiles()
            }
            Item { Layout.fillWidth: true }
            ToolButton {
                id: rescanButton
                objectName: "libraryRescan"
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                Accessible.name: qsTrId("rescan_library")
                ToolTip.visible: hovered || visualFocus
                ToolTip.delay: 500
                ToolTip.text: qsTrId("rescan_library")
                contentItem: Item {
                    implicitWidth: 22
                    implicitHeight: 22
                    AppIcon { anchors.centerIn: parent; iconName: "refresh"; iconSize: 22; color: UiTheme.icon }
                }
                onClicked: library.rescan()
                Accessible.onPressAction: library.rescan()
                FocusRing { shown: rescanButton.visualFocus; radius: width / 2; inset: 0 }
            }
        }

        // Tags of new or changed files are read in the background; the songs fill in as they arrive.
        ColumnLayout {
            objectName: "libraryTagProgress"
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            visible: library.readingTags
            spacing: 2
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: I18n.format(qsTrId("reading_tags"), { done: library.tagsDone, total: library.tagsTotal })
                color: UiTheme.subtitle
                font.pixelSize: 12
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            ProgressBar {
                Layout.fillWidth: true
                from: 0
                to: Math.max(1, library.tagsTotal)
                value: library.tagsDone
                // The names the accessibility bridge reads the range by (see ValueSlider).
                readonly property real minimumValue: from
                readonly property real maximumValue: to
                Accessible.name: qsTrId("reading_tags_short")
            }
        }

        StackLayout {
            id: tabViews
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: library.currentTab

            Item {
                id: songsTab
                objectName: "librarySongsTab"

                function focusSearch() {
                    if (folderView.visible)
                        searchField.forceActiveFocus(Qt.ShortcutFocusReason)
                }

                Loader {
                    objectName: "libraryShimmer"
                    anchors.fill: parent
                    anchors.topMargin: 8
                    active: library.loading
                    visible: active
                    sourceComponent: SongShimmerLoader {
                        cardColor: UiTheme.card
                        primaryColor: UiTheme.primary
                    }
                }

                // Nothing found at all: say where music comes from and offer both ways to add some.
                Loader {
                    objectName: "libraryEmptyHost"
                    anchors.fill: parent
                    active: !library.loading && library.allSongsCount === 0
                    visible: active
                    sourceComponent: Item {
                        objectName: "libraryEmpty"
                        ColumnLayout {
                            anchors.centerIn: parent
                            width: Math.min(460, parent.width - 32)
                            spacing: 12

                            AppIcon {
                                Layout.preferredWidth: iconSize
                                Layout.preferredHeight: iconSize
                                Layout.alignment: Qt.AlignHCenter
                                iconName: "library_music"
                                iconSize: 72
                                color: UiTheme.withAlpha(UiTheme.subtitle, 0.8)
                            }
                            Label {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: qsTrId("no_local_music")
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                lineHeight: UiTheme.lineHeight
                                font.pixelSize: 20
                                font.weight: Font.Bold
                                color: UiTheme.text
                            }
                            Label {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: qsTrId("desktop_music_hint")
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                lineHeight: UiTheme.lineHeight
                                font.pixelSize: 14
                                color: UiTheme.subtitle
                            }
                            Flow {
                                id: emptyButtons
                                Layout.alignment: Qt.AlignHCenter
                                Layout.topMargin: 8
                                Layout.maximumWidth: parent.width
                                Layout.preferredWidth: Math.min(parent.width, addEmpty.implicitWidth + openEmpty.implicitWidth + spacing)
                                spacing: 10
                                ActionButton {
                                    id: addEmpty
                                    objectName: "libraryEmptyAddFolder"
                                    filled: true
                                    text: qsTrId("add_music_folder")
                                    iconName: "create_new_folder"
                                    onClicked: library.addFolder()
                                }
                                ActionButton {
                                    id: openEmpty
                                    objectName: "libraryEmptyOpenFiles"
                                    outlined: true
                                    text: qsTrId("open_audio_files")
                                    iconName: "audio_file"
                                    onClicked: library.openFiles()
                                }
                            }
                        }
                    }
                }

                // The folder cards.
                ListView {
                    id: folderList
                    objectName: "libraryFolderList"
                    anchors.fill: parent
                    visible: !library.loading && library.allSongsCount > 0 && !library.folderOpen
                    clip: true
                    spacing: 8
                    topMargin: 6
                    model: library.folders
                    activeFocusOnTab: true
                    keyNavigationEnabled: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    footer: Item { width: 1; height: 160 }
                    // A list filled after it was made has no current card; Tab lands on the first one.
                    onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
                    // A hidden list must not keep the focus of its page: the page would hand it back here.
                    onVisibleChanged: if (!visible) focus = false

                    delegate: FocusScope {
                        id: folderRow
                        required property string name
                        required property int songCount
                        required property string key
                        // The folder it is in, where another folder has the same name.
                        required property string parentFolder
                        required property int index
                        width: ListView.view.width
                        height: card.height
                        focus: ListView.isCurrentItem

                        Pressable {
                            id: card
                            objectName: "folderCard_" + folderRow.index
                            readonly property bool keyboardCurrent: folderList.activeFocus && folderRow.ListView.isCurrentItem
                            width: parent.width
                            // Taller for tall scripts (Nastaliq), so the count stays inside the card.
                            height: Math.max(72, implicitContentHeight + 16)
                            focus: true
                            hoverEnabled: true
                            // The list is one Tab stop; the arrow keys move between its cards.
                            focusPolicy: Qt.NoFocus
                            Accessible.role: Accessible.ListItem
                            Accessible.name: folderRow.name + ", " + songsLabel.text
                            onClicked: library.openFolder(folderRow.key)
                            FocusRing { shown: card.activeFocus || card.keyboardCurrent; radius: UiTheme.cardRadius + 2 }
                            onActiveFocusChanged: if (activeFocus) folderList.currentIndex = folderRow.index

                            background: Rectangle {
                                radius: UiTheme.cardRadius
                                color: card.down ? UiTheme.withAlpha(UiTheme.card, 0.75)
                                                 : card.hovered ? UiTheme.withAlpha(UiTheme.card, 0.6) : UiTheme.withAlpha(UiTheme.card, 0.42)
                                border.width: 1
                                border.color: UiTheme.withAlpha(UiTheme.cardBorder, 0.5)
                            }
                            contentItem: RowLayout {
                                spacing: 14
                                Rectangle {
                                    Layout.leftMargin: 14
                                    Layout.preferredWidth: 44
                                    Layout.preferredHeight: 44
                                    radius: 12
                                    color: UiTheme.withAlpha(UiTheme.primary, 0.16)
                                    AppIcon {
                                        Layout.preferredWidth: iconSize
                                        Layout.preferredHeight: iconSize
                                        anchors.centerIn: parent
                                        iconName: "folder"
                                        iconSize: 24
                                        color: UiTheme.primary
                                    }
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    Label {
                                        textFormat: Text.PlainText
                                        Layout.fillWidth: true
                                        objectName: "folderName"
                                        text: folderRow.name
                                        font.family: UiTheme.fontForText(text)
                                        horizontalAlignment: Text.AlignLeft
                                        maximumLineCount: 1
                                        elide: Text.ElideRight
                                        font.pixelSize: 16
                                        font.weight: Font.Bold
                                        color: UiTheme.text
                                    }
                                    Label {
                                        id: songsLabel
                                        objectName: "folderSubtitle"
                                        Layout.fillWidth: true
                                        textFormat: Text.PlainText
                                        text: (folderRow.parentFolder.length > 0 ? folderRow.parentFolder + " · " : "")
                                              + I18n.format(qsTrId("songs_count", folderRow.songCount), { count: folderRow.songCount })
                                        horizontalAlignment: Text.AlignLeft
                                        maximumLineCount: 1
                                        elide: Text.ElideRight
                                        font.pixelSize: 13
                                        color: UiTheme.subtitle
                                    }
                                }
                                AppIcon {
                                    Layout.preferredWidth: iconSize
                                    Layout.preferredHeight: iconSize
                                    Layout.rightMargin: 14
                                    iconName: "chevron_right"
                                    iconSize: 22
                                    color: UiTheme.subtitle
                                }
                            }
                        }
                    }
                }

                // An open folder: back, search and its songs.
                ColumnLayout {
                    id: folderView
                    objectName: "libraryFolderView"
                    anchors.fill: parent
                    visible: !library.loading && library.allSongsCount > 0 && library.folderOpen
                    spacing: 6

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        ActionButton {
                            objectName: "libraryBackToFolders"
                            text: qsTrId("back_to_folders")
                            iconName: "arrow_back"
                            onClicked: library.closeFolder()
                        }
                        Label {
                            textFormat: Text.PlainText
                            objectName: "libraryOpenFolderName"
                            Layout.fillWidth: true
                            text: library.openFolderName
                            font.family: UiTheme.fontForText(text)
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignRight
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            color: UiTheme.subtitle
                        }
                    }

                    TextField {
                        id: searchField
                        objectName: "librarySearchField"
                        Layout.fillWidth: true
                        Layout.leftMargin: 4
                        Layout.rightMargin: 4
                        text: library.searchText
                        onTextEdited: library.searchText = text
                        placeholderText: qsTrId("search_songs_hint")
                        placeholderTextColor: UiTheme.subtitle
                        color: UiTheme.text
                        selectByMouse: true
                        Accessible.name: placeholderText
                        // The search icon sits at the start and the clear button at the end, on the
                        // right and the left in a right-to-left language: the text keeps clear of both.
                        readonly property real startPadding: 44
                        readonly property real endPadding: clearButton.visible ? 44 : 14
                        leftPadding: UiTheme.mirrored ? endPadding : startPadding
                        rightPadding: UiTheme.mirrored ? startPadding : endPadding
                        font.pixelSize: 15
                        Keys.onDownPressed: {
                            if (songList.count > 0) {
                                songList.currentIndex = Math.max(0, songList.currentIndex)
                                songList.forceActiveFocus(Qt.TabFocusReason)
                            }
                        }
                        background: Rectangle {
                            implicitHeight: 48
                            radius: 14
                            color: UiTheme.withAlpha(UiTheme.card, 0.5)
                            border.width: 1
                            border.color: UiTheme.withAlpha(UiTheme.cardBorder, 0.5)
                        }
                        FocusRing { shown: searchField.activeFocus; radius: 15; inset: 0 }
                        AppIcon {
                            objectName: "librarySearchIcon"
                            Layout.preferredWidth: iconSize
                            Layout.preferredHeight: iconSize
                            anchors.left: parent.left
                            anchors.leftMargin: 14
                            anchors.verticalCenter: parent.verticalCenter
                            iconName: "search"
                            iconSize: 20
                            color: UiTheme.subtitle
                        }
                        ToolButton {
                            id: clearButton
                            objectName: "librarySearchClear"
                            anchors.right: parent.right
                            anchors.rightMargin: 4
                            anchors.verticalCenter: parent.verticalCenter
                            visible: searchField.text.length > 0
                            focusPolicy: Qt.NoFocus
                            hoverEnabled: true
                            Accessible.name: qsTrId("tooltip_clear_search")
                            ToolTip.visible: hovered
                            ToolTip.delay: 600
                            ToolTip.text: qsTrId("tooltip_clear_search")
                            contentItem: Item {
                                implicitWidth: 18
                                implicitHeight: 18
                                AppIcon { anchors.centerIn: parent; iconName: "clear"; iconSize: 18; color: UiTheme.subtitle }
                            }
                            Accessible.onPressAction: clicked()
                            onClicked: {
                                HapticFeedback.selectionClick()
                                library.searchText = ""
                                searchField.focus = false
                            }
                        }
                    }

                    Item {
                        Layout.fillWidth: true
                        Layout.fillHeight: true

                        Label {
                            textFormat: Text.PlainText
                            objectName: "libraryNoSongsFound"
                            anchors.centerIn: parent
                            width: parent.width - 32
                            visible: songList.count === 0
                            text: qsTrId("no_songs_found")
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            lineHeight: UiTheme.lineHeight
                            font.pixelSize: 15
                            color: UiTheme.subtitle
                        }

                        ListView {
                            id: songList
                            objectName: "librarySongList"
                            anchors.fill: parent
                            visible: count > 0
                            clip: true
                            model: library.shownSongs
                            reuseItems: true
                            activeFocusOnTab: true
                            keyNavigationEnabled: true
                            boundsBehavior: Flickable.StopAtBounds
                            highlightMoveDuration: 0
                            onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
                            onVisibleChanged: if (!visible) focus = false
                            ScrollBar.vertical: ScrollBar {}
                            footer: Item { width: 1; height: 160 }

                            delegate: FocusScope {
                                id: songRow
                                required property var song
                                required property int index
                                width: ListView.view.width
                                height: tile.implicitHeight + 1
                                focus: ListView.isCurrentItem

                                SongTile {
                                    id: tile
                                    objectName: "songRow_" + songRow.index
                                    width: parent.width
                                    focus: true
                                    // Clicks play without moving the keyboard ring; the list is one Tab
                                    // stop and the arrow keys move between its rows.
                                    focusPolicy: Qt.NoFocus
                                    keyboardCurrent: songList.activeFocus && songRow.ListView.isCurrentItem
                                    song: songRow.song
                                    primaryColor: UiTheme.primary
                                    textColor: UiTheme.text
                                    subtitleColor: UiTheme.subtitle
                                    hoverColor: UiTheme.withAlpha(UiTheme.text, 0.06)
                                    tapAction: () => library.playShownAt(songRow.index)
                                    addToPlaylistAction: () => {
                                        HapticFeedback.lightImpact()
                                        SheetLauncher.showAddToPlaylistSheet(songRow.song)
                                    }
                                    onActiveFocusChanged: if (activeFocus) songList.currentIndex = songRow.index
                                }
                                Rectangle {
                                    anchors.bottom: parent.bottom
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    anchors.leftMargin: 74
                                    height: 1
                                    visible: songRow.index < songList.count - 1
                                    color: UiTheme.withAlpha(UiTheme.subtitle, 0.14)
                                }
                            }
                        }
                    }
                }
            }

            // Albums: made when first shown and made anew, with a fresh scan, whenever the number of
            // songs changes.
            Loader {
                id: albumsHost
                objectName: "libraryAlbumsHost"
                property int songsKey: library.allSongsCount
                property bool visited: false
                active: visited
                sourceComponent: albumsComponent
                onSongsKeyChanged: {
                    if (visited) {
                        sourceComponent = null
                        sourceComponent = albumsComponent
                    }
                }
                Connections {
                    target: library
                    function onCurrentTabChanged() {
                        if (library.currentTab === 1)
                            albumsHost.visited = true
                    }
                }
            }
        }
    }

    Component {
        id: albumsComponent
        AlbumsScreen {}
    }
}
