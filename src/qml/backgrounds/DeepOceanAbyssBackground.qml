import Tembro

SceneBackground {
    scene: "DeepOceanAbyssBackground"
}
