pragma Singleton
import QtQuick
import Tembro

// The app-wide colour roles of the current theme. Every role eases to a new theme over 200 ms so the
// whole window recolours together.
Item {
    id: ui
    readonly property AppTheme theme: AppThemeManager.current
    readonly property int themeAnimationMs: 200

    property color background: theme.backgroundColor
    property color primary: theme.primaryColor
    property color secondary: theme.secondaryColor
    property color card: theme.cardColor
    property color cardBorder: theme.cardBorderColor
    property color text: theme.textColor
    property color subtitle: theme.subtitleColor
    property color icon: theme.iconColor
    property color sliderActive: theme.sliderActiveColor
    property color sliderInactive: theme.sliderInactiveColor
    property color glow: theme.glowColor
    readonly property color sliderOverlay: Qt.rgba(primary.r, primary.g, primary.b, 0.2)

    // The colour scheme's fixed roles.
    readonly property color contentOnPrimary: "#000000"
    readonly property color contentOnSecondary: "#000000"
    readonly property color error: "#CF6679"
    readonly property color contentOnError: "#000000"
    readonly property color surface: card
    readonly property color contentOnSurface: "#FFFFFF"
    readonly property color schemeBackground: "#121212"
    readonly property color contentOnBackground: "#FFFFFF"

    // Cards: flat, rounded, outlined.
    readonly property int cardRadius: 18
    readonly property int cardElevation: 0

    readonly property var titleGradient: theme.titleGradientColors
    readonly property bool titleGradientDiagonal: theme.titleGradientDiagonal
    readonly property var albumGradient: theme.albumGradientColors
    readonly property bool albumGradientDiagonal: theme.albumGradientDiagonal

    readonly property string fontFamily: AppUi.fontFamily
    readonly property bool mirrored: AppUi.layoutMirrored
    // Wrapped text sets lineHeight to this, so the lines of tall scripts (Nastaliq) do not touch.
    readonly property real lineHeight: AppUi.lineHeight

    Behavior on background { ColorAnimation { duration: ui.themeAnimationMs } }
    Behavior on primary { ColorAnimation { duration: ui.themeAnimationMs } }
    Behavior on secondary { ColorAnimation { duration: ui.themeAnimationMs } }
    Behavior on card { ColorAnimation { duration: ui.themeAnimationMs } }
    Behavior on cardBorder { ColorAnimation { duration: ui.themeAnimationMs } }
    Behavior on text { ColorAnimation { duration: ui.themeAnimationMs } }
    Behavior on subtitle { ColorAnimation { duration: ui.themeAnimationMs } }
    Behavior on icon { ColorAnimation { duration: ui.themeAnimationMs } }
    Behavior on sliderActive { ColorAnimation { duration: ui.themeAnimationMs } }
    Behavior on sliderInactive { ColorAnimation { duration: ui.themeAnimationMs } }
    Behavior on glow { ColorAnimation { duration: ui.themeAnimationMs } }

    function withAlpha(c, a) { return Qt.rgba(c.r, c.g, c.b, c.a * a) }

    // Names from the user's files (songs, folders, albums) written in Latin letters keep the Latin face
    // in a language whose own face is very tall (Nastaliq): their lines then fit rows and cards as in
    // every other language, and only Urdu names take Urdu line heights.
    readonly property string latinFontFamily: "Poppins"
    function fontForText(text) {
        if (fontFamily !== "Noto Nastaliq Urdu" || /[\u0600-\u06FF\u0750-\u077F\u08A0-\u08FF\uFB50-\uFDFF\uFE70-\uFEFF]/.test(text || ""))
            return fontFamily
        return latinFontFamily
    }

    // How far a one-line label moves down so that its letters, not its line box, are centred: the label
    // sits with its icon or in its chip by this (Nastaliq's box reaches far above its letters).
    function inkShift(label) {
        return AppUi.inkShift(label.font, label.text, label.height / 2 - label.baselineOffset)
    }
    // How far a one-line label's letters reach above its top (Nastaliq's tallest words do): the room to
    // keep above it.
    function inkAbove(label) {
        return Math.max(0, AppUi.inkAboveBaseline(label.font, label.text) - label.baselineOffset)
    }
}
