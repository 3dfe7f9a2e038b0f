#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test (unit, integration, audio, D-Bus, UI), then the
# guards: the suite again under AddressSanitizer and UndefinedBehaviorSanitizer (screenshot tests left
# out, see README) and every fuzz target once over its corpus. TEMBRO_GUARDS=0 skips the guards. Extra
# arguments go to both ctest runs.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$here/scripts/install-deps.sh"

times=()
step() { # step NAME COMMAND...: runs the command and notes how long it took
  local name=$1 start=$SECONDS
  shift
  "$@"
  times+=("$name $(minutes $((SECONDS - start)))")
}
report() { echo "test.sh times: ${times[*]:-none}"; }
trap report EXIT

step build configure_and_build -DTEMBRO_BUILD_TESTS=ON
mkdir -p "$BUILD_DIR/test-artifacts"
# Screenshot tests need a real X server with software OpenGL; everything else runs offscreen.
run_ctest() { (cd "$1" && shift && xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure "$@"); }
step tests run_ctest "$BUILD_DIR" -j "$JOBS" "$@"

if [ "${TEMBRO_GUARDS:-1}" != 0 ]; then
  # The build runs instrumented tools of its own (the SVG renderer); they are not what is under test.
  build_guards() { configure_guard_build && ASAN_OPTIONS=detect_leaks=0 cmake --build "$GUARD_BUILD_DIR" -j "$JOBS"; }
  step sanitizer-build build_guards
  mkdir -p "$GUARD_BUILD_DIR/test-artifacts"
  sanitizer_env
  # Screenshot tests only render pictures (the normal run checks them); the formatting and packaging
  # checks do not depend on how the code was compiled.
  step sanitizer-tests run_ctest "$GUARD_BUILD_DIR" -j "$JOBS" \
    -E 'Screenshot|format_check|desktop_entry_valid|metainfo_valid|package_lint|^fuzz_corpus_' "$@"
  step fuzz-corpus run_ctest "$GUARD_BUILD_DIR" -j "$JOBS" -L fuzz "$@"
fi
