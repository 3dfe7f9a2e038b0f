import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// The listening statistics on the settings page: level, minutes, progress to the next level and the
// three most played. Follows VibeDnaService.revision; its share button opens the Vibe DNA share card.
Item {
    id: card
    objectName: "vibeDnaCard"

    readonly property int level: VibeDnaService.level
    readonly property bool topLevel: level >= 6
    // Dark text on light gradients, white on dark ones.
    readonly property color ink: {
        const p = UiTheme.primary, s = UiTheme.secondary
        const luma = (0.299 * (p.r + s.r) + 0.587 * (p.g + s.g) + 0.114 * (p.b + s.b)) / 2
        return luma > 0.62 ? "#1A1A1A" : "#FFFFFF"
    }

    implicitWidth: 360
    implicitHeight: column.implicitHeight + 36

    function openShareCard() {
        HapticFeedback.lightImpact()
        shareCardComponent.createObject(card).open()
    }

    Component {
        id: shareCardComponent
        VibeDnaShareCard {
            onClosed: destroy()
        }
    }

    CardBackdrop {
        anchors.fill: parent
        startColor: UiTheme.withAlpha(UiTheme.primary, 0.6)
        endColor: UiTheme.withAlpha(UiTheme.secondary, 0.6)
        radius: 22
    }

    ColumnLayout {
        id: column
        x: 18
        y: 18
        width: parent.width - 36
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Label {
                textFormat: Text.PlainText
                objectName: "vibeDnaTitle"
                Layout.fillWidth: true
                text: "🧬 " + qsTrId("vibe_dna_title")
                color: card.ink
                font.pixelSize: 18
                font.bold: true
            }
            ToolButton {
                id: shareButton
                objectName: "vibeDnaShareButton"
                implicitWidth: 40
                implicitHeight: 40
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                Accessible.name: qsTrId("share_vibe_dna")
                Accessible.onPressAction: card.openShareCard()
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: qsTrId("share_vibe_dna")
                onClicked: card.openShareCard()
                background: Rectangle {
                    radius: width / 2
                    color: shareButton.hovered ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
                }
                FocusRing { shown: shareButton.visualFocus; radius: width / 2; inset: 0 }
                contentItem: Item {
                    AppIcon { anchors.centerIn: parent; iconName: "share"; iconSize: 20; color: card.ink }
                }
            }
            AppIcon { iconName: "equalizer"; iconSize: 20; color: card.ink }
        }

        Label {
            textFormat: Text.PlainText
            objectName: "vibeDnaLevel"
            Layout.fillWidth: true
            text: I18n.format(qsTrId("vibe_level"), { level: card.level, title: qsTrId("vibe_tier_" + card.level) })
            color: card.ink
            font.pixelSize: 20
            font.bold: true
            wrapMode: Text.Wrap
            lineHeight: UiTheme.lineHeight
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label {
                textFormat: Text.PlainText
                objectName: "vibeDnaMinutes"
                Layout.fillWidth: true
                text: I18n.format(qsTrId("total_listening_mins", VibeDnaService.minutes), { mins: VibeDnaService.minutes })
                color: UiTheme.withAlpha(card.ink, 0.9)
                font.pixelSize: 13
                wrapMode: Text.Wrap
                lineHeight: UiTheme.lineHeight
            }
            Label {
                textFormat: Text.PlainText
                objectName: "vibeDnaProgressText"
                text: card.topLevel ? qsTrId("max_level")
                                    : I18n.format(qsTrId("percent_to_level"),
                                                  { percent: VibeDnaService.progressPercent, level: card.level + 1 })
                color: UiTheme.withAlpha(card.ink, 0.9)
                font.pixelSize: 13
                font.bold: true
            }
        }

        // The bar: 6 px, filled to the progress (full at the top level).
        Rectangle {
            objectName: "vibeDnaProgressBar"
            Layout.fillWidth: true
            Layout.preferredHeight: 6
            radius: 3
            color: UiTheme.withAlpha(card.ink, 0.2)
            Rectangle {
                objectName: "vibeDnaProgressFill"
                width: parent.width * VibeDnaService.progress
                height: parent.height
                radius: 3
                color: card.ink
                // In a right-to-left language the bar fills from the right.
                x: UiTheme.mirrored ? parent.width - width : 0
            }
        }

        Label {
            textFormat: Text.PlainText
            id: topTitle
            objectName: "vibeDnaTopTitle"
            Layout.fillWidth: true
            Layout.topMargin: 4 + UiTheme.inkAbove(topTitle)
            text: "🔥 " + qsTrId("top_3_played")
            color: card.ink
            font.pixelSize: 15
            font.bold: true
        }

        Repeater {
            objectName: "vibeDnaTopList"
            model: VibeDnaService.topSongs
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
                    color: card.ink
                    font.family: UiTheme.fontForText(text)
                    font.pixelSize: 14
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Rectangle {
                    implicitWidth: pill.implicitWidth + 16
                    implicitHeight: pill.implicitHeight + 6
                    radius: height / 2
                    color: UiTheme.withAlpha(card.ink, 0.15)
                    Label {
                        id: pill
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        anchors.verticalCenterOffset: UiTheme.inkShift(pill)
                        text: I18n.format(qsTrId("plays_count", modelData.count), { count: modelData.count })
                        color: card.ink
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                }
            }
        }
        Label {
            textFormat: Text.PlainText
            objectName: "vibeDnaEmpty"
            Layout.fillWidth: true
            visible: VibeDnaService.topSongs.length === 0
            text: qsTrId("vibe_empty_hint")
            color: UiTheme.withAlpha(card.ink, 0.85)
            font.pixelSize: 13
            wrapMode: Text.Wrap
            lineHeight: UiTheme.lineHeight
        }
    }
}
