import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// The Vibe DNA share card: the statistics as they were when it opened, as a picture card to share.
//
//     VibeDnaShareCard {}.open()    (created on the window's overlay by whoever opens it)
ShareCardFrame {
    id: dialog
    objectName: "vibeDnaShareCard"
    cardObjectName: "vibeDnaShareCapture"

    // Taken at opening: the card does not change under the user while it is shown.
    property int level: 1
    property string tierTitle
    property int minutes: 0
    property var top: []
    Component.onCompleted: {
        level = VibeDnaService.level
        tierTitle = qsTrId("vibe_tier_" + level)
        minutes = VibeDnaService.minutes
        top = VibeDnaService.topSongs
    }

    onShareRequested: shareState.shareVibeDnaCard(card, level, tierTitle, minutes, dialog)

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Label {
            textFormat: Text.PlainText
            objectName: "vibeShareHeader"
            Layout.fillWidth: true
            text: "TEMBRO VIBE DNA"
            color: dialog.ink
            font.family: UiTheme.latinFontFamily
            font.pixelSize: 14
            font.bold: true
            font.letterSpacing: 1.5
        }
        AppIcon { iconName: "equalizer"; iconSize: 20; color: dialog.ink }
    }
    Label {
        textFormat: Text.PlainText
        objectName: "vibeShareLevel"
        Layout.fillWidth: true
        Layout.topMargin: 6
        text: I18n.format(qsTrId("vibe_level"), { level: dialog.level, title: dialog.tierTitle })
        color: dialog.ink
        font.pixelSize: 24
        font.bold: true
        wrapMode: Text.Wrap
        lineHeight: UiTheme.lineHeight
    }
    Label {
        textFormat: Text.PlainText
        objectName: "vibeShareMinutes"
        Layout.fillWidth: true
        text: I18n.format(qsTrId("total_listening_mins", dialog.minutes), { mins: dialog.minutes })
        color: UiTheme.withAlpha(dialog.ink, 0.85)
        font.pixelSize: 14
        wrapMode: Text.Wrap
        lineHeight: UiTheme.lineHeight
    }
    Label {
        textFormat: Text.PlainText
        id: topTitle
        Layout.fillWidth: true
        Layout.topMargin: 8 + UiTheme.inkAbove(topTitle)
        text: "🔥 " + qsTrId("top_3_played")
        color: dialog.ink
        font.pixelSize: 15
        font.bold: true
    }
    Repeater {
        model: dialog.top
        delegate: RowLayout {
            required property var modelData
            required property int index
            Layout.fillWidth: true
            spacing: 8
            Label { textFormat: Text.PlainText; text: ["🥇", "🥈", "🥉"][index]; font.pixelSize: 18 }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: modelData.name
                color: dialog.ink
                font.family: UiTheme.fontForText(text)
                font.pixelSize: 14
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Label {
                textFormat: Text.PlainText
                text: modelData.count
                color: dialog.ink
                font.pixelSize: 14
                font.bold: true
            }
        }
    }
    Label {
        textFormat: Text.PlainText
        objectName: "vibeShareEmpty"
        Layout.fillWidth: true
        visible: dialog.top.length === 0
        text: qsTrId("vibe_empty_hint")
        color: UiTheme.withAlpha(dialog.ink, 0.85)
        font.pixelSize: 13
        wrapMode: Text.Wrap
        lineHeight: UiTheme.lineHeight
    }
    PlayStoreCardFooter {
        Layout.fillWidth: true
        Layout.topMargin: 10
        ink: dialog.ink
        link: dialog.shareState.storeLink
    }
}
