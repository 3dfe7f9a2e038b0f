import Tembro

SceneBackground {
    scene: "StarsBackground"
}
