import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// Adds one song to a playlist the user picks, or creates a playlist first. Opened through
// SheetLauncher.showAddToPlaylistSheet(song).
BottomSheet {
    id: sheet
    objectName: "addToPlaylistSheet"

    property var song

    AddToPlaylistSheetState {
        id: sheetState
        song: sheet.song
        onAdded: sheet.close()
    }

    TextPromptDialog {
        id: namePrompt
        objectName: "sheetNamePrompt"
        title: qsTrId("new_playlist")
        placeholderText: qsTrId("playlist_name_hint")
        confirmText: qsTrId("action_create")
        onAnswered: text => {
            if (text !== null)
                sheetState.createPlaylist(text)
            sheet.forceActiveFocus()
        }
    }

    RowLayout {
        width: parent.width
        spacing: 10
        AppIcon {
            Layout.preferredWidth: iconSize
            Layout.preferredHeight: iconSize
            iconName: "playlist_add"
            iconSize: 26
            color: UiTheme.primary
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: qsTrId("add_to_playlist")
            elide: Text.ElideRight
            font.pixelSize: 20
            font.weight: Font.Bold
            color: UiTheme.text
        }
    }

    Label {
        textFormat: Text.PlainText
        objectName: "addToPlaylistSongTitle"
        width: parent.width
        text: sheetState.songTitle
        elide: Text.ElideRight
        maximumLineCount: 1
        horizontalAlignment: Text.AlignLeft
        font.pixelSize: 14
        color: UiTheme.subtitle
    }

    // No playlist yet: say so, and point at the create button.
    Rectangle {
        objectName: "addToPlaylistEmpty"
        visible: PlaylistService.playlists.length === 0
        width: parent.width
        height: visible ? emptyRow.implicitHeight + 28 : 0
        radius: 16
        color: UiTheme.withAlpha(UiTheme.primary, 0.08)
        border.width: 1
        border.color: UiTheme.withAlpha(UiTheme.primary, 0.25)
        RowLayout {
            id: emptyRow
            anchors.fill: parent
            anchors.margins: 14
            spacing: 12
            AppIcon {
                Layout.preferredWidth: iconSize
                Layout.preferredHeight: iconSize
                iconName: "queue_music"
                iconSize: 30
                color: UiTheme.primary
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: qsTrId("no_playlists_short")
                    wrapMode: Text.Wrap
                    lineHeight: UiTheme.lineHeight
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: UiTheme.text
                }
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: qsTrId("create_first_playlist")
                    wrapMode: Text.Wrap
                    lineHeight: UiTheme.lineHeight
                    font.pixelSize: 13
                    color: UiTheme.subtitle
                }
            }
        }
    }

    Repeater {
        model: PlaylistService.playlists
        delegate: Pressable {
            id: row
            required property var modelData
            required property int index
            objectName: "sheetPlaylist_" + index
            width: parent ? parent.width : 0
            height: 64
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            Accessible.name: qsTrId("add_to_playlist") + ": " + modelData.name
            onClicked: sheetState.addTo(modelData.id)

            background: Rectangle {
                radius: 14
                color: row.down ? UiTheme.withAlpha(UiTheme.text, 0.1) : row.hovered ? UiTheme.withAlpha(UiTheme.text, 0.06) : "transparent"
                border.width: row.visualFocus ? 1.5 : 0
                border.color: UiTheme.primary
            }
            contentItem: RowLayout {
                spacing: 12
                AlbumGradientSquare {
                    Layout.preferredWidth: 44
                    Layout.preferredHeight: 44
                    Layout.leftMargin: 6
                    radius: 12
                    iconName: "queue_music"
                    iconSize: 22
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: row.modelData.name
                        // Names in any script start at the reading edge of the layout.
                        horizontalAlignment: Text.AlignLeft
                        elide: Text.ElideRight
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: UiTheme.text
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: I18n.format(qsTrId("songs_count", row.modelData.count), { count: row.modelData.count })
                        horizontalAlignment: Text.AlignLeft
                        elide: Text.ElideRight
                        font.pixelSize: 13
                        color: UiTheme.subtitle
                    }
                }
                AppIcon {
                    Layout.preferredWidth: iconSize
                    Layout.preferredHeight: iconSize
                    Layout.rightMargin: 8
                    iconName: "add"
                    iconSize: 22
                    color: UiTheme.primary
                }
            }
        }
    }

    DialogButton {
        objectName: "sheetCreatePlaylist"
        width: parent.width
        filled: true
        text: qsTrId("create_new_playlist")
        onClicked: namePrompt.open()
        contentItem: RowLayout {
            spacing: 8
            Item { Layout.fillWidth: true }
            AppIcon {
                Layout.preferredWidth: iconSize
                Layout.preferredHeight: iconSize
                iconName: "add"
                iconSize: 20
                color: UiTheme.contentOnPrimary
            }
            Label {
                textFormat: Text.PlainText
                text: qsTrId("create_new_playlist")
                elide: Text.ElideRight
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: UiTheme.contentOnPrimary
            }
            Item { Layout.fillWidth: true }
        }
    }
}
