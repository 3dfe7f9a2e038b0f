import QtQuick
import Tembro

// The current theme's background with the content on top: the theme's base colour with its painted
// scene (AppTheme.backgroundScene) over it.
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
        SceneBackground {
            objectName: "themeScene"
            anchors.fill: parent
            scene: AppThemeManager.current.backgroundScene
        }
    }

    Item {
        id: contentHolder
        anchors.fill: parent
    }
}
