import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tembro

// The home section: the title and a frosted panel holding the six tabs and their pages.
Item {
    id: root
    objectName: "homeScreen"

    property Item blurSource: null
    property real bottomInset: 0
    readonly property alias homeState: home

    HomeScreenState {
        id: home
    }

    // The library tab comes into view (made if it never was) and its search takes the keyboard.
    function focusLibrarySearch() {
        home.currentTab = 0
        const page = pagesRepeater.itemAt(0)
        if (!page)
            return
        page.visited = true
        if (page.item)
            page.item.focusSearch()
        else
            page.loaded.connect(() => page.item.focusSearch())
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 18
        anchors.bottomMargin: root.bottomInset
        spacing: 14

        GradientText {
            objectName: "homeTitle"
            Layout.alignment: Qt.AlignHCenter
            text: "Tembro Player"
            fontFamily: "Poppins"
            pointSize: 28
            bold: true
            colors: UiTheme.titleGradient
            diagonal: UiTheme.titleGradientDiagonal
        }

        FrostedPanel {
            objectName: "homePanel"
            Layout.fillWidth: true
            Layout.fillHeight: true
            blurSource: root.blurSource
            radius: 36
            blurRadius: 18
            tint: UiTheme.withAlpha(UiTheme.card, 0.14)
            borderColor: Qt.rgba(1, 1, 1, 0.035)
            borderWidth: 1
            shadowColor: "#26000000"
            shadowOffsetY: 6
            shadowBlur: 24

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 10
                spacing: 6

                // Keyed by language: a new language builds a fresh bar, so the tabs take the new widths.
                Loader {
                    id: tabBarLoader
                    objectName: "homeTabBarHost"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 54
                    property string key: home.tabBarKey
                    onKeyChanged: {
                        active = false
                        active = true
                    }
                    sourceComponent: ListView {
                        id: tabBar
                        objectName: "homeTabBar"
                        readonly property string key: tabBarLoader.key
                        orientation: ListView.Horizontal
                        boundsBehavior: Flickable.StopAtBounds
                        clip: true
                        spacing: 4
                        model: home.tabs
                        currentIndex: home.currentTab
                        highlightMoveDuration: 200
                        highlightResizeDuration: 200
                        highlightFollowsCurrentItem: true
                        highlight: Item {
                            Rectangle {
                                anchors.bottom: parent.bottom
                                width: parent.width
                                height: 3
                                radius: 1.5
                                color: UiTheme.primary
                            }
                        }
                        delegate: AbstractButton {
                            id: tab
                            required property var modelData
                            required property int index
                            readonly property bool selected: index === home.currentTab
                            objectName: "tab_" + modelData.name
                            height: ListView.view.height
                            leftPadding: 14
                            rightPadding: 14
                            hoverEnabled: true
                            focusPolicy: Qt.TabFocus
                            Accessible.role: Accessible.PageTab
                            Accessible.name: tabLabel.text
                            Accessible.onPressAction: home.currentTab = index
                            onClicked: home.currentTab = index
                            FocusRing { shown: tab.visualFocus; radius: 12; inset: 2 }

                            contentItem: Row {
                                spacing: 8
                                AppIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    iconName: tab.modelData.icon
                                    iconSize: 20
                                    color: tab.selected ? "#FFFFFF" : UiTheme.subtitle
                                }
                                Label {
                                    id: tabLabel
                                    textFormat: Text.PlainText
                                    anchors.verticalCenter: parent.verticalCenter
                                    anchors.verticalCenterOffset: UiTheme.inkShift(tabLabel)
                                    text: qsTrId(tab.modelData.labelKey)
                                    font.pointSize: 14
                                    font.weight: Font.DemiBold
                                    color: tab.selected ? "#FFFFFF" : UiTheme.subtitle
                                }
                            }
                            background: Rectangle {
                                radius: 12
                                color: tab.hovered && !tab.selected ? Qt.rgba(1, 1, 1, 0.07) : "transparent"
                            }
                        }
                    }
                }

                SwipeView {
                    id: pages
                    objectName: "homePages"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    currentIndex: home.currentTab
                    onCurrentIndexChanged: home.currentTab = currentIndex
                    // The current page is put back in view where the list cannot know where it went: a
                    // page change made while the section was hidden never got its scroll animation, and
                    // right to left the pages run from the right edge, which moves with the width (the
                    // window opening, a resize), the list's layout and a language change.
                    function keepCurrentInView() {
                        if (visible && !contentItem.moving)
                            contentItem.positionViewAtIndex(currentIndex, ListView.Beginning)
                    }
                    readonly property bool mirroredPages: UiTheme.mirrored
                    onVisibleChanged: keepCurrentInView()
                    onMirroredPagesChanged: Qt.callLater(keepCurrentInView)
                    onWidthChanged: if (UiTheme.mirrored) Qt.callLater(keepCurrentInView)
                    // (A new height lays the pages out again too: the mini player grows for a line of
                    // Nastaliq.)
                    onHeightChanged: if (UiTheme.mirrored) Qt.callLater(keepCurrentInView)
                    Connections {
                        target: pages.contentItem
                        // Right to left, the pages' origin moves as the list lays them out again.
                        function onOriginXChanged() {
                            if (UiTheme.mirrored)
                                Qt.callLater(pages.keepCurrentInView)
                        }
                    }

                    Repeater {
                        id: pagesRepeater
                        model: home.tabs
                        // A tab's page is made when the tab is first shown, so a tab nobody opens
                        // never scans the disk or asks the network.
                        delegate: Loader {
                            required property var modelData
                            property bool visited: false
                            id: pageLoader
                            // A page is no stop of its own for Tab; its controls are. A loader is a focus
                            // scope, and Tab still lands on it when entering the page: it passes the
                            // keyboard on in the direction of travel.
                            activeFocusOnTab: false
                            property Item focusNow: null
                            property Item focusBefore: null
                            Connections {
                                target: pageLoader.Window.window
                                function onActiveFocusItemChanged() {
                                    pageLoader.focusBefore = pageLoader.focusNow
                                    pageLoader.focusNow = pageLoader.Window.activeFocusItem
                                }
                            }
                            function holds(item) {
                                for (let up = item; up; up = up.parent)
                                    if (up === pageLoader)
                                        return true
                                return false
                            }
                            function passFocusOn() {
                                if (Window.activeFocusItem !== pageLoader)
                                    return
                                // Arriving from inside the page means Shift+Tab: go on backwards.
                                const from = focusNow === pageLoader ? focusBefore : focusNow
                                const backwards = from !== null && holds(from)
                                const next = nextItemInFocusChain(!backwards)
                                if (next && next !== pageLoader)
                                    next.forceActiveFocus(backwards ? Qt.BacktabFocusReason : Qt.TabFocusReason)
                            }
                            // Later, once the focus change that brought the keyboard here is complete: a control focused from
                            // inside it would not learn that the keyboard moved it (no ring).
                            onActiveFocusChanged: if (activeFocus) Qt.callLater(passFocusOn)
                            objectName: "page_" + modelData.name
                            // Only a page in view is shown: the list keeps the pages it has made beside
                            // the current one, out of sight but not hidden, and Tab would walk into their
                            // controls. During a slide both pages are in view.
                            readonly property real viewLeft: pages.contentItem.contentX
                            visible: x + width > viewLeft + 1 && x < viewLeft + pages.width - 1
                            active: visited
                            SwipeView.onIsCurrentItemChanged: if (SwipeView.isCurrentItem) visited = true
                            Component.onCompleted: if (SwipeView.isCurrentItem) visited = true
                            source: modelData.source.length > 0 ? modelData.source : "qrc:/Tembro/EmptyPage.qml"
                        }
                    }
                }
            }
        }
    }
}
