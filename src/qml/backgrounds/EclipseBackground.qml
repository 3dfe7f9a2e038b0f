import Tembro

SceneBackground {
    scene: "EclipseBackground"
}
