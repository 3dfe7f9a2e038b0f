import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// A modal dialog that asks for one line of text. The field has the focus at once. The confirming button
// (and Enter in the field) answers the field's text as it is; Escape, a click outside and the cancel
// button answer nothing.
//
//     TextPromptDialog {
//         id: prompt
//         title: qsTrId("new_playlist")
//         placeholderText: qsTrId("playlist_name_hint")
//         confirmText: qsTrId("action_create")
//         onAnswered: text => { if (text !== null) ... }
//     }
Dialog {
    id: dialog
    objectName: "textPromptDialog"

    property string placeholderText
    property string confirmText: qsTrId("action_done")
    property string cancelText: qsTrId("action_cancel")
    // What the field holds when the dialog opens (a rename starts from the current name), all selected.
    property string initialText
    readonly property alias field: input

    // Once per opening: the entered text, or null when the dialog was dismissed.
    signal answered(var text)

    property var _answer: null

    function confirm() {
        _answer = input.text
        close()
    }

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: parent ? Math.min(parent.width - 48, 420) : 420
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(24, (parent.height - height) / 2 - 60) : 0
    padding: 22


    Overlay.modal: Rectangle { color: "#80000000" }

    onAboutToShow: {
        _answer = null
        input.text = initialText
        input.selectAll()
    }
    onOpened: input.forceActiveFocus(Qt.OtherFocusReason)
    onClosed: answered(_answer)

    background: Rectangle {
        radius: 20
        color: UiTheme.card
        border.width: 1
        border.color: UiTheme.withAlpha(UiTheme.cardBorder, 0.6)
    }

    header: Label {
        textFormat: Text.PlainText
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

    contentItem: TextField {
        id: input
        objectName: "textPromptField"
        placeholderText: dialog.placeholderText
        placeholderTextColor: UiTheme.subtitle
        color: UiTheme.text
        selectByMouse: true
        font.pixelSize: 15
        Accessible.name: dialog.placeholderText
        onAccepted: dialog.confirm()
        background: Rectangle {
            implicitHeight: 48
            radius: 12
            color: UiTheme.withAlpha(UiTheme.text, 0.06)
            border.width: input.activeFocus ? 1.5 : 1
            border.color: input.activeFocus ? UiTheme.primary : UiTheme.withAlpha(UiTheme.cardBorder, 0.6)
        }
    }

    footer: RowLayout {
        spacing: 10
        Item { Layout.fillWidth: true }
        DialogButton {
            objectName: "textPromptCancel"
            Layout.bottomMargin: dialog.padding
            text: dialog.cancelText
            onClicked: dialog.close()
        }
        DialogButton {
            objectName: "textPromptConfirm"
            Layout.rightMargin: dialog.padding
            Layout.bottomMargin: dialog.padding
            text: dialog.confirmText
            filled: true
            onClicked: dialog.confirm()
        }
    }
}
