# Shared by run.sh, test.sh and bench.sh: configure and build into $BUILD_DIR.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$here/build}"
JOBS="${JOBS:-$(nproc)}"
# ccache (the compiler launcher CMakeLists.txt sets) hashes paths relative to the checkout, so a fresh
# clone or another worktree reuses the objects an earlier build left.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

configure_and_build() {
  local extra=("$@")
  cmake -S "$here" -B "$BUILD_DIR" -G Ninja "${extra[@]}" >/dev/null
  cmake --build "$BUILD_DIR" -j "$JOBS"
}

# The guard build (test.sh, fuzz.sh): clang with AddressSanitizer and UndefinedBehaviorSanitizer, at
# -O1 without debug information (it only has to run the tests and name the functions in a report).
# One folder serves the sanitizer test run and the fuzz targets. Its warnings are errors, so a new
# warning stops the test command (the normal tree only shows them).
# It is a unity build: the files of a target are compiled a batch at a time, so the inline code of Qt,
# QCoro and GoogleTest is compiled once per batch instead of once per file; with the precompiled
# headers the tree takes 12 CPU minutes instead of 26. This tree is built from scratch far more often
# than it is edited. Files that cannot share a batch are listed, with the reason, in CMakeLists.txt and
# tests/CMakeLists.txt (SKIP_UNITY_BUILD_INCLUSION). The price: files of one batch are one translation
# unit, so AddressSanitizer's initialisation-order check no longer sees an order fault between them.
GUARD_BUILD_DIR="${GUARD_BUILD_DIR:-$here/build-asan}"

configure_guard_build() {
  cmake -S "$here" -B "$GUARD_BUILD_DIR" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" \
    -DTEMBRO_SANITIZE=ON -DTEMBRO_BUILD_FUZZ=ON -DTEMBRO_WERROR=ON -DCMAKE_UNITY_BUILD=ON "$@" >/dev/null
}

# Every sanitizer report ends the process with an error; leaks are reported at exit except the
# coroutine frames listed in lsan.supp.
sanitizer_env() {
  export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=0:check_initialization_order=1:suppressions=$here/scripts/asan.supp"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
}

# "12m03s" for a number of seconds.
minutes() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }
