import Tembro

SceneBackground {
    scene: "OceanBackground"
}
