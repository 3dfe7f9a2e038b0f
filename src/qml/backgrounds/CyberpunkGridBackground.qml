import Tembro

SceneBackground {
    scene: "CyberpunkGridBackground"
}
