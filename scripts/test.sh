#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test (unit, integration, audio, D-Bus, UI), then the
# guards: the suite again under AddressSanitizer and UndefinedBehaviorSanitizer (screenshot tests left
# out, see README) and every fuzz target once over its corpus. TEMBRO_GUARDS=0 skips the guards. Extra
# arguments go to both ctest runs.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$here/scripts/install-deps.sh"

times=()
# CPU seconds (user + system) of the finished child processes of this shell, from /proc: a figure that
# depends far less on what else loads the machine than the wall time does.
cpu_seconds() {
  local stat fields
  stat=$(</proc/$$/stat)
  read -r -a fields <<<"${stat##*) }"
  echo $(((fields[13] + fields[14]) / $(getconf CLK_TCK)))
}
step() { # step NAME COMMAND...: runs the command and notes its wall and CPU time
  local name=$1 start=$SECONDS cpu_start
  cpu_start=$(cpu_seconds)
  shift
  "$@"
  times+=("$name $(minutes $((SECONDS - start))) (cpu $(minutes $(($(cpu_seconds) - cpu_start))))")
}
report() { echo "test.sh times: ${times[*]:-none}"; }
trap report EXIT

# The benchmarks are built too (not run: scripts/bench.sh runs them), so one that no longer compiles fails here.
step build configure_and_build -DTEMBRO_BUILD_TESTS=ON -DTEMBRO_BUILD_BENCH=ON
mkdir -p "$BUILD_DIR/test-artifacts"
# Screenshot tests need a real X server with software OpenGL; everything else runs offscreen.
run_ctest() { (cd "$1" && shift && xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure "$@"); }
# One test per core by default. Much of a test's time is spent waiting (audio plays in real time, loopback
# servers answer late on purpose, timers run out), so TEST_JOBS=$((2 * nproc)) finishes sooner (the
# sanitizer run on two cores: 5m30s at -j2, 3m05s at -j4) — but on a many-core machine 30 tests at once
# starved timing-sensitive tests (see tests/flaky.txt), so the default stays at one per core.
TEST_JOBS="${TEST_JOBS:-$JOBS}"
# tests_retrying_listed DIR SKIP REPORT [CTEST ARGS]: runs the suite of DIR without the tests matching
# SKIP. A failure whose log matches REPORT (a sanitizer's) fails the run. A test that failed without one
# may have lost a race against a loaded machine: it gets one more try, and is named as flaky when it
# then passes (a test that fails twice fails the run). A retry must not hide a race for ever: every test
# that passes only on its retry is printed, one not yet in tests/flaky.txt (the list of races left to
# mend, each with its reason) marked as new. TEMBRO_STRICT_FLAKY=1 fails the run on a new one, for
# stress runs on a developer's machine; CI only reports it, so one lost race does not hold back a merge.
tests_retrying_listed() {
  local dir=$1 skip=$2 report=$3
  shift 3
  local log="$dir/tests.log" retry_log="$dir/tests-retry.log"
  run_ctest "$dir" -j "$TEST_JOBS" ${skip:+-E "$skip"} --output-log "$log" "$@" && return 0
  if [ -n "$report" ] && grep -qE "$report" "$log"; then
    return 1
  fi
  echo "Running the failed tests once more (no sanitizer report among the failures)."
  local retried=0
  run_ctest "$dir" ${skip:+-E "$skip"} --rerun-failed --output-log "$retry_log" "$@" || retried=1
  if [ -n "$report" ] && grep -qE "$report" "$retry_log"; then
    return 1
  fi
  local name unlisted=0
  while read -r name; do
    if awk -v name="$name" '$1 == name { found = 1 } END { exit !found }' "$here/tests/flaky.txt"; then
      echo "FLAKY: $name failed once, passed on retry (listed in tests/flaky.txt)"
    else
      echo "FLAKY (new): $name failed once, passed on retry, and is not listed in tests/flaky.txt"
      unlisted=1
    fi
  done < <(sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) \.+ +Passed.*/\1/p' "$retry_log")
  if [ "$unlisted" = 1 ]; then
    echo "A test that passes only on its retry is racing: mend it, or list it in tests/flaky.txt with the reason."
    [ "${TEMBRO_STRICT_FLAKY:-0}" = 1 ] && return 1
  fi
  return "$retried"
}
step tests tests_retrying_listed "$BUILD_DIR" "" "" "$@"

if [ "${TEMBRO_GUARDS:-1}" != 0 ]; then
  # The build runs instrumented tools of its own (the SVG renderer); they are not what is under test.
  build_guards() { configure_guard_build && ASAN_OPTIONS=detect_leaks=0 cmake --build "$GUARD_BUILD_DIR" -j "$JOBS"; }
  step sanitizer-build build_guards
  mkdir -p "$GUARD_BUILD_DIR/test-artifacts"
  sanitizer_env
  # Screenshot tests only render pictures (the normal run checks them), and the renderer-choice tests
  # start the player on a real X server with Mesa's OpenGL, whose own allocations LeakSanitizer reports
  # from unsymbolised driver code; the formatting and packaging checks do not depend on how the code
  # was compiled.
  sanitizer_tests() {
    local skip='Screenshot|RendererChoiceUi|format_check|desktop_entry_valid|metainfo_valid|package_lint|^fuzz_corpus_'
    local report='ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: UndefinedBehaviorSanitizer'
    tests_retrying_listed "$GUARD_BUILD_DIR" "$skip" "$report" "$@"
  }
  step sanitizer-tests sanitizer_tests "$@"
  step fuzz-corpus run_ctest "$GUARD_BUILD_DIR" -j "$TEST_JOBS" -L fuzz "$@"
fi
