import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// The playlists tab: one row per playlist (open, export, delete), a round button that creates one, and
// an import of playlist files. The list is the playlist store's; start-up loads it.
Item {
    id: root
    objectName: "playlistsScreen"

    readonly property alias screenState: screen

    PlaylistsScreenState {
        id: screen
    }

    TextPromptDialog {
        id: namePrompt
        objectName: "playlistNamePrompt"
        title: qsTrId("new_playlist")
        placeholderText: qsTrId("playlist_name_hint")
        confirmText: qsTrId("action_create")
        onAnswered: text => { if (text !== null) screen.createPlaylist(text) }
    }

    ConfirmDialog {
        id: deleteConfirm
        objectName: "deletePlaylistConfirm"
        property string playlistId
        property string playlistName
        title: qsTrId("delete_playlist_title")
        text: I18n.format(qsTrId("delete_playlist_body"), { name: playlistName })
        confirmText: qsTrId("action_delete")
        destructive: true
        onAnswered: confirmed => { if (confirmed === true) screen.deletePlaylist(playlistId) }
    }

    // Export to a file that exists: replaced only when the user says so.
    ConfirmDialog {
        id: replaceConfirm
        objectName: "replacePlaylistFileConfirm"
        property string fileName
        title: qsTrId("replace_file_title")
        text: I18n.format(qsTrId("replace_file_body"), { name: fileName })
        confirmText: qsTrId("action_replace")
        destructive: true
        onAnswered: confirmed => screen.answerReplace(confirmed === true)
    }

    Connections {
        target: screen
        function onReplaceRequested(fileName) {
            replaceConfirm.fileName = fileName
            replaceConfirm.open()
        }
    }

    function _confirmDelete(id, name) {
        deleteConfirm.playlistId = id
        deleteConfirm.playlistName = name
        deleteConfirm.open()
    }

    // A small round icon button with a tooltip that is also its accessible name.
    component RowAction: ToolButton {
        id: action
        property string iconName
        property string tip
        property color iconColor: UiTheme.subtitle
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.name: tip
        Accessible.onPressAction: clicked()
        ToolTip.visible: hovered || visualFocus
        ToolTip.delay: 500
        ToolTip.text: tip
        contentItem: Item {
            implicitWidth: 22
            implicitHeight: 22
            AppIcon { anchors.centerIn: parent; iconName: action.iconName; iconSize: 22; color: action.iconColor }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 4

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            Item { Layout.fillWidth: true }
            BusyIndicator {
                objectName: "playlistsBusy"
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                running: screen.busy
                visible: running
            }
            RowAction {
                objectName: "playlistsImport"
                iconName: "file_download"
                tip: qsTrId("import_playlist")
                iconColor: UiTheme.icon
                enabled: !screen.busy
                onClicked: screen.importPlaylists()
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Label {
                textFormat: Text.PlainText
                objectName: "noPlaylists"
                anchors.centerIn: parent
                width: parent.width - 48
                visible: list.count === 0
                text: qsTrId("no_playlists_yet")
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                lineHeight: UiTheme.lineHeight
                font.pixelSize: 16
                color: UiTheme.subtitle
            }

            ListView {
                id: list
                objectName: "playlistList"
                anchors.fill: parent
                visible: count > 0
                clip: true
                spacing: 8
                topMargin: 4
                model: PlaylistService.playlists
                activeFocusOnTab: true
                keyNavigationEnabled: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                footer: Item { width: 1; height: 96 } // the last row scrolls clear of the round button

                delegate: FocusScope {
                    id: playlistRow
                    required property var modelData
                    required property int index
                    width: ListView.view.width
                    // Tall scripts (Nastaliq) make taller rows, with room below the count.
                    height: Math.max(72, card.implicitContentHeight + 16)
                    focus: ListView.isCurrentItem

                    Pressable {
                        id: card
                        objectName: "playlistRow_" + playlistRow.index
                        anchors.fill: parent
                        focus: true
                        hoverEnabled: true
                        focusPolicy: Qt.TabFocus
                        Accessible.role: Accessible.ListItem
                        Accessible.name: playlistRow.modelData.name
                        onActiveFocusChanged: if (activeFocus) list.currentIndex = playlistRow.index
                        onClicked: AppRoutes.push("qrc:/Tembro/PlaylistDetailScreen.qml", { playlistId: playlistRow.modelData.id })
                        Keys.onDeletePressed: root._confirmDelete(playlistRow.modelData.id, playlistRow.modelData.name)

                        background: Rectangle {
                            radius: UiTheme.cardRadius
                            color: card.down ? UiTheme.withAlpha(UiTheme.card, 0.75)
                                             : card.hovered ? UiTheme.withAlpha(UiTheme.card, 0.6) : UiTheme.withAlpha(UiTheme.card, 0.42)
                            border.width: card.activeFocus || card.visualFocus ? 1.5 : 1
                            border.color: card.activeFocus || card.visualFocus ? UiTheme.primary : UiTheme.withAlpha(UiTheme.cardBorder, 0.5)
                        }
                        contentItem: RowLayout {
                            spacing: 14
                            Rectangle {
                                Layout.leftMargin: 14
                                Layout.preferredWidth: 44
                                Layout.preferredHeight: 44
                                radius: 12
                                color: UiTheme.withAlpha(UiTheme.primary, 0.16)
                                AppIcon { anchors.centerIn: parent; iconName: "queue_music"; iconSize: 24; color: UiTheme.primary }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Label {
                                    textFormat: Text.PlainText
                                    Layout.fillWidth: true
                                    objectName: "playlistName"
                                    text: playlistRow.modelData.name
                                    // Names in any script start at the reading edge of the layout.
                                    horizontalAlignment: Text.AlignLeft
                                    elide: Text.ElideRight
                                    font.pixelSize: 16
                                    font.family: UiTheme.fontForText(text)
                                    font.weight: Font.Bold
                                    color: UiTheme.text
                                }
                                Label {
                                    textFormat: Text.PlainText
                                    Layout.fillWidth: true
                                    text: I18n.format(qsTrId("songs_count", playlistRow.modelData.count), { count: playlistRow.modelData.count })
                                    horizontalAlignment: Text.AlignLeft
                                    elide: Text.ElideRight
                                    font.pixelSize: 13
                                    color: UiTheme.subtitle
                                }
                            }
                            QueueMenuButton {
                                objectName: "playlistQueueMenu_" + playlistRow.index
                                enabled: playlistRow.modelData.count > 0
                                songs: ({ playlistId: playlistRow.modelData.id })
                            }
                            RowAction {
                                objectName: "playlistExport_" + playlistRow.index
                                iconName: "file_upload"
                                tip: qsTrId("export_playlist")
                                enabled: !screen.busy
                                onClicked: screen.exportPlaylist(playlistRow.modelData.id)
                            }
                            RowAction {
                                objectName: "playlistDelete_" + playlistRow.index
                                Layout.rightMargin: 8
                                iconName: "delete"
                                tip: qsTrId("delete_playlist_tooltip")
                                onClicked: root._confirmDelete(playlistRow.modelData.id, playlistRow.modelData.name)
                            }
                        }
                    }
                }
            }
        }
    }

    // Lifted above the mini player and the navigation bar.
    RoundButton {
        id: fab
        objectName: "createPlaylistButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 20
        anchors.bottomMargin: 24
        width: 60
        height: 60
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.name: qsTrId("new_playlist")
        Accessible.onPressAction: clicked()
        ToolTip.visible: hovered || visualFocus
        ToolTip.delay: 500
        ToolTip.text: qsTrId("new_playlist")
        onClicked: namePrompt.open()
        contentItem: Item {
            AppIcon { anchors.centerIn: parent; iconName: "add"; iconSize: 28; color: UiTheme.contentOnPrimary }
        }
        background: FilledBackground {
            control: fab
            radius: width / 2
            border.width: fab.visualFocus ? 2 : 0
            border.color: UiTheme.text
        }
    }
}
