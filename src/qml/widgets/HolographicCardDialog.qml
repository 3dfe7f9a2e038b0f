import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// The holographic card: the song now playing as a picture card to share.
//
//     holographicComponent.createObject(page, { song: songMap }).open()
ShareCardFrame {
    id: dialog
    objectName: "holographicCard"
    cardObjectName: "holographicCapture"

    // The song as the player screen hands it over (the song's view map with its displayArtist).
    property var song: ({})

    onShareRequested: shareState.shareHolographicCard(card, song.title || "", I18n.artistOr(song.displayArtist || "", qsTrId("unknown_artist")), dialog)

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        AppIcon { iconName: "auto_stories"; iconSize: 20; color: dialog.ink }
        Label {
            textFormat: Text.PlainText
            objectName: "holographicLabel"
            Layout.fillWidth: true
            text: qsTrId("holographic_label")
            color: dialog.ink
            font.pixelSize: 14
            font.bold: true
        }
    }
    ArtworkWidget {
        objectName: "holographicArtwork"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 6
        width: 220
        height: 220
        Layout.preferredWidth: 220
        Layout.preferredHeight: 220
        radius: 20
        songId: dialog.song.id === undefined ? 0 : dialog.song.id
        artworkUrl: dialog.song.artworkUrl || ""
        placeholder: Rectangle {
            radius: 20
            color: UiTheme.card
            AppIcon {
                objectName: "holographicPlaceholderIcon"
                anchors.centerIn: parent
                iconName: dialog.song.sourceKind === "radio" ? "radio"
                          : dialog.song.sourceKind === "podcast" ? "podcasts" : "music_note"
                iconSize: 72
                color: UiTheme.subtitle
            }
        }
    }
    Label {
        textFormat: Text.PlainText
        objectName: "holographicTitle"
        Layout.fillWidth: true
        Layout.topMargin: 6
        horizontalAlignment: Text.AlignHCenter
        text: dialog.song.title || ""
        color: dialog.ink
        font.family: UiTheme.fontForText(text)
        font.pixelSize: 20
        font.bold: true
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Label {
        textFormat: Text.PlainText
        objectName: "holographicArtist"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: I18n.artistOr(dialog.song.displayArtist || "", qsTrId("unknown_artist"))
        color: UiTheme.withAlpha(dialog.ink, 0.85)
        font.family: UiTheme.fontForText(text)
        font.pixelSize: 14
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    PlayStoreCardFooter {
        Layout.fillWidth: true
        Layout.topMargin: 10
        ink: dialog.ink
        link: dialog.shareState.storeLink
    }
}
