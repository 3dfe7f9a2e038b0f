pragma Singleton
import QtQuick

// Pushed pages (the player, an album, a playlist …) go onto the app's route stack through here, so a
// view deep inside the main navigation need not know where the stack lives.
QtObject {
    // Set by the app root once its stack exists.
    property var stack: null
    // Pages that want the back gesture first (a library folder that is open, say) register a
    // function here; it answers true when it handled the gesture.
    property var backHandlers: []

    // Space presses the button that has the keyboard's focus (Tab reaches every control); anywhere
    // else it plays and pauses. Buttons are told apart by a property only they have.
    function spaceIsFree(focusItem) {
        return !focusItem || !focusItem.hasOwnProperty("autoRepeat")
    }

    function push(source, properties) {
        if (!stack)
            return null
        return stack.push(source, properties || {})
    }

    function pop() {
        if (stack && stack.depth > 1)
            stack.pop()
    }

    function addBackHandler(handler) {
        backHandlers = backHandlers.concat([handler])
    }

    function removeBackHandler(handler) {
        backHandlers = backHandlers.filter(h => h !== handler)
    }

    // The system back: the newest handler that takes it wins; otherwise a pushed page closes.
    // Answers false when nothing took it, so the main navigation can act.
    function back() {
        for (let i = backHandlers.length - 1; i >= 0; --i) {
            if (backHandlers[i]())
                return true
        }
        if (stack && stack.depth > 1 && stack.currentItem && stack.currentItem.objectName !== "mainNavigation") {
            stack.pop()
            return true
        }
        return false
    }
}
