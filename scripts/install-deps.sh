#!/usr/bin/env bash
# Installs every Debian and npm package that building, running and testing the player needs.
# Safe to run again: apt-get skips what is present, npm reuses its lock-free local folder.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

APT_PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache git
  # Qt 6.4
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-5compat-dev
  qt6-svg-dev qt6-tools-dev libqt6svg6 qt6-qpa-plugins qt6-wayland libgl-dev
  qml6-module-qtqml qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-shapes
  qml6-module-qtquick-dialogs qml6-module-qtqml-workerscript
  qml6-module-qtqml-models qml6-module-qt-labs-platform qml6-module-qtquick-particles
  # coroutines
  qcoro-qt6-dev
  # audio
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-tools gstreamer1.0-pulseaudio
  gstreamer1.0-alsa
  # data, storage, parsing
  nlohmann-json3-dev libpugixml-dev libsqlite3-dev sqlite3
  # audio tags and embedded covers
  libtag1-dev
  # tests and benchmarks (clang-format: the formatting check; clang and its runtime libraries: the
  # sanitizer build and the libFuzzer targets; libssl-dev: the test account server's password hashes)
  clang-format clang libclang-rt-dev libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libssl-dev
  xvfb xauth dbus dbus-x11 libxkbcommon-x11-0 libxcb-cursor0 mesa-utils libgl1-mesa-dri
  # the Debian package: manual page from --help, checks of the desktop entry, listing and package
  help2man desktop-file-utils appstream lintian
  # fonts
  fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
  # node for the bundled Poppins font
  nodejs npm
  # the account server: Argon2id password hashes, PostgreSQL storage; postgresql for its tests
  libsodium-dev libpq-dev postgresql
  # casting to UPnP/DLNA renderers (GUPnP), and the real renderer plus network tools the cast tests use
  libgupnp-1.6-dev libgupnp-av-1.0-dev libgssdp-1.6-dev gmediarender iproute2
  # the Flatpak manifest's check reads its YAML
  python3-yaml
  # the LLVM linker: links the test programs and benchmarks in a third of the time of the default one
  lld
  # EBU R128 loudness of songs without ReplayGain tags
  libebur128-dev
)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# node/npm may come from outside Debian on some machines; do not fight an existing install
if command -v npm >/dev/null 2>&1; then
  tmp=(); for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || tmp+=("$p"); done
  missing=("${tmp[@]}")
fi

if [ "${#missing[@]}" -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Poppins is bundled into the resources at build time from the npm registry.
fontdir="$here/third_party/npm"
if [ ! -d "$fontdir/node_modules/@fontsource/poppins" ]; then
  mkdir -p "$fontdir"
  (cd "$fontdir" && npm install --no-audit --no-fund --silent --prefix "$fontdir" @fontsource/poppins@5) \
    || echo "install-deps: Poppins font could not be installed; the system sans font is used instead"
fi
echo "install-deps: ready"
