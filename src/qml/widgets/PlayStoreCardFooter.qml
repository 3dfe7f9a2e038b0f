import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// The last lines of both share cards: "download now" and the store page written out.
ColumnLayout {
    id: footer
    property color ink: "white"
    property string link

    spacing: 2
    Label {
        textFormat: Text.PlainText
        objectName: "cardFooterDownload"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: qsTrId("download_now")
        color: footer.ink
        font.pixelSize: 13
        font.bold: true
    }
    Label {
        textFormat: Text.PlainText
        objectName: "cardFooterLink"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: footer.link
        color: UiTheme.withAlpha(footer.ink, 0.75)
        font.family: UiTheme.latinFontFamily
        font.pixelSize: 9
        wrapMode: Text.WrapAnywhere
        lineHeight: UiTheme.lineHeight
        maximumLineCount: 2
    }
}
