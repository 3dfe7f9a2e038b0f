import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// The folders the library is made of: each with its song count, a rescan button, and for added
// folders a remove button (their songs leave the library; favorites and playlists keep them).
BottomSheet {
    id: sheet
    objectName: "libraryFoldersSheet"

    // The library page's state.
    property var library

    RowLayout {
        width: parent.width
        spacing: 10
        AppIcon {
            Layout.preferredWidth: iconSize
            Layout.preferredHeight: iconSize
            iconName: "folder"
            iconSize: 26
            color: UiTheme.primary
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: qsTrId("library_folders")
            elide: Text.ElideRight
            font.pixelSize: 20
            font.weight: Font.Bold
            color: UiTheme.text
        }
    }

    Repeater {
        model: sheet.library ? sheet.library.libraryFolders : []
        delegate: RowLayout {
            id: folderRow
            required property var modelData
            required property int index
            objectName: "libraryFolder_" + index
            width: parent ? parent.width : 0
            spacing: 8
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    textFormat: Text.PlainText
                    objectName: "libraryFolderName"
                    Layout.fillWidth: true
                    text: folderRow.modelData.name
                    font.family: UiTheme.fontForText(text)
                    horizontalAlignment: Text.AlignLeft
                    elide: Text.ElideRight
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: UiTheme.text
                }
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: folderRow.modelData.path
                    font.family: UiTheme.fontForText(text)
                    horizontalAlignment: Text.AlignLeft
                    elide: Text.ElideMiddle
                    font.pixelSize: 12
                    color: UiTheme.subtitle
                }
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: (folderRow.modelData.removable ? "" : qsTrId("default_music_folder") + " · ")
                          + I18n.format(qsTrId("songs_count", folderRow.modelData.songCount), { count: folderRow.modelData.songCount })
                    horizontalAlignment: Text.AlignLeft
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: UiTheme.subtitle
                }
            }
            ToolButton {
                id: rescanOne
                objectName: "libraryFolderRescan_" + folderRow.index
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                Accessible.name: qsTrId("rescan_folder") + ", " + folderRow.modelData.name
                Accessible.onPressAction: clicked()
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: qsTrId("rescan_folder")
                contentItem: Item {
                    implicitWidth: 22
                    implicitHeight: 22
                    AppIcon { anchors.centerIn: parent; iconName: "refresh"; iconSize: 22; color: UiTheme.icon }
                }
                onClicked: sheet.library.rescanFolder(folderRow.modelData.path)
                FocusRing { shown: rescanOne.visualFocus; radius: width / 2; inset: 0 }
            }
            ToolButton {
                id: removeOne
                objectName: "libraryFolderRemove_" + folderRow.index
                visible: folderRow.modelData.removable
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                Accessible.name: qsTrId("remove_folder") + ", " + folderRow.modelData.name
                Accessible.onPressAction: clicked()
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: qsTrId("remove_folder")
                contentItem: Item {
                    implicitWidth: 22
                    implicitHeight: 22
                    AppIcon { anchors.centerIn: parent; iconName: "delete"; iconSize: 22; color: UiTheme.icon }
                }
                onClicked: sheet.library.removeFolder(folderRow.modelData.path)
                FocusRing { shown: removeOne.visualFocus; radius: width / 2; inset: 0 }
            }
        }
    }
}
