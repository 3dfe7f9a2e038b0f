import QtQuick
import QtQuick.Layouts
import Tembro

// The end of a playable row: its heart, then the play arrow. The heart is reached by mouse and
// touch; the keyboard walks the rows.
RowLayout {
    property alias song: heart.song
    property alias heartObjectName: heart.objectName

    spacing: 12

    FavoriteHeartButton {
        id: heart
        size: 24
        focusPolicy: Qt.NoFocus
        favoriteColor: "#FF4D6D"
        subtitleColor: UiTheme.subtitle
        hoverColor: UiTheme.withAlpha(UiTheme.text, 0.08)
    }
    AppIcon {
        Layout.rightMargin: 6
        iconName: "play_arrow"
        iconSize: 26
        // Play points the way time runs, in every script.
        color: UiTheme.primary
    }
}
