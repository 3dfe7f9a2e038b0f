import Tembro

SceneBackground {
    scene: "AutumnBackground"
}
