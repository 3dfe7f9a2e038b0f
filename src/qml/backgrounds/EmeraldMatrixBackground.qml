import Tembro

SceneBackground {
    scene: "EmeraldMatrixBackground"
}
