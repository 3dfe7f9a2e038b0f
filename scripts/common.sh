# Shared by run.sh, test.sh and bench.sh: configure and build into $BUILD_DIR.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$here/build}"
JOBS="${JOBS:-$(nproc)}"

configure_and_build() {
  local extra=("$@")
  cmake -S "$here" -B "$BUILD_DIR" -G Ninja "${extra[@]}" >/dev/null
  cmake --build "$BUILD_DIR" -j "$JOBS"
}
