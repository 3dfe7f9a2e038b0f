import Tembro

SceneBackground {
    scene: "FrostGlassBackground"
}
