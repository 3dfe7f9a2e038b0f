import QtQuick
import Tembro

// The current theme's background with the content on top. The painted scene of a theme is loaded from
// AppTheme.backgroundScene; a theme without one shows its base colour.
Item {
    id: root
    default property alias content: contentHolder.data
    // What frosted panels on top of the content blur: the scene without the content.
    readonly property Item scene: sceneLayer

    Item {
        id: sceneLayer
        anchors.fill: parent

        Rectangle {
            anchors.fill: parent
            color: UiTheme.background
        }
        Loader {
            objectName: "themeScene"
            anchors.fill: parent
            source: AppThemeManager.current.backgroundScene
            active: source.toString().length > 0
        }
    }

    Item {
        id: contentHolder
        anchors.fill: parent
    }
}
