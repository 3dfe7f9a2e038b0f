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

    // Ctrl+F (the navigation's shortcut): an open folder's own search, else the library search.
    function focusSearch() {
        if (library.folderOpen && library.currentTab === 0 && !library.searchingLibrary && songsTab.focusSearch())
            return
        librarySearch.forceActiveFocus(Qt.ShortcutFocusReason)
        librarySearch.selectAll()
    }

    function openAlbumAt(index) {
        const album = library.albumAt(index)
        if (album !== undefined)
            AppRoutes.push("qrc:/Tembro/AlbumDetailScreen.qml", { album: album })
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

        // The search over the whole library: while it holds a word, its results replace the tabs.
        TextField {
            id: librarySearch
            objectName: "librarySearchAll"
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            // An open folder has its own search in its place.
            visible: !(library.folderOpen && library.currentTab === 0 && !library.searchingLibrary)
            text: library.libraryQuery
            onTextEdited: library.libraryQuery = text
            placeholderText: qsTrId("search_library_hint")
            placeholderTextColor: UiTheme.subtitle
            color: UiTheme.text
            selectByMouse: true
            inputMethodHints: Qt.ImhNoPredictiveText
            Accessible.name: placeholderText
            // The icon at the reading edge, the clear button at the other; the text keeps clear of both.
            readonly property real startPadding: 44
            readonly property real endPadding: allClear.visible ? 44 : 14
            leftPadding: UiTheme.mirrored ? endPadding : startPadding
            rightPadding: UiTheme.mirrored ? startPadding : endPadding
            font.pixelSize: 15
            Keys.onDownPressed: if (library.searchingLibrary) results.enter()
            Keys.onEscapePressed: event => {
                if (text.length > 0) {
                    library.libraryQuery = ""
                    event.accepted = true
                } else {
                    event.accepted = false
                }
            }
            background: Rectangle {
                implicitHeight: 46
                radius: 14
                color: UiTheme.withAlpha(UiTheme.card, 0.5)
                border.width: 1
                border.color: UiTheme.withAlpha(UiTheme.cardBorder, 0.5)
            }
            FocusRing { shown: librarySearch.activeFocus; radius: 15; inset: 0 }
            AppIcon {
                objectName: "librarySearchAllIcon"
                x: UiTheme.mirrored ? parent.width - width - 14 : 14
                anchors.verticalCenter: parent.verticalCenter
                iconName: "search"
                iconSize: 20
                color: UiTheme.subtitle
            }
            ToolButton {
                id: allClear
                objectName: "librarySearchAllClear"
                x: UiTheme.mirrored ? 4 : parent.width - width - 4
                anchors.verticalCenter: parent.verticalCenter
                visible: librarySearch.text.length > 0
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
                    library.libraryQuery = ""
                }
            }
        }

        // Inner tabs.
        Row {
            id: innerTabs
            objectName: "libraryTabs"
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            spacing: 4

            Repeater {
                model: [{ key: "tab_songs_folders", name: "libraryTab_songsFolders" }, { key: "tab_albums", name: "libraryTab_albums" },
                        { key: "tab_artists", name: "libraryTab_artists" }]
                delegate: Pressable {
                    id: innerTab
                    required property var modelData
                    required property int index
                    readonly property bool selected: library.currentTab === index
                    objectName: modelData.name
                    width: (innerTabs.width - 2 * innerTabs.spacing) / 3
                    height: innerTabs.height
                    hoverEnabled: true
                    focusPolicy: Qt.TabFocus
                    Accessible.role: Accessible.PageTab
                    Accessible.name: innerTabLabel.text
                    onClicked: {
                        library.libraryQuery = ""
                        library.selectTab(index)
                    }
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
            ThemedComboBox {
                id: sortBox
                objectName: "librarySort"
                // Narrow windows shorten the box before the row overflows.
                Layout.fillWidth: true
                Layout.maximumWidth: Math.min(implicitWidth, 180)
                // Its chosen sort stays readable: the buttons before it give way to their icons first.
                Layout.minimumWidth: Math.min(implicitWidth, 96)
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                model: [qsTrId("sort_title"), qsTrId("sort_artist"), qsTrId("sort_album"), qsTrId("sort_date_added"), qsTrId("sort_duration")]
                currentIndex: library.songSort
                onActivated: index => library.songSort = index
                Accessible.name: qsTrId("sort_songs") + ": " + displayText
                ToolTip.visible: hovered
                ToolTip.delay: 500
                ToolTip.text: qsTrId("sort_songs")
                FocusRing { shown: sortBox.visualFocus; radius: 8; inset: 0 }
            }
            ToolButton {
                id: foldersButton
                objectName: "libraryManageFolders"
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                Accessible.name: qsTrId("library_folders")
                ToolTip.visible: hovered || visualFocus
                ToolTip.delay: 500
                ToolTip.text: qsTrId("library_folders")
                contentItem: Item {
                    implicitWidth: 22
                    implicitHeight: 22
                    AppIcon { anchors.centerIn: parent; iconName: "folder"; iconSize: 22; color: UiTheme.icon }
                }
                onClicked: foldersSheet.createObject(AppRoutes.stack, { library: library, destroyOnClose: true }).open()
                Accessible.onPressAction: clicked()
                FocusRing { shown: foldersButton.visualFocus; radius: width / 2; inset: 0 }
            }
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
            currentIndex: library.searchingLibrary ? 3 : library.currentTab

            Item {
                id: songsTab
                objectName: "librarySongsTab"

                function focusSearch() {
                    if (!folderView.visible)
                        return false
                    searchField.forceActiveFocus(Qt.ShortcutFocusReason)
                    return true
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

            // Artists: an artist's albums, an album's songs on its page.
            Item {
                id: artistsTab
                objectName: "libraryArtistsTab"

                ListView {
                    id: artistList
                    objectName: "libraryArtistList"
                    anchors.fill: parent
                    visible: !library.loading && library.openArtistKey.length === 0
                    clip: true
                    spacing: 8
                    topMargin: 6
                    model: library.artists
                    activeFocusOnTab: true
                    keyNavigationEnabled: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    footer: Item { width: 1; height: 160 }
                    onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
                    onVisibleChanged: if (!visible) focus = false
                    Keys.onReturnPressed: if (currentItem) currentItem.clicked()
                    Keys.onEnterPressed: if (currentItem) currentItem.clicked()
                    delegate: GroupRow {
                        required property var modelData
                        required property int index
                        objectName: "artistRow_" + index
                        width: ListView.view.width
                        focusPolicy: Qt.NoFocus
                        keyboardCurrent: artistList.activeFocus && ListView.isCurrentItem
                        name: I18n.artistOr(modelData.name, qsTrId("unknown_artist"))
                        iconName: "person"
                        subtitle: I18n.format(qsTrId("albums_count", modelData.albumCount), { count: modelData.albumCount })
                                  + " · " + I18n.format(qsTrId("songs_count", modelData.songCount), { count: modelData.songCount })
                        onClicked: library.openArtist(modelData.key)
                    }
                }

                ColumnLayout {
                    objectName: "libraryArtistView"
                    anchors.fill: parent
                    visible: !library.loading && library.openArtistKey.length > 0
                    spacing: 6
                    onVisibleChanged: if (visible) Qt.callLater(() => artistAlbums.forceActiveFocus(Qt.OtherFocusReason))

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        ActionButton {
                            objectName: "libraryBackToArtists"
                            text: qsTrId("back_to_artists")
                            iconName: "arrow_back"
                            onClicked: library.closeArtist()
                        }
                        Label {
                            textFormat: Text.PlainText
                            objectName: "libraryOpenArtistName"
                            Layout.fillWidth: true
                            text: I18n.artistOr(library.openArtistName, qsTrId("unknown_artist"))
                            font.family: UiTheme.fontForText(text)
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignRight
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            color: UiTheme.subtitle
                        }
                    }
                    ListView {
                        id: artistAlbums
                        objectName: "libraryArtistAlbums"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        spacing: 8
                        model: library.openArtistAlbums
                        activeFocusOnTab: true
                        keyNavigationEnabled: true
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar {}
                        footer: Item { width: 1; height: 160 }
                        onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
                        Keys.onReturnPressed: if (currentItem) currentItem.clicked()
                        Keys.onEnterPressed: if (currentItem) currentItem.clicked()
                        delegate: GroupRow {
                            required property var modelData
                            required property int index
                            objectName: "artistAlbumRow_" + index
                            width: ListView.view.width
                            focusPolicy: Qt.NoFocus
                            keyboardCurrent: artistAlbums.activeFocus && ListView.isCurrentItem
                            name: modelData.name
                            coverSongId: modelData.firstSongId
                            subtitle: I18n.format(qsTrId("songs_count", modelData.songCount), { count: modelData.songCount })
                            onClicked: root.openAlbumAt(modelData.index)
                        }
                    }
                }
            }

            // What the library search found: artists, albums and folders above the songs.
            Item {
                id: results
                objectName: "librarySearchResults"

                function enter() {
                    if (foundList.count > 0) {
                        foundList.currentIndex = Math.max(0, foundList.currentIndex)
                        foundList.forceActiveFocus(Qt.TabFocusReason)
                    }
                }

                Label {
                    textFormat: Text.PlainText
                    objectName: "librarySearchEmpty"
                    anchors.centerIn: parent
                    width: parent.width - 32
                    visible: foundList.count === 0 && library.foundArtists.length === 0
                             && library.foundAlbums.length === 0 && library.foundFolders.length === 0
                    text: qsTrId("library_search_empty")
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    lineHeight: UiTheme.lineHeight
                    font.pixelSize: 15
                    color: UiTheme.subtitle
                }

                // A new search starts at the top of its results.
                Connections {
                    target: library
                    function onLibraryQueryChanged() {
                        foundList.currentIndex = -1
                    }
                    // Once the lists are filled: the header's height is the new one then.
                    function onFoundChanged() {
                        Qt.callLater(foundList.positionViewAtBeginning)
                    }
                }

                ListView {
                    id: foundList
                    objectName: "librarySearchSongs"
                    anchors.fill: parent
                    clip: true
                    model: library.foundSongs
                    reuseItems: true
                    activeFocusOnTab: true
                    keyNavigationEnabled: true
                    boundsBehavior: Flickable.StopAtBounds
                    highlightMoveDuration: 0
                    onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
                    ScrollBar.vertical: ScrollBar {}
                    footer: Item { width: 1; height: 160 }
                    Keys.onUpPressed: event => {
                        if (currentIndex <= 0)
                            librarySearch.forceActiveFocus(Qt.BacktabFocusReason)
                        else
                            decrementCurrentIndex()
                    }

                    header: Column {
                        id: groupsColumn
                        objectName: "librarySearchGroups"
                        width: ListView.view.width
                        spacing: 6
                        // The groups fill in after the songs: a fresh search keeps its top in view.
                        onHeightChanged: if (foundList.currentIndex < 0 && !foundList.moving) foundList.positionViewAtBeginning()
                        Repeater {
                            model: [{ title: "tab_artists", list: library.foundArtists, kind: "artist", icon: "person" },
                                    { title: "tab_albums", list: library.foundAlbums, kind: "album", icon: "album" },
                                    { title: "search_section_folders", list: library.foundFolders, kind: "folder", icon: "folder" }]
                            delegate: Column {
                                required property var modelData
                                width: groupsColumn.width
                                spacing: 6
                                visible: modelData.list.length > 0
                                Label {
                                    textFormat: Text.PlainText
                                    width: parent.width
                                    leftPadding: 8
                                    rightPadding: 8
                                    topPadding: 6
                                    text: qsTrId(modelData.title)
                                    horizontalAlignment: Text.AlignLeft
                                    font.pixelSize: 14
                                    font.weight: Font.Bold
                                    color: UiTheme.subtitle
                                    Accessible.role: Accessible.Heading
                                    Accessible.name: text
                                }
                                Repeater {
                                    model: parent.modelData.list
                                    delegate: GroupRow {
                                        required property var modelData
                                        required property int index
                                        readonly property string kind: parent.modelData.kind
                                        objectName: "found_" + kind + "_" + index
                                        width: groupsColumn.width
                                        focusPolicy: Qt.StrongFocus
                                        name: kind === "artist" ? I18n.artistOr(modelData.name, qsTrId("unknown_artist")) : modelData.name
                                        iconName: parent.modelData.icon
                                        coverSongId: kind === "album" ? modelData.firstSongId : 0
                                        subtitle: (kind === "album" ? I18n.artistOr(modelData.artist, qsTrId("unknown_artist")) + " · " : "")
                                                  + I18n.format(qsTrId("songs_count", modelData.songCount), { count: modelData.songCount })
                                        onClicked: {
                                            if (kind === "artist")
                                                library.openFoundArtist(modelData.key)
                                            else if (kind === "folder")
                                                library.openFoundFolder(modelData.key)
                                            else
                                                root.openAlbumAt(modelData.index)
                                        }
                                    }
                                }
                            }
                        }
                        Label {
                            textFormat: Text.PlainText
                            width: parent.width
                            visible: foundList.count > 0
                            leftPadding: 8
                            rightPadding: 8
                            topPadding: 6
                            text: qsTrId("search_section_songs")
                            horizontalAlignment: Text.AlignLeft
                            font.pixelSize: 14
                            font.weight: Font.Bold
                            color: UiTheme.subtitle
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                    }

                    delegate: FocusScope {
                        id: foundRow
                        required property var song
                        required property int index
                        width: ListView.view.width
                        height: foundTile.implicitHeight + 1
                        focus: ListView.isCurrentItem

                        SongTile {
                            id: foundTile
                            objectName: "foundSong_" + foundRow.index
                            width: parent.width
                            focus: true
                            focusPolicy: Qt.NoFocus
                            keyboardCurrent: foundList.activeFocus && foundRow.ListView.isCurrentItem
                            song: foundRow.song
                            primaryColor: UiTheme.primary
                            textColor: UiTheme.text
                            subtitleColor: UiTheme.subtitle
                            hoverColor: UiTheme.withAlpha(UiTheme.text, 0.06)
                            tapAction: () => library.playFoundAt(foundRow.index)
                            addToPlaylistAction: () => {
                                HapticFeedback.lightImpact()
                                SheetLauncher.showAddToPlaylistSheet(foundRow.song)
                            }
                            onActiveFocusChanged: if (activeFocus) foundList.currentIndex = foundRow.index
                        }
                    }
                }
            }
        }
    }

    Component {
        id: foldersSheet
        LibraryFoldersSheet {}
    }

    Component {
        id: albumsComponent
        AlbumsScreen {}
    }

    // One album, artist or folder row of the artists tab and of the search results.
    component GroupRow: Pressable {
        id: groupRow
        property string name
        property string subtitle
        property string iconName: "album"
        // A song of the album, whose cover the row shows; 0 for the icon.
        property real coverSongId: 0
        property bool keyboardCurrent: false
        height: Math.max(64, implicitContentHeight + 12)
        hoverEnabled: true
        Accessible.role: Accessible.ListItem
        Accessible.name: name + ", " + subtitle
        FocusRing { shown: groupRow.visualFocus || groupRow.keyboardCurrent; radius: UiTheme.cardRadius + 2 }
        background: Rectangle {
            radius: UiTheme.cardRadius
            color: groupRow.down ? UiTheme.withAlpha(UiTheme.card, 0.75)
                                 : groupRow.hovered ? UiTheme.withAlpha(UiTheme.card, 0.6) : UiTheme.withAlpha(UiTheme.card, 0.42)
        }
        contentItem: RowLayout {
            spacing: 12
            ArtworkWidget {
                Layout.leftMargin: 10
                Layout.preferredWidth: 44
                Layout.preferredHeight: 44
                songId: groupRow.coverSongId
                radius: 10
                placeholderColor: UiTheme.primary
                placeholder: Rectangle {
                    radius: 10
                    color: UiTheme.withAlpha(UiTheme.primary, 0.16)
                    AppIcon { anchors.centerIn: parent; iconName: groupRow.iconName; iconSize: 24; color: UiTheme.primary }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    textFormat: Text.PlainText
                    objectName: "groupRowName"
                    Layout.fillWidth: true
                    text: groupRow.name
                    font.family: UiTheme.fontForText(text)
                    horizontalAlignment: Text.AlignLeft
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    color: UiTheme.text
                }
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: groupRow.subtitle
                    font.family: UiTheme.fontForText(text)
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
                Layout.rightMargin: 12
                iconName: "chevron_right"
                iconSize: 22
                color: UiTheme.subtitle
            }
        }
    }

}
