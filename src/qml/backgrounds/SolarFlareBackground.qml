import Tembro

SceneBackground {
    scene: "SolarFlareBackground"
}
