import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// A modal question with a cancel and a confirming button. It answers true only when the confirming
// button was pressed; Escape, a click outside, the cancel button and close() all answer false.
//
//     ConfirmDialog {
//         id: confirm
//         title: qsTrId("delete_playlist_title")
//         text: I18n.format(qsTrId("delete_playlist_body"), {name: n})
//         confirmText: qsTrId("action_delete")
//         destructive: true
//         onAnswered: confirmed => { if (confirmed) ... }
//     }
//     ... confirm.open()
//
// The cancel button has the focus when the dialog opens, so Enter alone never confirms by accident;
// Tab reaches the confirming button.
Dialog {
    id: dialog
    objectName: "confirmDialog"

    property string text
    property string confirmText: qsTrId("action_done")
    property string cancelText: qsTrId("action_cancel")
    // A red confirming button, for actions that delete.
    property bool destructive: false

    // Once per opening: true only from the confirming button.
    signal answered(bool confirmed)

    property bool _confirmed: false

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: parent ? Math.min(parent.width - 48, 420) : 420
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 22


    Overlay.modal: Rectangle { color: "#80000000" }

    onAboutToShow: _confirmed = false
    onOpened: cancelButton.forceActiveFocus(Qt.TabFocusReason)
    onClosed: answered(_confirmed)

    background: Rectangle {
        radius: 20
        color: UiTheme.card
        border.width: 1
        border.color: UiTheme.withAlpha(UiTheme.cardBorder, 0.6)
    }

    header: Label {
        textFormat: Text.PlainText
        objectName: "confirmDialogTitle"
        text: dialog.title
        leftPadding: dialog.padding
        rightPadding: dialog.padding
        topPadding: dialog.padding
        wrapMode: Text.Wrap
        lineHeight: UiTheme.lineHeight
        horizontalAlignment: Text.AlignLeft
        font.pixelSize: 19
        font.weight: Font.Bold
        color: UiTheme.text
    }

    contentItem: Label {
        textFormat: Text.PlainText
        objectName: "confirmDialogText"
        text: dialog.text
        wrapMode: Text.Wrap
        lineHeight: UiTheme.lineHeight
        horizontalAlignment: Text.AlignLeft
        font.pixelSize: 15
        color: UiTheme.subtitle
    }

    footer: RowLayout {
        spacing: 10
        Item { Layout.fillWidth: true }
        DialogButton {
            id: cancelButton
            objectName: "confirmDialogCancel"
            Layout.bottomMargin: dialog.padding
            text: dialog.cancelText
            onClicked: dialog.close()
        }
        DialogButton {
            id: confirmButton
            objectName: "confirmDialogConfirm"
            Layout.rightMargin: dialog.padding
            Layout.bottomMargin: dialog.padding
            text: dialog.confirmText
            filled: true
            fillColor: dialog.destructive ? "#C62828" : UiTheme.primary
            textColor: dialog.destructive ? "#FFFFFF" : UiTheme.contentOnPrimary
            onClicked: {
                dialog._confirmed = true
                dialog.close()
            }
        }
    }
}
