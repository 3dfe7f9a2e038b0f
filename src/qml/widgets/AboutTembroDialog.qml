import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// The about dialog: the app's icon, name and version, a short description and a card leading to the
// maker's store page. Closes through its back button, Escape or a click on the dimmed backdrop.
Popup {
    id: dialog
    objectName: "aboutDialog"

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: parent ? Math.min(420, parent.width - 32) : 420
    height: parent ? Math.min(implicitHeight, parent.height * 0.82) : implicitHeight
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 0

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.55)
        Accessible.name: qsTrId("about_title")
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 280; easing.type: Easing.OutCubic }
        NumberAnimation { property: "scale"; from: 0.94; to: 1; duration: 280; easing.type: Easing.OutCubic }
    }

    function show() {
        HapticFeedback.selectionClick()
        open()
    }
    onOpened: backButton.forceActiveFocus(Qt.TabFocusReason)

    AboutDialogState {
        id: about
    }

    background: Item {
        SoftGlow {
            anchors.fill: parent
            glowRadius: 18
            spread: 0.05
            cornerRadius: 28 + glowRadius
            color: UiTheme.withAlpha(UiTheme.primary, 0.35)
        }
        Rectangle {
            anchors.fill: parent
            radius: 28
            color: UiTheme.withAlpha(UiTheme.card, 0.94)
            border.width: 1
            border.color: UiTheme.withAlpha(UiTheme.primary, 0.45)
        }
    }

    contentItem: ColumnLayout {
        spacing: 0
        implicitHeight: header.implicitHeight + body.implicitHeight + 24

        // _AboutHeader: back button, centred title, and an empty slot as wide as the button.
        RowLayout {
            id: header
            Layout.fillWidth: true
            Layout.margins: 10
            ToolButton {
                id: backButton
                objectName: "aboutBack"
                focusPolicy: Qt.StrongFocus
                icon.source: "qrc:/assets/icons/arrow_back.svg"
                icon.color: UiTheme.text
                icon.width: 22
                icon.height: 22
                // The arrow points back in the reading direction.
                transform: Scale { origin.x: backButton.width / 2; xScale: UiTheme.mirrored ? -1 : 1 }
                Accessible.name: qsTrId("action_close")
                Accessible.onPressAction: dialog.close()
                ToolTip.visible: hovered
                ToolTip.text: qsTrId("action_close")
                onClicked: dialog.close()
                FocusRing { shown: backButton.visualFocus }
            }
            Label {
                textFormat: Text.PlainText
                objectName: "aboutTitle"
                Layout.fillWidth: true
                text: qsTrId("about_title")
                horizontalAlignment: Text.AlignHCenter
                color: UiTheme.text
                font.pixelSize: 18
                font.weight: Font.Bold
                font.letterSpacing: 0.6
                elide: Text.ElideRight
            }
            Item { implicitWidth: backButton.implicitWidth }
        }

        Flickable {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 20
            implicitHeight: content.implicitHeight
            contentHeight: content.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: content
                width: body.width
                spacing: 16

                // _AppIdentity
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    width: 96
                    height: 96
                    radius: 48
                    color: UiTheme.withAlpha(UiTheme.primary, 0.18)
                    border.width: 2
                    border.color: UiTheme.primary
                    RoundedPicture {
                        id: icon
                        anchors.centerIn: parent
                        width: 76
                        height: 76
                        radius: width / 2
                        source: "qrc:/assets/images/tembro_player_app_icon.png"
                        sourceSize: Qt.size(152, 152)
                    }
                }
                Label {
                    textFormat: Text.PlainText
                    Layout.alignment: Qt.AlignHCenter
                    text: "Tembro Player"
                    color: UiTheme.text
                    font.pixelSize: 26
                    font.weight: Font.Bold
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "aboutVersion"
                    Layout.alignment: Qt.AlignHCenter
                    text: about.versionName.length === 0 ? "…"
                          : I18n.format(qsTrId("about_version"), { version: about.versionName, build: about.buildNumber })
                    color: UiTheme.subtitle
                    font.pixelSize: 13
                }

                // _DescriptionCard
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: description.implicitHeight + 32
                    radius: 18
                    color: UiTheme.withAlpha(UiTheme.text, 0.06)
                    border.width: 1
                    border.color: UiTheme.withAlpha(UiTheme.cardBorder, 0.5)
                    Label {
                        id: description
                        textFormat: Text.PlainText
                        objectName: "aboutDescription"
                        anchors.fill: parent
                        anchors.margins: 16
                        text: qsTrId("about_description")
                        wrapMode: Text.Wrap
                        lineHeight: UiTheme.lineHeight
                        horizontalAlignment: Text.AlignHCenter
                        color: UiTheme.text
                        font.pixelSize: 14
                    }
                }

                // _MoreAppsCard
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: more.implicitHeight + 32
                    radius: 18
                    color: UiTheme.withAlpha(UiTheme.primary, 0.1)
                    border.width: 1
                    border.color: UiTheme.withAlpha(UiTheme.primary, 0.4)
                    ColumnLayout {
                        id: more
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 10
                        RowLayout {
                            spacing: 8
                            AppIcon { iconName: "favorite"; iconSize: 20; color: "#E53935" }
                            Label {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: qsTrId("about_more_title")
                                color: UiTheme.text
                                font.pixelSize: 16
                                font.weight: Font.Bold
                                horizontalAlignment: Text.AlignLeft
                            }
                        }
                        Label {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: qsTrId("about_more_body")
                            wrapMode: Text.Wrap
                            lineHeight: UiTheme.lineHeight
                            color: UiTheme.subtitle
                            font.pixelSize: 13
                            horizontalAlignment: Text.AlignLeft
                        }
                        Button {
                            id: storeButton
                            objectName: "aboutVisitStore"
                            Layout.fillWidth: true
                            focusPolicy: Qt.StrongFocus
                            text: qsTrId("about_visit_play")
                            icon.source: "qrc:/assets/icons/shopping_bag.svg"
                            icon.color: UiTheme.contentOnPrimary
                            Accessible.name: text
                            Accessible.onPressAction: about.visitStore()
                            onClicked: about.visitStore()
                            palette.buttonText: UiTheme.contentOnPrimary
                            background: FilledBackground {
                                control: storeButton
                                implicitHeight: 44
                                radius: 14
                                FocusRing { shown: storeButton.visualFocus }
                            }
                        }
                    }
                }
            }
        }
    }
}
