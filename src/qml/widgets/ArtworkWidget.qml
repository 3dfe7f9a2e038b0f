import QtQuick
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

    readonly property bool showingPicture: !artwork.showPlaceholder && picture.status === RoundedPicture.Ready

    ArtworkState {
        id: artwork
        songId: root.songId
        artworkUrl: root.artworkUrl
        pixelSize: Math.ceil(Math.max(root.width, root.height) * Screen.devicePixelRatio)
    }

    Item {
        id: content
        anchors.fill: parent

        Loader {
            anchors.fill: parent
            active: !root.showingPicture
            sourceComponent: root.placeholder
        }

        // Rounded on the CPU, so both renderers show the corners.
        RoundedPicture {
            id: picture
            objectName: "artworkPicture"
            anchors.fill: parent
            radius: root.radius
            source: artwork.source
            visible: root.showingPicture
            sourceSize: Qt.size(Math.ceil(root.width * Screen.devicePixelRatio),
                                Math.ceil(root.height * Screen.devicePixelRatio))
            onStatusChanged: if (status === RoundedPicture.Error) artwork.pictureFailed()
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
