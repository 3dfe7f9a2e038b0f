import Tembro

// The engine's entry point; the app root lives in KorvanePlayerApp.
KorvanePlayerApp {}
