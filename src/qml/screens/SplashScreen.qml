import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Shapes
import Tembro

// The launch screen: logo and wordmark fade in over glowing circles, then it hands over.
Rectangle {
    id: splash
    objectName: "splashScreen"
    color: "#090B14"

    signal handover()

    readonly property alias state_: splashState
    property real master: 0
    property real glow: 0

    // Progress of @p v inside [a, b], clamped to 0 … 1.
    function interval(v, a, b) { return Math.max(0, Math.min(1, (v - a) / (b - a))) }
    function easeOut(t) { return 1 - Math.pow(1 - t, 3) }
    function easeIn(t) { return t * t * t }
    function easeOutBack(t) {
        const c1 = 1.70158, c3 = c1 + 1
        return 1 + c3 * Math.pow(t - 1, 3) + c1 * Math.pow(t - 1, 2)
    }

    readonly property real logoOpacity: easeOut(interval(master, 0.10, 0.45))
    readonly property real logoScale: 0.82 + 0.18 * easeOutBack(interval(master, 0.10, 0.60))
    readonly property real textOpacity: easeIn(interval(master, 0.45, 0.85))
    readonly property real pulse: Math.sin(2 * Math.PI * glow)

    SplashScreenState {
        id: splashState
        onHandover: splash.handover()
    }

    // The clocks start with the first frame on screen, not when the view is built: a slow first frame
    // must not eat into the time the splash is seen.
    property bool shown: false
    Connections {
        target: splash.Window.window
        enabled: !splash.shown
        function onFrameSwapped() {
            splash.shown = true
            splashState.start()
        }
    }

    NumberAnimation on master { from: 0; to: 1; duration: splashState.masterDuration; running: splash.shown }
    SequentialAnimation on glow {
        loops: Animation.Infinite
        running: splash.shown
        NumberAnimation { from: 0; to: 1; duration: splashState.glowDuration; easing.type: Easing.InOutSine }
        NumberAnimation { from: 1; to: 0; duration: splashState.glowDuration; easing.type: Easing.InOutSine }
    }

    // A soft radial blob: the colour in the centre fading out to the rim.
    component Blob: Shape {
        id: blob
        property color tint
        property real diameter
        // Where the solid centre ends and how strong the halo is halfway out, as fractions of the radius.
        property real solidTo: 0
        property real haloAlpha: 0.5
        width: diameter
        height: diameter
        ShapePath {
            strokeWidth: -1
            fillGradient: RadialGradient {
                centerX: blob.diameter / 2; centerY: blob.diameter / 2
                centerRadius: blob.diameter / 2
                focalX: blob.diameter / 2; focalY: blob.diameter / 2
                GradientStop { position: 0; color: blob.tint }
                GradientStop { position: blob.solidTo; color: blob.tint }
                GradientStop {
                    position: blob.solidTo + (1 - blob.solidTo) * 0.35
                    color: Qt.rgba(blob.tint.r, blob.tint.g, blob.tint.b, blob.tint.a * blob.haloAlpha)
                }
                GradientStop { position: 1; color: "transparent" }
            }
            PathAngleArc {
                centerX: blob.diameter / 2; centerY: blob.diameter / 2
                radiusX: blob.diameter / 2; radiusY: blob.diameter / 2
                startAngle: 0; sweepAngle: 360
            }
        }
    }

    // A pulsing glowing circle: a solid disc of the base diameter inside a halo as wide as its blur.
    component GlowCircle: Blob {
        property real baseDiameter
        property real baseOpacity
        readonly property real grow: 18 * splash.pulse
        readonly property real coreDiameter: baseDiameter + grow
        readonly property real blurRadius: 90 + grow
        diameter: coreDiameter + 2 * blurRadius
        solidTo: coreDiameter / diameter
        haloAlpha: 0.3
        anchors.centerIn: parent
        opacity: baseOpacity
    }

    Blob {
        tint: "#553F8CFF"; diameter: 280
        x: -diameter / 2 + 40; y: -diameter / 2 + 40
    }
    Blob {
        tint: "#55C84DFF"; diameter: 320
        x: splash.width - diameter / 2 - 40; y: splash.height - diameter / 2 - 40
    }

    Column {
        anchors.centerIn: parent
        spacing: 28

        Item {
            width: 300; height: 300
            anchors.horizontalCenter: parent.horizontalCenter
            GlowCircle { tint: "#5FA8FF"; baseDiameter: 190; baseOpacity: 0.28 }
            GlowCircle { tint: "#C45CFF"; baseDiameter: 170; baseOpacity: 0.22 }
            GlowCircle { tint: "#FF6FAF"; baseDiameter: 150; baseOpacity: 0.18 }

            Image {
                objectName: "app_logo"
                anchors.centerIn: parent
                width: 165; height: 165
                source: "qrc:/assets/images/tembro_player_logo.png"
                sourceSize: Qt.size(330, 330)
                smooth: true
                mipmap: true
                opacity: splash.logoOpacity
                scale: splash.logoScale
            }
        }

        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            opacity: splash.textOpacity

            GradientText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "TEMBRO PLAYER"
                // The wordmark keeps its own face in every language: it is the brand, not a translation.
                fontFamily: "Poppins"
                pointSize: 26
                bold: true
                letterSpacing: 3
                colors: ["#5FA8FF", "#C45CFF", "#FF6FAF"]
            }
            Label {
                textFormat: Text.PlainText
                objectName: "splashTagline"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTrId("splash_tagline")
                font.pointSize: 14
                font.letterSpacing: 2
                color: Qt.rgba(1, 1, 1, 0.7)
            }
        }
    }

    BusyIndicator {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 35
        width: 26; height: 26
        padding: 0
        running: true
        Material.accent: Qt.rgba(1, 1, 1, 0.7)
        opacity: 0.75
        NumberAnimation on opacity { from: 0.75; to: 1.0; duration: 1200; easing.type: Easing.InOutQuad; running: splash.shown }
    }
}
