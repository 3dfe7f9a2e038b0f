#!/usr/bin/env bash
# What the player costs while it sits there: CPU (% of one core) of the real program under Xvfb in each
# state, next to a bare `gst-launch-1.0 playbin` of the same song and Strawberry (another Qt player)
# measured in the same run, and the resident memory. Every program runs pinned to the same two cores
# (CORES, default the last two of the machine) in a 1280 x 800 window. The CPU figures are the
# process's own CPU time (utime + stime from /proc), not wall-clock shares, so other load on the
# machine slows the programs down but does not count against them; still, compare the rows of one run
# with each other, not with another run.
#
#   bench/idle_cpu.sh [PLAYER...]     (default: build-bench/src/tembro-player)
#   STATES="rest playbin" bench/idle_cpu.sh ...     (only those states)
#
# SECS (default 30) is the length of each measured window. Several players (say, a copy of the program
# before a change and after it) are measured in turn in every state, so their rows share the run.
#
# States: rest (home screen, nothing playing), library (the same with 20,000 songs in 200 folders
# listed: hard links of one short FLAC, scanned during a longer warm-up), playing (a FLAC given on the command line), glow
# (playing with beat-sync lighting on), player (the same with the player screen opened by a click on
# the mini player), minimized (playing with the glow, the window iconified as a window manager does),
# the same four with the accelerated renderer forced (rest-gl, glow-gl, player-gl, minimized-gl: on a
# machine without a GPU that is OpenGL on llvmpipe), strawberry-rest and strawberry-playing (when
# Strawberry is installed), and the bare playbin. The plain states run on the renderer the player
# chose itself. The "ui%" column is the CPU of the interface's own threads only (the GUI thread and
# Qt Quick's render thread, read per thread from /proc/PID/task), without the rasteriser's or the
# audio threads. Two more, not in the default set, measure the renderer's
# floor with bench/render_floor (next to the player, built with it): floor-clear (a window only cleared
# to a new colour 30 times a second) and floor-painted (one full-window painted item redrawn 30 times a
# second, the least an animated scene can cost). Environment: ROUNDS (default 1) repeats the whole set,
# alternating the states; THEME_SQL may hold extra SQL run on the preferences before each start.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
players=()
for p in "${@:-$here/build-bench/src/tembro-player}"; do
    p="$(realpath "$p")"
    [ -x "$p" ] || { echo "no player at $p" >&2; exit 1; }
    players+=("$p")
done
secs="${SECS:-30}"
rounds="${ROUNDS:-1}"
warmup=8

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A song long enough for every measured window, made here so nothing is fetched.
song="$work/song.flac"
gst-launch-1.0 -q audiotestsrc wave=pink-noise num-buffers=$(((warmup + secs + 30) * 44100 / 1024)) \
    ! audio/x-raw,rate=44100,channels=2 ! audioconvert ! flacenc ! filesink location="$song"

# Minimizes a window by id as a window manager does (Xvfb runs none): marks it iconic, then unmaps it.
cat >"$work/unmap.c" <<'EOF'
#include <X11/Xlib.h>
#include <stdlib.h>
int main(int argc, char** argv) {
    Display* d = XOpenDisplay(NULL);
    if (!d || argc < 2) return 1;
    Window w = (Window)strtoul(argv[1], NULL, 0);
    Atom wmState = XInternAtom(d, "WM_STATE", False);
    long iconic[2] = {3 /* IconicState */, 0};
    XChangeProperty(d, w, wmState, wmState, 32, PropModeReplace, (unsigned char*)iconic, 2);
    XUnmapWindow(d, w);
    XSync(d, False);
    XCloseDisplay(d);
    return 0;
}
EOF
cc -O1 -o "$work/unmap" "$work/unmap.c" -lX11

# Clicks at a point of the screen as a user does (XTest; its header is not needed for two calls).
cat >"$work/click.c" <<'EOF'
#include <X11/Xlib.h>
#include <stdlib.h>
int XTestFakeMotionEvent(Display*, int, int, int, unsigned long);
int XTestFakeButtonEvent(Display*, unsigned int, int, unsigned long);
int main(int argc, char** argv) {
    Display* d = XOpenDisplay(NULL);
    if (!d || argc < 3) return 1;
    XTestFakeMotionEvent(d, -1, atoi(argv[1]), atoi(argv[2]), 0);
    XSync(d, False);
    XTestFakeButtonEvent(d, 1, True, 50);
    XTestFakeButtonEvent(d, 1, False, 50);
    XSync(d, False);
    XCloseDisplay(d);
    return 0;
}
EOF
xtst="$(ls /usr/lib/*/libXtst.so* 2>/dev/null | head -1)"
cc -O1 -o "$work/click" "$work/click.c" -lX11 "$xtst"

# One X server for the whole run, at the size the goals are stated for.
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 10 display <&3 || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"

ticks="$(getconf CLK_TCK)"
cores="${CORES:-$(($(nproc) - 2)),$(($(nproc) - 1))}"
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }
# The CPU ticks so far of the GUI thread (the one named like the program) and the render thread.
ui_ticks() {
    local pid="$1" sum=0 t comm
    for t in /proc/"$pid"/task/*; do
        comm=$(cat "$t/comm" 2>/dev/null) || continue
        case "$comm" in
        tembro-player | QSGRenderThread | strawberry)
            sum=$((sum + $(sed 's/^.*) //' "$t/stat" 2>/dev/null | awk '{print $12 + $13}'))) ;;
        esac
    done
    echo "$sum"
}
rss_mb() { awk '/^VmRSS/ {printf "%.0f", $2 / 1024}' "/proc/$1/status"; }

# Frames the Qt Quick render loop has drawn so far, from its timing log (the OpenGL loop writes one;
# the software renderer's does not, and its fps column shows "-").
frames() { grep -ci "frame rendered" "$1" 2>/dev/null || true; }

# Runs "$@" in the background on the pinned cores, waits for the warm-up, measures for $secs, prints
# "cpu% ui% rssMB fps cpu-ms-per-frame". On a loaded machine a starved program draws fewer frames and so uses less CPU:
# the CPU per frame tells the programs apart where the percentage alone would not.
measure() {
    local setup="$1"
    shift
    local log="$work/render.log"
    QSG_RENDER_TIMING=1 taskset -c "$cores" "$@" >/dev/null 2>"$log" &
    local pid=$!
    sleep "${warmup_now:-$warmup}"
    [ -n "$setup" ] && $setup "$pid"
    sleep 1
    local t0 c0 u0 f0 t1 c1 u1 f1
    t0=$(date +%s.%N)
    c0=$(cpu_ticks "$pid")
    u0=$(ui_ticks "$pid")
    f0=$(frames "$log")
    sleep "$secs"
    c1=$(cpu_ticks "$pid")
    u1=$(ui_ticks "$pid")
    f1=$(frames "$log")
    t1=$(date +%s.%N)
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid" 2>/dev/null
        echo "died during the measurement (exit $?): $(tail -1 "$log")"
        return
    fi
    local rss
    rss=$(rss_mb "$pid")
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    awk -v c="$((c1 - c0))" -v u="$((u1 - u0))" -v hz="$ticks" -v t0="$t0" -v t1="$t1" -v r="$rss" \
        -v f="$((f1 - f0))" \
        'BEGIN { s = c / hz; printf "%6.1f %6.1f %6d %s %8s\n", 100 * s / (t1 - t0),
                 100 * u / hz / (t1 - t0), r,
                 (f > 0 ? sprintf("%6.1f", f / (t1 - t0)) : "     -"), (f > 0 ? sprintf("%.1f", 1000 * s / f) : "-") }'
}

minimize() {
    local id
    # By its class: the title follows the song, and a 1 × 1 client-leader window shares the app's name.
    # On a loaded machine the window may not be up after the warm-up yet: wait until it is shown.
    local id="" tries
    for ((tries = 0; tries < 40; tries++)); do
        id=$(xwininfo -root -tree | awk '/\("tembro-player" "tembro-player"\)/ {print $1; exit}')
        [ -n "$id" ] && xwininfo -id "$id" | grep -q IsViewable && break
        sleep 0.5
    done
    sleep 2
    [ -n "$id" ] && "$work/unmap" "$id"
}

# Opens the player screen with a click on the mini player's title (at 1280 x 800 it sits left of the
# middle, 130 pixels above the bottom edge).
open_player() {
    sleep 2
    "$work/click" 420 669
}

home_for() {
    local h="$work/home-$1"
    rm -rf "$h"
    mkdir -p "$h/Music" "$h/.local/share/tembro-player"
    echo "$h"
}

# The player's preferences before it starts: beat-sync lighting on or off.
prepare_prefs() {
    local h="$1" glow="$2"
    local db="$h/.local/share/tembro-player/preferences.sqlite"
    sqlite3 "$db" "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value BLOB);
                   INSERT OR REPLACE INTO prefs(key, type, value) VALUES('beatSyncLighting', 2, $glow);
                   ${THEME_SQL:-}"
}

run_player() {
    local player="$1" state="$2" h
    h=$(home_for "$state")
    local glow=0 args=() setup="" renderer="auto" warmup_now=""
    if [ "${state%-gl}" != "$state" ]; then
        renderer=accelerated
        state="${state%-gl}"
    fi
    case "$state" in
    rest) ;;
    library)
        # Hard links: 20,000 songs for the scanner, one file on the disk.
        gst-launch-1.0 -q audiotestsrc num-buffers=10 ! audio/x-raw,rate=44100,channels=2 ! audioconvert \
            ! flacenc ! filesink location="$h/one.flac"
        for ((d = 1; d <= 200; d++)); do
            mkdir "$h/Music/f$d"
            for ((f = 1; f <= 100; f++)); do ln "$h/one.flac" "$h/Music/f$d/s$f.flac"; done
        done
        warmup_now=60 ;;
    playing) args=("$song") ;;
    glow) args=("$song"); glow=1 ;;
    player) args=("$song"); glow=1; setup=open_player ;;
    minimized) args=("$song"); glow=1; setup=minimize ;;
    esac
    prepare_prefs "$h" "$glow"
    measure "$setup" env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME="$h" \
        TEMBRO_QUIET_LOG=1 TEMBRO_AUDIO_SINK="${TEMBRO_AUDIO_SINK:-fakesink sync=true}" \
        TEMBRO_RENDERER="$renderer" "$player" -geometry 1280x800+0+0 "${args[@]}"
}

# Strawberry at rest (an empty collection) or playing the same song, in a home of its own.
run_strawberry() {
    local state="$1" h args=()
    h=$(home_for "strawberry-$state")
    [ "$state" = playing ] && args=(--play "$song")
    measure "" env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME="$h" \
        strawberry -geometry 1280x800+0+0 "${args[@]}"
}

run_playbin() {
    measure "" gst-launch-1.0 -q playbin uri="file://$song" \
        audio-sink="${TEMBRO_AUDIO_SINK:-fakesink sync=true}" video-sink=fakesink
}

printf "%-18s %-24s %6s %6s %6s %6s %8s   (%ss each at 1280x800, cores %s)\n" state player "cpu%" "ui%" \
    "rssMB" fps "ms/frame" "$secs" "$cores"
all_states="rest library glow player minimized playbin rest-gl glow-gl player-gl minimized-gl strawberry-rest strawberry-playing"
for ((r = 1; r <= rounds; r++)); do
    for state in ${STATES:-$all_states}; do
        if [ "$state" = playbin ]; then
            printf "%-18s %-24s %s\n" "$state" gst-launch-1.0 "$(run_playbin)"
            continue
        fi
        if [ "${state#strawberry-}" != "$state" ]; then
            if command -v strawberry >/dev/null; then
                printf "%-18s %-24s %s\n" "$state" strawberry "$(run_strawberry "${state#strawberry-}")"
            else
                printf "%-18s %-24s %s\n" "$state" strawberry "not installed (apt-get install strawberry)"
            fi
            continue
        fi
        if [ "${state#floor-}" != "$state" ]; then
            floor="$(dirname "${players[0]}")/../bench/render_floor"
            [ -x "$floor" ] || { echo "no $floor: configure with -DTEMBRO_BUILD_BENCH=ON" >&2; exit 1; }
            printf "%-18s %-24s %s\n" "$state" render_floor "$(measure "" "$floor" 30 "${state#floor-}")"
            continue
        fi
        for player in "${players[@]}"; do
            printf "%-18s %-24s %s\n" "$state" "$(basename "$(dirname "$player")")/$(basename "$player")" \
                "$(run_player "$player" "$state")"
        done
    done
done
