import Tembro

SceneBackground {
    scene: "RoyalAmethystBackground"
}
