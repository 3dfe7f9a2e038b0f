import Tembro

SceneBackground {
    scene: "GalaxyBackground"
}
