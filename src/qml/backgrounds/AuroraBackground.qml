import Tembro

SceneBackground {
    scene: "AuroraBackground"
}
