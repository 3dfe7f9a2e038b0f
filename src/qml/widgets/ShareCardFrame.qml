import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// What both share dialogs show: the card (the part that becomes the picture, glow included), then
// the store link button and the share button. The card's content goes inside as children.
//
//     ShareCardFrame { dialog: d; onShareRequested: state.share(card, …) ; Label { … } }
Dialog {
    id: dialog

    default property alias cardContent: content.data
    // The part that becomes the picture.
    readonly property alias card: capture
    property alias cardObjectName: capture.objectName
    // Text and icons on the card: dark on light themes' gradients, white on dark ones.
    readonly property color ink: {
        const p = UiTheme.primary, s = UiTheme.secondary
        const luma = (0.299 * (p.r + s.r) + 0.587 * (p.g + s.g) + 0.114 * (p.b + s.b)) / 2
        return luma > 0.62 ? "#1A1A1A" : "#FFFFFF"
    }
    readonly property int glow: 26
    readonly property ShareCardState shareState: ShareCardState {}

    signal shareRequested()

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    topPadding: 0
    bottomPadding: 0
    leftPadding: 0
    rightPadding: 0
    width: Math.min(parent ? parent.width - 16 : 380, capture.width)
    height: Math.min(parent ? parent.height - 16 : 700, column.implicitHeight)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    background: Item {}
    Overlay.modal: Rectangle { color: "#99000000" }
    onOpened: shareButton.forceActiveFocus(Qt.TabFocusReason)

    contentItem: Flickable {
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 4

            Item {
                id: capture
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 320 + 2 * dialog.glow
                implicitHeight: content.implicitHeight + 2 * dialog.glow + 44

                CardBackdrop {
                    anchors.fill: parent
                    startColor: UiTheme.primary
                    endColor: UiTheme.secondary
                    radius: 28
                    glowColor: UiTheme.primary
                    glowSize: dialog.glow
                    paintScale: dialog.shareState.imageScale
                }
                ColumnLayout {
                    id: content
                    x: dialog.glow + 22
                    y: dialog.glow + 22
                    width: 320 - 44
                    spacing: 10
                }
            }

            // Underlined link to the store page.
            Pressable {
                id: storeButton
                objectName: "shareCardStoreButton"
                Layout.alignment: Qt.AlignHCenter
                focusPolicy: Qt.StrongFocus
                padding: 8
                text: qsTrId("go_to_play_store")
                Accessible.role: Accessible.Link
                Accessible.name: text
                onClicked: dialog.shareState.openStorePage()
                contentItem: Label {
                    textFormat: Text.PlainText
                    text: storeButton.text
                    color: "white"
                    font.pixelSize: 14
                    font.underline: true
                }
                background: Item {
                    FocusRing { shown: storeButton.visualFocus; radius: 8 }
                }
            }

            DialogButton {
                id: shareButton
                objectName: "shareCardShareButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: 8
                filled: true
                text: qsTrId("share_card_image")
                contentItem: RowLayout {
                    spacing: 8
                    AppIcon { iconName: "share"; iconSize: 18; color: shareButton.textColor }
                    Label {
                        textFormat: Text.PlainText
                        text: shareButton.text
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: shareButton.textColor
                    }
                }
                onClicked: dialog.shareRequested()
            }
        }
    }
}
