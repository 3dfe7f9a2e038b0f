import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// A row of a list of stations, shows or episodes: the artwork (an icon on a tinted square until it
// loads), a title over a subtitle, and what the row puts after them (its default children). Clicks
// play or open without moving the keyboard ring: the list around it holds the keyboard.
Pressable {
    id: row
    property alias titleText: titleLabel.text
    property alias subtitleText: subtitleLabel.text
    property alias titleObjectName: titleLabel.objectName
    property alias subtitleObjectName: subtitleLabel.objectName
    // An optional third text under the subtitle (an episode's description), hidden while empty.
    property alias detailText: detailLabel.text
    property alias detailObjectName: detailLabel.objectName
    property int detailLines: 2
    // More than one line wraps the title.
    property int titleLines: 1
    property alias artworkObjectName: artwork.objectName
    property string placeholderObjectName
    property alias artworkId: artwork.songId
    property alias artworkSource: artwork.artworkUrl
    property real artworkSize: 48
    property string placeholderIcon
    property real placeholderIconSize: 24
    // Names of stations and shows keep the Latin face (and its line height) in Urdu when they are
    // Latin; off, the row draws in the interface's face as the episode list does.
    property bool faceFollowsText: true
    default property alias trailing: trailingRow.data

    width: ListView.view ? ListView.view.width : implicitWidth
    height: Math.max(68, rowColumn.implicitHeight + 20)
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    leftPadding: 10
    rightPadding: 6
    Accessible.role: Accessible.ListItem
    Accessible.name: titleText + ", " + subtitleText

    background: Rectangle {
        radius: 12
        color: row.down ? UiTheme.withAlpha(UiTheme.text, 0.1)
                        : row.hovered ? UiTheme.withAlpha(UiTheme.text, 0.06) : "transparent"
    }
    contentItem: RowLayout {
        spacing: 12
        ArtworkWidget {
            id: artwork
            Layout.preferredWidth: row.artworkSize
            Layout.preferredHeight: row.artworkSize
            radius: 10
            placeholderColor: UiTheme.primary
            placeholder: Rectangle {
                objectName: row.placeholderObjectName
                radius: 10
                color: UiTheme.withAlpha(UiTheme.primary, 0.18)
                AppIcon {
                    anchors.centerIn: parent
                    iconName: row.placeholderIcon
                    iconSize: row.placeholderIconSize
                    color: UiTheme.primary
                }
            }
        }
        ColumnLayout {
            id: rowColumn
            Layout.fillWidth: true
            spacing: 2
            Label {
                id: titleLabel
                textFormat: Text.PlainText
                Layout.fillWidth: true
                // Mirrored with the layout, so names in any script start at the row's reading edge.
                horizontalAlignment: Text.AlignLeft
                color: UiTheme.text
                font.family: row.faceFollowsText ? UiTheme.fontForText(text) : UiTheme.fontFamily
                font.pixelSize: 15
                font.weight: Font.DemiBold
                wrapMode: row.titleLines > 1 ? Text.Wrap : Text.NoWrap
                lineHeight: row.titleLines > 1 ? UiTheme.lineHeight : 1
                elide: Text.ElideRight
                maximumLineCount: row.titleLines
            }
            Label {
                id: subtitleLabel
                textFormat: Text.PlainText
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
                color: UiTheme.subtitle
                font.family: row.faceFollowsText ? UiTheme.fontForText(text) : UiTheme.fontFamily
                font.pixelSize: 13
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Label {
                id: detailLabel
                textFormat: Text.PlainText
                visible: text.length > 0
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
                color: UiTheme.subtitle
                font.family: UiTheme.fontForText(text)
                font.pixelSize: 12
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: row.detailLines
            }
        }
        RowLayout {
            id: trailingRow
            spacing: 12
            visible: children.length > 0
        }
    }
}
