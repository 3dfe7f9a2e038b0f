import Tembro

SceneBackground {
    scene: "MidnightNeonBackground"
}
