import Tembro

SceneBackground {
    scene: "SunsetVibeBackground"
}
