#!/usr/bin/env bash
# Builds one libFuzzer target and runs it for a while:  scripts/fuzz.sh NAME SECONDS
# NAME is a file tests/fuzz/fuzz_NAME.cpp (lrc, rss, station_json, ...). New inputs collect in
# build-asan/fuzz-corpus/NAME, crashes in build-asan/fuzz-artifacts/; a crash worth keeping goes into
# tests/fuzz/corpus/NAME/ once fixed, so every test run replays it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
if [ $# -lt 2 ] || [ ! -f "$here/tests/fuzz/fuzz_$1.cpp" ]; then
  echo "usage: scripts/fuzz.sh NAME SECONDS   (NAME one of: $(cd "$here/tests/fuzz" && ls fuzz_*.cpp | sed 's/^fuzz_//; s/\.cpp$//' | tr '\n' ' '))" >&2
  exit 2
fi
name=$1
seconds=$2
shift 2

configure_guard_build
cmake --build "$GUARD_BUILD_DIR" -j "$JOBS" --target "fuzz_$name"

sanitizer_env
found="$GUARD_BUILD_DIR/fuzz-corpus/$name"
artifacts="$GUARD_BUILD_DIR/fuzz-artifacts"
mkdir -p "$found" "$artifacts"
dict=()
if [ -f "$here/tests/fuzz/$name.dict" ]; then dict=(-dict="$here/tests/fuzz/$name.dict"); fi
export QT_QPA_PLATFORM=offscreen TEMBRO_QUIET_LOG=1
exec "$GUARD_BUILD_DIR/tests/fuzz/fuzz_$name" "${dict[@]}" -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 -artifact_prefix="$artifacts/$name-" \
  "$@" "$found" "$here/tests/fuzz/corpus/$name"
