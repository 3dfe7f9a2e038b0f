import Tembro

SceneBackground {
    scene: "DarkRedBackground"
}
