import Tembro

SceneBackground {
    scene: "SakuraBackground"
}
