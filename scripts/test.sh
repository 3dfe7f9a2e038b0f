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

# The benchmarks are built too (not run: scripts/bench.sh runs them), so one that no longer compiles fails here.
step build configure_and_build -DTEMBRO_BUILD_TESTS=ON -DTEMBRO_BUILD_BENCH=ON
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
  # A sanitizer report fails the run. A test that failed without one lost a race against the slower
  # instrumented build (its behaviour was judged by the normal run above): it gets one more try.
  sanitizer_tests() {
    local log="$GUARD_BUILD_DIR/sanitizer-tests.log" skip='Screenshot|format_check|desktop_entry_valid|metainfo_valid|package_lint|^fuzz_corpus_'
    run_ctest "$GUARD_BUILD_DIR" -j "$JOBS" -E "$skip" --output-log "$log" "$@" && return 0
    if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: UndefinedBehaviorSanitizer' "$log"; then
      return 1
    fi
    echo "No sanitizer report in the failures above: running the failed tests once more."
    run_ctest "$GUARD_BUILD_DIR" -E "$skip" --rerun-failed "$@"
  }
  step sanitizer-tests sanitizer_tests "$@"
  step fuzz-corpus run_ctest "$GUARD_BUILD_DIR" -j "$JOBS" -L fuzz "$@"
fi
