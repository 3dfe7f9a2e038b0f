import Tembro

SceneBackground {
    scene: "BubblesBackground"
}
