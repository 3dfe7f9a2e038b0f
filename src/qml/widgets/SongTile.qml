import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// One row of a song list: a note square, title and artist, the favorite heart, and optional
// add-to-playlist and remove buttons. Colours default to the dark look; the app binds them to the theme.
AbstractButton {
    id: root

    // A Song value or an object with the song's JSON keys.
    property var song
    // Actions: functions taking no argument; the add and remove buttons show only when given.
    property var tapAction: null
    property var addToPlaylistAction: null
    property var removeAction: null

    property color primaryColor: "#7C5CFF"
    property color textColor: "#F4F5FA"
    property color subtitleColor: "#A3A7B7"
    property color favoriteColor: "#FF4D6D"
    property color hoverColor: Qt.rgba(1, 1, 1, 0.05)

    readonly property var fields: SongValues.toMap(song)
    // The song now playing: its title in the primary colour and an equalizer in place of the note.
    readonly property bool current: NowPlaying.songId !== 0 && fields.id === NowPlaying.songId
    readonly property alias heart: heartButton
    // The "more" button with Play next and Add to queue; rows of the queue itself turn it off.
    property bool queueActions: true

    // Tall scripts (Nastaliq) make taller rows rather than spill the artist line out of the row.
    implicitHeight: Math.max(66, implicitContentHeight + topPadding + bottomPadding)
    implicitWidth: 360
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: 8
    leftPadding: 12
    rightPadding: 4

    Accessible.role: Accessible.ListItem
    // Song.displayArtist: the stored artist unless it is empty or "<unknown>".
    readonly property string shownArtist: I18n.artistOr(fields.artist || "", qsTrId("unknown_artist"))
    Accessible.name: (fields.title || "") + ", " + shownArtist
    // A screen reader's "press" plays the row as a click does.
    Accessible.onPressAction: if (tapAction) tapAction()

    onClicked: if (tapAction) tapAction()

    // A list that moves its current row with the arrow keys sets this for the row it is on.
    property bool keyboardCurrent: false
    // A row that a click does not focus shows the ring whenever it has the focus: that is the keyboard.
    FocusRing {
        shown: root.visualFocus || (root.activeFocus && (root.keyboardCurrent || root.focusPolicy !== Qt.StrongFocus))
        inset: 0
        border.color: root.primaryColor
    }

    background: Rectangle {
        radius: 12
        color: root.hovered || root.visualFocus ? root.hoverColor : "transparent"
    }

    contentItem: RowLayout {
        spacing: 12

        Item {
            Layout.preferredWidth: 50
            Layout.preferredHeight: 50
            // The cover from the file's tags (local songs), else the note square.
            ArtworkWidget {
                id: cover
                objectName: "songTileCover"
                anchors.fill: parent
                songId: root.fields.sourceKind === "local" ? (root.fields.id || 0) : 0
                artworkUrl: root.fields.artworkUrl || ""
                radius: 12
                placeholderColor: root.primaryColor
                opacity: root.current ? 0.35 : 1
                placeholder: Rectangle {
                    radius: 12
                    color: Qt.rgba(root.primaryColor.r, root.primaryColor.g, root.primaryColor.b, 0.18)
                    WidgetIcon {
                        anchors.centerIn: parent
                        visible: !root.current
                        name: "note"
                        size: 24
                        color: root.primaryColor
                    }
                }
            }
            AppIcon {
                objectName: "songTileNowPlaying"
                anchors.centerIn: parent
                visible: root.current
                iconName: "equalizer"
                iconSize: 22
                color: root.primaryColor
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                textFormat: Text.PlainText
                objectName: "songTileTitle"
                Layout.fillWidth: true
                text: root.fields.title || ""
                font.family: UiTheme.fontForText(text)
                horizontalAlignment: Text.AlignLeft
                color: root.current ? root.primaryColor : root.textColor
                font.pixelSize: 15
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Label {
                textFormat: Text.PlainText
                objectName: "songTileArtist"
                Layout.fillWidth: true
                text: root.shownArtist
                font.family: UiTheme.fontForText(text)
                horizontalAlignment: Text.AlignLeft
                color: root.subtitleColor
                font.pixelSize: 13
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        Label {
            textFormat: Text.PlainText
            objectName: "songTileDuration"
            visible: text.length > 0
            text: SongValues.durationText(root.fields.duration || 0)
            color: root.subtitleColor
            font.pixelSize: 13
            Accessible.ignored: true
        }

        FavoriteHeartButton {
            id: heartButton
            objectName: "songTileHeart"
            song: root.song
            size: 24
            favoriteColor: root.favoriteColor
            subtitleColor: root.subtitleColor
        }

        ToolButton {
            id: addButton
            objectName: "songTileAdd"
            visible: root.addToPlaylistAction !== null && root.addToPlaylistAction !== undefined
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTrId("add_to_playlist")
            Accessible.name: qsTrId("add_to_playlist")
            Accessible.onPressAction: root.addToPlaylistAction()
            contentItem: WidgetIcon { name: "playlistAdd"; size: 22; color: root.subtitleColor }
            onClicked: root.addToPlaylistAction()
            FocusRing { shown: addButton.visualFocus; radius: width / 2; inset: 0 }
        }

        ToolButton {
            id: moreButton
            objectName: "songTileMore"
            readonly property alias menu: songMenu
            visible: root.queueActions && root.fields.id !== undefined
            hoverEnabled: true
            ToolTip.visible: hovered && !songMenu.visible
            ToolTip.delay: 600
            ToolTip.text: qsTrId("more_actions")
            Accessible.name: qsTrId("more_actions")
            Accessible.role: Accessible.ButtonMenu
            Accessible.onPressAction: songMenu.open()
            contentItem: Item {
                implicitWidth: 22
                implicitHeight: 22
                AppIcon { anchors.centerIn: parent; iconName: "more_vert"; iconSize: 22; color: root.subtitleColor }
            }
            onClicked: songMenu.open()
            FocusRing { shown: moreButton.visualFocus; radius: width / 2; inset: 0 }
            SongQueueMenu {
                id: songMenu
                objectName: "songTileMenu"
                y: moreButton.height
                x: UiTheme.mirrored ? 0 : moreButton.width - width
                songs: root.song
            }
        }

        ToolButton {
            id: removeButton
            objectName: "songTileRemove"
            visible: root.removeAction !== null && root.removeAction !== undefined
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTrId("tooltip_remove")
            Accessible.name: qsTrId("tooltip_remove")
            Accessible.onPressAction: root.removeAction()
            contentItem: WidgetIcon { name: "close"; size: 20; color: root.subtitleColor }
            onClicked: root.removeAction()
            FocusRing { shown: removeButton.visualFocus; radius: width / 2; inset: 0 }
        }
    }
}
