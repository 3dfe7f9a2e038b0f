import Tembro

SceneBackground {
    scene: "EmberBackground"
}
