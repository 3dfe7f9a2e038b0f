import QtQuick
import Qt5Compat.GraphicalEffects
import Tembro

// A fixed-size, rounded picture slot: the artwork from a web address (cached on disk) or a local
// song's cover, or the placeholder for anything else, while it loads, and when it fails.
Item {
    id: root

    property real songId: 0
    property string artworkUrl: ""
    property real radius: 8
    property color placeholderColor: "#7C5CFF"
    property Component placeholder: defaultPlaceholder

    readonly property bool showingPicture: !artwork.showPlaceholder && picture.status === Image.Ready

    ArtworkState {
        id: artwork
        songId: root.songId
        artworkUrl: root.artworkUrl
        pixelSize: Math.ceil(Math.max(root.width, root.height) * Screen.devicePixelRatio)
    }

    Item {
        id: content
        anchors.fill: parent
        // Rounded corners need the shader effect; the software renderer cannot draw it and would drop
        // the picture, so there the corners stay square.
        layer.enabled: root.radius > 0 && GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: content.width
                height: content.height
                radius: root.radius
            }
        }

        Loader {
            anchors.fill: parent
            active: !root.showingPicture
            sourceComponent: root.placeholder
        }

        Image {
            id: picture
            anchors.fill: parent
            source: artwork.source
            visible: root.showingPicture
            asynchronous: true
            cache: true
            fillMode: Image.PreserveAspectCrop
            sourceSize: Qt.size(Math.ceil(root.width * Screen.devicePixelRatio),
                                Math.ceil(root.height * Screen.devicePixelRatio))
            onStatusChanged: if (status === Image.Error) artwork.pictureFailed()
        }
    }

    Component {
        id: defaultPlaceholder
        Rectangle {
            radius: root.radius
            color: Qt.rgba(root.placeholderColor.r, root.placeholderColor.g, root.placeholderColor.b, 0.18)
            WidgetIcon {
                anchors.centerIn: parent
                name: "note"
                size: Math.min(parent.width, parent.height) * 0.45
                color: root.placeholderColor
            }
        }
    }
}
