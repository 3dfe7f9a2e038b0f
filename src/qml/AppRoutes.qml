pragma Singleton
import QtQuick

// Pushed pages (the player, an album, a playlist …) go onto the app's route stack through here, so a
// view deep inside the main navigation need not know where the stack lives. It imports nothing of the
// app's own module: a singleton that does depends on the module's other singletons, and UiTheme, which
// needs the module, would then depend back on it. Back handlers register with BackNavigation.
QtObject {
    // Set by the app root once its stack exists.
    property var stack: null

    // Space presses the button that has the keyboard's focus (Tab reaches every control); anywhere
    // else it plays and pauses. Buttons are told apart by a property only they have; other items that
    // act on Space (a list's current row) say so with "takesSpace".
    function spaceIsFree(focusItem) {
        return !focusItem || !(focusItem.hasOwnProperty("autoRepeat") || focusItem.takesSpace === true)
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
}
