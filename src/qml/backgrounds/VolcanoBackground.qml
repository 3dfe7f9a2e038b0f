import Tembro

SceneBackground {
    scene: "VolcanoBackground"
}
