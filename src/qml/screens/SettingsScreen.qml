import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// The settings page: profile and account, Vibe DNA, theme and language, library data, about and exit.
// Colours and texts are bindings, so a theme or language change shows at once.
Item {
    id: page
    objectName: "settingsScreen"

    readonly property alias settingsState: settings
    // Room for the dock at the bottom (the main navigation sets it).
    property real bottomInset: 180

    SettingsScreenState {
        id: settings
        onChanged: nameField.text = settings.name
    }

    Item {
        id: appBar
        width: parent.width
        height: 56
        Label {
            textFormat: Text.PlainText
            objectName: "settingsTitle"
            anchors.centerIn: parent
            text: qsTrId("settings_title")
            color: UiTheme.text
            font.pixelSize: 20
            font.weight: Font.Bold
        }
    }

    Flickable {
        id: flick
        objectName: "settingsList"
        anchors.fill: parent
        anchors.topMargin: appBar.height
        contentWidth: width
        contentHeight: cards.implicitHeight + 12 + Math.max(160, page.bottomInset)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: cards
            y: 12
            width: Math.min(flick.width - 36, 720)
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 16

            // 1. Profile.
            SettingsCard {
                objectName: "profileCard"
                ColumnLayout {
                    width: parent.width
                    spacing: 12
                    Heading { text: qsTrId("section_profile") }
                    RotatingGradientBorder {
                        Layout.alignment: Qt.AlignHCenter
                        strokeWidth: 2.5
                        radius: width / 2
                        colors: [UiTheme.primary, UiTheme.secondary, "#FFC107", "#00BCD4", UiTheme.primary]
                        Pressable {
                            id: avatarButton
                            objectName: "avatarButton"
                            width: 84
                            height: 84
                            focusPolicy: Qt.StrongFocus
                            Accessible.name: qsTrId("change_avatar")
                            onClicked: page.pickAvatar()
                            contentItem: Image {
                                objectName: "avatarImage"
                                source: ProfileService.avatarSources[settings.avatarIndex] || ""
                                sourceSize: Qt.size(168, 168)
                                fillMode: Image.PreserveAspectFit
                            }
                            background: Item {
                                FocusRing { shown: avatarButton.visualFocus; radius: width / 2 }
                            }
                        }
                    }
                    Label {
                        textFormat: Text.PlainText
                        objectName: "avatarHint"
                        Layout.alignment: Qt.AlignHCenter
                        visible: settings.signedIn
                        text: qsTrId("tap_avatar_to_change")
                        color: UiTheme.subtitle
                        font.pixelSize: 12
                    }
                    Label {
                        textFormat: Text.PlainText
                        objectName: "signedInAs"
                        Layout.alignment: Qt.AlignHCenter
                        visible: settings.signedIn
                        text: I18n.format(qsTrId("signed_in_as"), { email: settings.email })
                        color: UiTheme.subtitle
                        font.pixelSize: 12
                    }
                    DialogButton {
                        id: accountButton
                        objectName: "accountButton"
                        Layout.alignment: Qt.AlignHCenter
                        visible: !settings.signedIn
                        text: qsTrId("sign_in_or_sign_up")
                        onClicked: accountDialog.openFresh()
                        FocusRing { shown: accountButton.visualFocus }
                    }
                    RotatingGradientBorder {
                        Layout.fillWidth: true
                        strokeWidth: 1.5
                        radius: 16
                        colors: [UiTheme.primary, UiTheme.secondary, "#FFC107", UiTheme.primary]
                        TextField {
                            id: nameField
                            objectName: "nameField"
                            width: parent.width
                            text: settings.name
                            horizontalAlignment: Text.AlignHCenter
                            font.weight: Font.Bold
                            font.pixelSize: 17
                            color: UiTheme.text
                            Accessible.name: qsTrId("display_name_label")
                            background: Rectangle {
                                implicitHeight: 46
                                radius: 14
                                color: UiTheme.withAlpha(UiTheme.card, 0.6)
                            }
                        }
                    }
                    Button {
                        id: saveButton
                        objectName: "saveProfileButton"
                        Layout.fillWidth: true
                        focusPolicy: Qt.StrongFocus
                        text: qsTrId("save_profile")
                        icon.source: "qrc:/assets/icons/save.svg"
                        icon.color: UiTheme.contentOnPrimary
                        palette.buttonText: UiTheme.contentOnPrimary
                        Accessible.name: text
                        Accessible.onPressAction: settings.saveProfile(nameField.text)
                        onClicked: settings.saveProfile(nameField.text)
                        background: FilledBackground {
                            control: saveButton
                            implicitHeight: 46
                            radius: 14
                            FocusRing { shown: saveButton.visualFocus }
                        }
                    }
                }
            }

            // 2. Vibe DNA.
            VibeDnaCard {
                Layout.fillWidth: true
            }

            // 3. Appearance.
            SettingsCard {
                objectName: "appearanceCard"
                ColumnLayout {
                    width: parent.width
                    spacing: 6
                    Heading { text: qsTrId("section_appearance") }
                    SettingsRow {
                        objectName: "themeRow"
                        iconName: "palette"
                        text: qsTrId("theme_label")
                        trailingText: ThemeController.currentName
                        onClicked: themeSheet.open()
                    }
                    SettingsRow {
                        iconName: "language"
                        text: qsTrId("language")
                        subtitle: qsTrId("language_subtitle")
                        chevron: false
                        focusPolicy: Qt.NoFocus
                        onClicked: languageBox.popup.open()
                    }
                    ThemedComboBox {
                        id: languageBox
                        objectName: "languageCombo"
                        Layout.fillWidth: true
                        focusPolicy: Qt.StrongFocus
                        model: LocaleService.languages
                        textRole: "nativeName"
                        valueRole: "code"
                        currentIndex: page.languageIndex()
                        Accessible.name: qsTrId("language")
                        onActivated: settings.chooseLanguage(currentValue)
                        // A keyboard step sets the index itself; a change from elsewhere must still show.
                        Connections {
                            target: LocaleService
                            function onChanged() { languageBox.currentIndex = page.languageIndex() }
                        }
                        FocusRing { shown: languageBox.visualFocus }
                    }
                }
            }

            // Sound: ReplayGain's mode, pre-amp and limiter, and the crossfade, each stored and applied at once.
            SettingsCard {
                objectName: "soundCard"
                PlaybackSettingsState { id: sound }
                ColumnLayout {
                    width: parent.width
                    spacing: 6
                    Heading { text: qsTrId("section_sound") }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: qsTrId("replaygain_label")
                        color: UiTheme.text
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        horizontalAlignment: Text.AlignLeft
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: qsTrId("replaygain_subtitle")
                        color: UiTheme.subtitle
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                        lineHeight: UiTheme.lineHeight
                        horizontalAlignment: Text.AlignLeft
                    }
                    ThemedComboBox {
                        id: replayGainBox
                        objectName: "replayGainCombo"
                        Layout.fillWidth: true
                        focusPolicy: Qt.StrongFocus
                        model: [qsTrId("replaygain_off"), qsTrId("replaygain_track"),
                                qsTrId("replaygain_album"), qsTrId("replaygain_auto")]
                        currentIndex: sound.replayGainMode
                        Accessible.name: qsTrId("replaygain_label")
                        onActivated: (index) => sound.replayGainMode = index
                        FocusRing { shown: replayGainBox.visualFocus }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        enabled: sound.replayGainMode !== 0
                        opacity: enabled ? 1 : 0.5
                        Label {
                            textFormat: Text.PlainText
                            text: qsTrId("replaygain_preamp")
                            color: UiTheme.text
                            font.pixelSize: 14
                        }
                        ValueSlider {
                            id: preampSlider
                            objectName: "replayGainPreampSlider"
                            Layout.fillWidth: true
                            focusPolicy: Qt.StrongFocus
                            from: -15
                            to: 15
                            stepSize: 0.5
                            value: sound.replayGainPreamp
                            Accessible.name: qsTrId("replaygain_preamp")
                            onMoved: sound.replayGainPreamp = value
                            FocusRing { shown: preampSlider.visualFocus }
                        }
                        Label {
                            textFormat: Text.PlainText
                            objectName: "replayGainPreampValue"
                            Layout.minimumWidth: 72
                            horizontalAlignment: Text.AlignRight
                            text: I18n.format(qsTrId("replaygain_preamp_value"),
                                              { db: (sound.replayGainPreamp > 0 ? "+" : "") + sound.replayGainPreamp.toFixed(1) })
                            color: UiTheme.subtitle
                            font.pixelSize: 13
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        Label {
                            textFormat: Text.PlainText
                            text: qsTrId("crossfade_label")
                            color: UiTheme.text
                            font.pixelSize: 14
                        }
                        ValueSlider {
                            id: crossfadeSlider
                            objectName: "crossfadeSlider"
                            Layout.fillWidth: true
                            focusPolicy: Qt.StrongFocus
                            from: 0
                            to: 10
                            stepSize: 1
                            snapMode: Slider.SnapAlways
                            value: sound.crossfadeSeconds
                            Accessible.name: qsTrId("crossfade_label")
                            onMoved: sound.crossfadeSeconds = Math.round(value)
                            FocusRing { shown: crossfadeSlider.visualFocus }
                        }
                        Label {
                            textFormat: Text.PlainText
                            objectName: "crossfadeValue"
                            Layout.minimumWidth: 72
                            horizontalAlignment: Text.AlignRight
                            text: sound.crossfadeSeconds === 0 ? qsTrId("crossfade_off")
                                  : I18n.format(qsTrId("crossfade_value"), { seconds: sound.crossfadeSeconds })
                            color: UiTheme.subtitle
                            font.pixelSize: 13
                        }
                    }
                    // The most room downloaded podcast episodes may take.
                    EpisodeDownloadSettingsState { id: episodeDownloads }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        Label {
                            textFormat: Text.PlainText
                            text: qsTrId("episode_download_limit_label")
                            color: UiTheme.text
                            font.pixelSize: 14
                        }
                        ValueSlider {
                            id: downloadLimitSlider
                            objectName: "episodeDownloadLimitSlider"
                            Layout.fillWidth: true
                            focusPolicy: Qt.StrongFocus
                            from: 256
                            to: 51200
                            stepSize: 256
                            snapMode: Slider.SnapAlways
                            value: episodeDownloads.limitMb
                            Accessible.name: qsTrId("episode_download_limit_label")
                            onMoved: episodeDownloads.limitMb = Math.round(value)
                            FocusRing { shown: downloadLimitSlider.visualFocus }
                        }
                        Label {
                            textFormat: Text.PlainText
                            objectName: "episodeDownloadLimitValue"
                            Layout.minimumWidth: 72
                            horizontalAlignment: Text.AlignRight
                            text: episodeDownloads.limitText
                            color: UiTheme.subtitle
                            font.pixelSize: 13
                        }
                    }
                    SettingSwitchRow {
                        objectName: "replayGainLimiterSwitch"
                        iconName: "volume_up"
                        enabled: sound.replayGainMode !== 0
                        text: qsTrId("replaygain_limiter")
                        checked: sound.replayGainLimiter
                        onToggled: on => sound.replayGainLimiter = on
                    }
                    SettingSwitchRow {
                        objectName: "replayGainMeasureSwitch"
                        iconName: "graphic_eq"
                        enabled: sound.replayGainMode !== 0
                        text: qsTrId("replaygain_measure")
                        checked: sound.measureUntagged
                        onToggled: on => sound.measureUntagged = on
                    }
                }
            }

            // Desktop: the player's place on the desktop around it, each part with its own switch.
            SettingsCard {
                objectName: "desktopCard"
                ColumnLayout {
                    width: parent.width
                    spacing: 2
                    Heading { text: qsTrId("section_desktop") }
                    SettingSwitchRow {
                        objectName: "songNotificationsSwitch"
                        iconName: "music_note"
                        text: qsTrId("desktop_song_notifications")
                        subtitle: qsTrId("desktop_song_notifications_desc")
                        checked: DesktopSettings.songNotifications
                        onToggled: on => DesktopSettings.songNotifications = on
                    }
                    SettingSwitchRow {
                        objectName: "keepAwakeSwitch"
                        iconName: "play_arrow"
                        text: qsTrId("desktop_keep_awake")
                        subtitle: qsTrId("desktop_keep_awake_desc")
                        checked: DesktopSettings.keepAwake
                        onToggled: on => DesktopSettings.keepAwake = on
                    }
                    SettingSwitchRow {
                        objectName: "trayIconSwitch"
                        iconName: "visibility"
                        text: qsTrId("desktop_tray_icon")
                        subtitle: qsTrId("desktop_tray_icon_desc")
                        checked: DesktopSettings.trayIcon
                        onToggled: on => DesktopSettings.trayIcon = on
                    }
                    SettingSwitchRow {
                        objectName: "closeToTraySwitch"
                        iconName: "visibility_off"
                        enabled: DesktopSettings.trayIcon
                        text: qsTrId("desktop_close_to_tray")
                        subtitle: qsTrId("desktop_close_to_tray_desc")
                        checked: DesktopSettings.closeToTray
                        onToggled: on => DesktopSettings.closeToTray = on
                    }
                }
            }

            // 4. Library data.
            SettingsCard {
                objectName: "libraryDataCard"
                ColumnLayout {
                    width: parent.width
                    spacing: 2
                    Heading { text: qsTrId("section_library_data") }
                    SettingsRow {
                        objectName: "clearFavoritesRow"
                        iconName: "favorite"
                        text: qsTrId("clear_favorites")
                        onClicked: settings.clearFavorites()
                    }
                    SettingsRow {
                        objectName: "clearHistoryRow"
                        iconName: "history"
                        text: qsTrId("clear_recently_played")
                        onClicked: settings.clearRecentlyPlayed()
                    }
                    SettingsRow {
                        objectName: "resetRow"
                        iconName: "restart_alt"
                        text: qsTrId("reset_profile")
                        tint: "#EF5350"
                        onClicked: resetDialog.open()
                    }
                    SettingsRow {
                        objectName: "logoutRow"
                        visible: settings.signedIn
                        iconName: "logout"
                        text: qsTrId("logout")
                        tint: "#EF5350"
                        onClicked: logoutDialog.open()
                    }
                }
            }

            // 5. About.
            ColumnLayout {
                objectName: "aboutBlock"
                Layout.fillWidth: true
                spacing: 4
                // Filling the width lets the block fill the page's: a layout is never wider than the
                // widest of its children allows, and a child that does not fill stops at its own width.
                Label {
                    objectName: "aboutAppName"
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "Tembro Player"
                    color: UiTheme.text
                    font.pixelSize: 17
                    font.weight: Font.Bold
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "versionLine"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: settings.versionName.length === 0 ? "…"
                          : I18n.format(qsTrId("about_version"), { version: settings.versionName, build: settings.buildNumber })
                    color: UiTheme.subtitle
                    font.pixelSize: 12
                }
                RowLayout {
                    objectName: "aboutButtons"
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 8
                    DialogButton {
                        id: aboutButton
                        objectName: "aboutButton"
                        text: qsTrId("about_title")
                        onClicked: aboutDialog.show()
                        FocusRing { shown: aboutButton.visualFocus }
                    }
                    DialogButton {
                        id: privacyButton
                        objectName: "privacyButton"
                        text: qsTrId("privacy_policy")
                        onClicked: settings.openPrivacyPolicy()
                        FocusRing { shown: privacyButton.visualFocus }
                    }
                }
            }

            // 6. Exit.
            Pressable {
                id: exitButton
                objectName: "exit_app_button"
                Layout.fillWidth: true
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                padding: 14
                text: qsTrId("exit_app_button")
                Accessible.name: text
                onClicked: exitDialog.open()
                background: Rectangle {
                    radius: 16
                    color: Qt.rgba(0.9, 0.22, 0.21, exitButton.down ? 0.35 : exitButton.hovered ? 0.26 : 0.18)
                    border.width: 1
                    border.color: Qt.rgba(0.9, 0.22, 0.21, 0.6)
                    FocusRing { shown: exitButton.visualFocus }
                }
                contentItem: RowLayout {
                    spacing: 10
                    Item { Layout.fillWidth: true }
                    AppIcon { iconName: "exit_to_app"; iconSize: 22; color: "#EF5350" }
                    Label {
                        textFormat: Text.PlainText
                        text: exitButton.text
                        color: "#EF5350"
                        font.pixelSize: 15
                        font.weight: Font.Bold
                    }
                    Item { Layout.fillWidth: true }
                }
            }
        }
    }

    function languageIndex() {
        const languages = LocaleService.languages
        for (let i = 0; i < languages.length; ++i)
            if (languages[i].code === LocaleService.locale)
                return i
        return -1
    }

    function pickAvatar() {
        HapticFeedback.lightImpact()
        avatarPicker.currentIndex = settings.avatarIndex
        avatarPicker.open()
    }

    AvatarPicker {
        id: avatarPicker
        parent: Overlay.overlay
        cardColor: UiTheme.card
        textColor: UiTheme.text
        primaryColor: UiTheme.primary
        chooseCallback: index => settings.avatarIndex = index
    }

    AccountDialog {
        id: accountDialog
        settingsState: settings
    }

    ThemePickerSheet {
        id: themeSheet
        onChosen: name => settings.chooseTheme(name)
    }

    AboutTembroDialog {
        id: aboutDialog
    }

    ConfirmDialog {
        id: resetDialog
        objectName: "resetDialog"
        title: qsTrId("reset_everything_title")
        text: qsTrId("reset_everything_body")
        confirmText: qsTrId("yes_reset")
        destructive: true
        onAnswered: confirmed => { if (confirmed) settings.resetEverything() }
    }
    ConfirmDialog {
        id: logoutDialog
        objectName: "logoutDialog"
        title: qsTrId("logout_title")
        text: qsTrId("logout_body")
        confirmText: qsTrId("yes_logout")
        destructive: true
        onAnswered: confirmed => { if (confirmed) settings.logout() }
    }
    ConfirmDialog {
        id: exitDialog
        objectName: "exitDialog"
        title: qsTrId("exit_app_title")
        text: qsTrId("exit_app_body")
        confirmText: qsTrId("action_exit")
        onAnswered: confirmed => { if (confirmed) settings.exitApp() }
    }

    component Heading: Label {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        color: UiTheme.text
        font.pixelSize: 17
        font.weight: Font.Bold
        horizontalAlignment: Text.AlignLeft
        bottomPadding: 4
    }

    component SettingsCard: Item {
        default property alias content: inner.data
        Layout.fillWidth: true
        implicitHeight: inner.childrenRect.height + 36
        SoftGlow {
            anchors.fill: parent
            anchors.topMargin: 4
            glowRadius: 14
            spread: 0.1
            cornerRadius: 22 + glowRadius
            color: Qt.rgba(0, 0, 0, 0.22)
        }
        Rectangle {
            anchors.fill: parent
            radius: 22
            color: UiTheme.withAlpha(UiTheme.card, 0.85)
            border.width: 1
            border.color: UiTheme.withAlpha(UiTheme.cardBorder, 0.7)
        }
        Item {
            id: inner
            anchors.fill: parent
            anchors.margins: 18
        }
    }
}
