import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// Sign in or create an account. Opens in sign-up mode; the link below the fields switches the mode.
// While the request runs the submit button shows a spinner and cannot be pressed. On success the
// dialog closes; on failure it stays open with what was typed (the page shows the message).
Dialog {
    id: dialog
    objectName: "accountDialog"

    // The settings page's state, which talks to the account service.
    required property var settingsState
    property bool signInMode: false
    property bool passwordHidden: true
    readonly property bool busy: settingsState.authBusy

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: busy ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
    width: parent ? Math.min(parent.width - 32, 440) : 440
    height: parent ? Math.min(implicitHeight, parent.height - 32) : implicitHeight
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0
    padding: 22
    Overlay.modal: Rectangle { color: "#80000000" }

    function openFresh() {
        HapticFeedback.lightImpact()
        signInMode = false
        passwordHidden = true
        open()
    }
    onOpened: emailField.forceActiveFocus(Qt.TabFocusReason)
    // A password never outlives the dialog, and nobody finds the last account's e-mail after a logout.
    onClosed: passwordField.clear()
    readonly property bool signedIn: settingsState.signedIn
    onSignedInChanged: if (!signedIn) emailField.clear()

    function submit() {
        if (busy)
            return
        dialog.settingsState.authenticate(emailField.text, passwordField.text, dialog.signInMode)
    }

    Connections {
        target: dialog.settingsState
        function onAuthFinished(success, message) {
            // Still shown (it may be mid-way through its entry): a success closes it.
            if (success && dialog.visible)
                dialog.close()
        }
    }

    background: Rectangle {
        radius: 22
        color: UiTheme.card
        border.width: 1
        border.color: UiTheme.withAlpha(UiTheme.cardBorder, 0.6)
    }

    contentItem: Flickable {
        id: scroller
        implicitHeight: form.implicitHeight
        contentWidth: width
        contentHeight: form.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: form
            width: scroller.width
            spacing: 14

            Label {
                textFormat: Text.PlainText
                objectName: "accountDialogTitle"
                Layout.fillWidth: true
                text: dialog.signInMode ? qsTrId("auth_title_sign_in") : qsTrId("auth_title_sign_up")
                color: UiTheme.text
                font.pixelSize: 21
                font.weight: Font.Bold
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.Wrap
                lineHeight: UiTheme.lineHeight
            }
            Label {
                textFormat: Text.PlainText
                objectName: "accountDialogBody"
                Layout.fillWidth: true
                text: dialog.signInMode ? qsTrId("auth_restore_body") : qsTrId("auth_signup_body")
                color: UiTheme.subtitle
                font.pixelSize: 14
                wrapMode: Text.Wrap
                lineHeight: UiTheme.lineHeight
                horizontalAlignment: Text.AlignLeft
            }
            TextField {
                id: emailField
                objectName: "accountEmail"
                Layout.fillWidth: true
                placeholderText: qsTrId("hint_email")
                leftPadding: 14
                rightPadding: 14
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                color: UiTheme.text
                placeholderTextColor: UiTheme.subtitle
                enabled: !dialog.busy
                Accessible.name: qsTrId("hint_email")
                Keys.onReturnPressed: passwordField.forceActiveFocus()
                background: FieldBackground { active: emailField.activeFocus }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                TextField {
                    id: passwordField
                    objectName: "accountPassword"
                    Layout.fillWidth: true
                    placeholderText: qsTrId("hint_password")
                    leftPadding: 14
                    rightPadding: 14
                    echoMode: dialog.passwordHidden ? TextInput.Password : TextInput.Normal
                    color: UiTheme.text
                    placeholderTextColor: UiTheme.subtitle
                    enabled: !dialog.busy
                    Accessible.name: qsTrId("hint_password")
                    Keys.onReturnPressed: dialog.submit()
                    Keys.onEnterPressed: dialog.submit()
                    background: FieldBackground { active: passwordField.activeFocus }
                }
                ToolButton {
                    id: eye
                    objectName: "accountPasswordToggle"
                    focusPolicy: Qt.StrongFocus
                    icon.source: dialog.passwordHidden ? "qrc:/assets/icons/visibility_off.svg"
                                                       : "qrc:/assets/icons/visibility.svg"
                    icon.color: UiTheme.subtitle
                    Accessible.name: dialog.passwordHidden ? qsTrId("show_password") : qsTrId("hide_password")
                    Accessible.onPressAction: toggle()
                    ToolTip.visible: hovered
                    ToolTip.text: Accessible.name
                    onClicked: toggle()
                    function toggle() {
                        HapticFeedback.selectionClick()
                        dialog.passwordHidden = !dialog.passwordHidden
                    }
                    FocusRing { shown: eye.visualFocus }
                }
            }
            DialogButton {
                id: modeLink
                objectName: "accountModeLink"
                Layout.alignment: Qt.AlignHCenter
                text: dialog.signInMode ? qsTrId("dont_have_account") : qsTrId("already_have_account")
                enabled: !dialog.busy
                onClicked: {
                    HapticFeedback.selectionClick()
                    dialog.signInMode = !dialog.signInMode
                }
                FocusRing { shown: modeLink.visualFocus }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Item { Layout.fillWidth: true }
                DialogButton {
                    objectName: "accountCancel"
                    text: qsTrId("action_cancel")
                    enabled: !dialog.busy
                    onClicked: dialog.close()
                }
                DialogButton {
                    id: submitButton
                    objectName: "accountSubmit"
                    filled: true
                    enabled: !dialog.busy
                    text: dialog.signInMode ? qsTrId("sign_in") : qsTrId("sign_up_free")
                    Layout.preferredWidth: Math.max(implicitWidth, 120)
                    onClicked: dialog.submit()
                    BusyIndicator {
                        objectName: "accountBusy"
                        anchors.centerIn: parent
                        width: 26
                        height: 26
                        running: dialog.busy
                        visible: running
                    }
                }
            }
        }
    }

    component FieldBackground: Rectangle {
        property bool active: false
        implicitHeight: 46
        radius: 12
        color: UiTheme.withAlpha(UiTheme.text, 0.06)
        border.width: active ? 2 : 1
        border.color: active ? UiTheme.primary : UiTheme.withAlpha(UiTheme.cardBorder, 0.7)
    }
}
