#!/usr/bin/env bash
# One pupil's pass in a real window: an X server without a screen (Xvfb), a window manager
# (openbox), the Hungarian keyboard layout, and xdotool typing as the pupil would. Screenshots
# of the title screen, two question turns and the results screen, scaled back to 320 x 200,
# must match the headless replay of the same keys pixel for pixel, except the cells that show
# the clock (a real clock and the replay's virtual one differ there). F11 switches full screen
# on and off, a window of another shape shows the picture between black bars, and Alt+F4 ends
# the program with exit code 0. The desktop entry's two ways in: its main command opens full
# screen, and its action "Indítás ablakban" a window even when the settings say
# FULLSCREEN = true.
#
#   tests/window/window_pass.sh BUILD_DIR
#
# The screenshots, their scaled pictures, the replay's snapshots and the logs are kept in
# BUILD_DIR/window-pass/ afterwards, on a failure too.
set -euo pipefail
# xdotool reads the texts to type in the locale's encoding.
export LC_ALL=C.UTF-8

build=$(cd "${1:?usage: window_pass.sh BUILD_DIR}" && pwd)
zumplek=$build/zumplek
compare=$build/tests/window/window_picture

# How long one screen may take to show, in seconds.
STATE_TIMEOUT=15

# The clock's cells: the time spent on a question turn's status line, and the time on the
# results screen (row:first-last column).
QUESTION_CLOCK=19:28-35
RESULTS_CLOCK=10:3-10

work=$(mktemp -d)
xvfb_pid=""
openbox_pid=""
drill_pid=""

source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"

cleanup() {
    stop "$drill_pid"
    stop "$openbox_pid"
    stop "$xvfb_pid"
    keep
    rm -rf "$work"
}

keep() {
    local kept=$build/window-pass
    rm -rf "$kept"
    mkdir -p "$kept"
    cp -r "$work"/. "$kept"/ 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

fail() {
    echo "window pass: FAILED: $*" >&2
    echo "window pass: screenshots, replay and logs are kept in $build/window-pass" >&2
    if [[ -s "$work/drill.err" ]]; then
        echo "window pass: the drill's standard error:" >&2
        sed 's/^/  /' "$work/drill.err" >&2
    fi
    exit 1
}

for tool in Xvfb openbox xdotool setxkbmap xprop import; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/packages/window.txt)"
done
[[ -x "$zumplek" && -x "$compare" ]] || fail "build $zumplek and $compare first"

# --- The pass, one step a line, as the headless script writes it --------------------------
# The pupil's answers to the 30 questions; three are wrong.
answers=(H he Li Be B C N O F Ne Na Mg Al Si P s Cl Ar K Ca Fe Cu Zn Br Ag sn I Au Hg Pb)
steps=(
    "snapshot title"
    # Á, Ő and Ú have no code-page-437 form: they show as A, Ö and U, and the record keeps
    # the name as typed.
    "type Ádám Őrs Úrsula"
    "snapshot name"
    "key Enter"
    "snapshot instructions"
    "type k"
    "key Enter"
)
for i in "${!answers[@]}"; do
    steps+=("type ${answers[i]}" "key Enter")
    case $i in
        0) steps+=("snapshot right_answer") ;;
        1) steps+=("snapshot wrong_answer") ;;
    esac
    steps+=("key Enter")
done
steps+=("snapshot results")

# The cells masked in each snapshot.
masks_for() {
    case $1 in
        right_answer | wrong_answer) echo "--mask $QUESTION_CLOCK" ;;
        results) echo "--mask $RESULTS_CLOCK" ;;
    esac
}

settings=$work/zumplek.conf
printf 'RESTART_WORD = pim\nQUIT_WORD = hoxa\n' >"$settings"
# The window's own settings keep a results record; the replay keeps none.
window_settings=$work/window.conf
# An absolute path: a relative one is taken from $XDG_DATA_HOME/zumplek/.
printf 'RESTART_WORD = pim\nQUIT_WORD = hoxa\nRESULTS_FILE = %s\n' "$work/results.csv" >"$window_settings"

# --- The replay -------------------------------------------------------------------------------
mkdir -p "$work/replay" "$work/window"
printf '%s\n' "${steps[@]}" | sed 's/^snapshot \(.*\)/snapshot \1.png/' >"$work/replay.txt"
(cd "$work/replay" && "$zumplek" --headless --script ../replay.txt --config "$settings" </dev/null) \
    >"$work/replay.out" 2>"$work/replay.err" || fail "the headless replay ended with exit code $?"
for step in "${steps[@]}"; do
    [[ $step == snapshot\ * ]] || continue
    [[ -s "$work/replay/${step#snapshot }.png" ]] || fail "the replay wrote no ${step#snapshot }.png"
done

# --- The X server, the window manager, the layout ---------------------------------------------
start_x_session

# --- The drill in its window ------------------------------------------------------------------
env -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    "$zumplek" --config "$window_settings" >"$work/drill.out" 2>"$work/drill.err" &
drill_pid=$!

window=""
for _ in $(seq 100); do
    # By its class: in a UTF-8 locale SDL gives the title as UTF-8 text, which xdotool's name
    # search does not read.
    window=$(xdotool search --onlyvisible --classname '^zumplek$' 2>/dev/null | head -n1 || true)
    [[ -n "$window" ]] && break
    kill -0 "$drill_pid" 2>/dev/null || fail "the drill ended before its window showed"
    sleep 0.1
done
[[ -n "$window" ]] || fail "no ZUMPLEK window showed within 10 s"
# What a window manager and a task bar show: both title properties read ZUMPLEK.
for property in WM_NAME _NET_WM_NAME; do
    xprop -id "$window" "$property" | grep -q '= "ZUMPLEK"$' ||
        fail "the window's $property is not ZUMPLEK: $(xprop -id "$window" "$property")"
done
for _ in $(seq 50); do
    [[ "$(xdotool getactivewindow 2>/dev/null || true)" == "$window" ]] && break
    xdotool windowactivate "$window" 2>/dev/null || true
    sleep 0.1
done
[[ "$(xdotool getactivewindow)" == "$window" ]] || fail "the drill's window never got the focus"

# The drill's window's size, WIDTHxHEIGHT, and with "at" its place too: WIDTHxHEIGHT+X+Y.
window_size() {
    # shellcheck disable=SC2034  # xdotool names WINDOW and SCREEN too; kept local
    local WINDOW="" X="" Y="" WIDTH="" HEIGHT="" SCREEN=""
    eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)"
    if [[ ${1:-} == at ]]; then echo "${WIDTH}x${HEIGHT}+$X+$Y"; else echo "${WIDTH}x${HEIGHT}"; fi
}

# Waits until the window shows snapshot $1 of the replay (with its masks), screenshot by
# screenshot, keeping the last one as $2; fails with the last difference when it does not
# within STATE_TIMEOUT.
expect_picture() {
    local name=$1 shown=$2 report=""
    local shot=$work/window/$shown.png
    local deadline=$((SECONDS + STATE_TIMEOUT))
    while ((SECONDS < deadline)); do
        kill -0 "$drill_pid" 2>/dev/null || fail "the drill ended while $name was expected"
        if import -window "$window" "png:$shot" 2>"$work/import.err"; then
            # shellcheck disable=SC2046
            if report=$("$compare" "$shot" "$work/replay/$name.png" "$work/window/$shown.scaled.png" \
                $(masks_for "$name")); then
                echo "window pass: $shown matches the replay's $name ($(window_size))"
                return 0
            fi
        else
            report="import: $(cat "$work/import.err")"
        fi
        sleep 0.1
    done
    fail "the window did not show the replay's $name within $STATE_TIMEOUT s: $report"
}

# Waits until the window's size is $1 (WIDTHxHEIGHT, or WIDTHxHEIGHT+X+Y with $3 "at").
expect_size() {
    local size=""
    for _ in $(seq 50); do
        size=$(window_size "${3:-}")
        [[ "$size" == "$1" ]] && return 0
        sleep 0.1
    done
    fail "the window is $size, not $1, after $2"
}

# The pupil's keys, the same steps as the replay's. xdotool types through the X server's
# keyboard, so the Hungarian layout makes the letters. One xdotool call types the keys pressed
# so far and then a text (its "type" takes every argument after it as text).
pending_keys=()
press() {
    local keys=()
    [[ ${#pending_keys[@]} -gt 0 ]] && keys=(key --delay 15 "${pending_keys[@]}")
    [[ $# -gt 0 ]] && keys+=(type --delay 15 "$1")
    if [[ ${#keys[@]} -gt 0 ]]; then
        xdotool "${keys[@]}" 2>"$work/xdotool.err" ||
            fail "xdotool could not press ${keys[*]}: $(cat "$work/xdotool.err")"
    fi
    pending_keys=()
}
for step in "${steps[@]}"; do
    case $step in
        "snapshot "*)
            press
            expect_picture "${step#snapshot }" "${step#snapshot }"
            ;;
        "type "*) press "${step#type }" ;;
        "key Enter") pending_keys+=(Return) ;;
        *) fail "no xdotool form for the step '$step'" ;;
    esac
done

# The comparison tells screens apart: the name typed differs from the empty title screen.
if "$compare" "$work/window/name.png" "$work/replay/title.png" "$work/window/check.png" \
    >"$work/check.out"; then
    fail "the comparison found the window's name screen equal to the replay's title screen"
fi

# --- Full screen and back ---------------------------------------------------------------------
window_size=$(window_size)
xdotool key F11
expect_size 1024x768+0+0 "F11" at
expect_picture results results_fullscreen
xdotool key F11
expect_size "$window_size" "the second F11"
expect_picture results results_window_again

# --- A window of another shape: the picture stays 4:3, between black bars ---------------------
xdotool windowsize "$window" 900 500
expect_size 900x500 "resizing the window"
expect_picture results results_900x500

# --- Alt+F4 -----------------------------------------------------------------------------------
xdotool key alt+F4
for _ in $(seq 50); do
    kill -0 "$drill_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$drill_pid" 2>/dev/null && fail "the drill still runs 5 s after Alt+F4"
status=0
wait "$drill_pid" || status=$?
drill_pid=""
[[ $status -eq 0 ]] || fail "after Alt+F4 the drill ended with exit code $status"
echo "window pass: Alt+F4 ended the drill with exit code 0"

# --- The record keeps the name as typed ----------------------------------------------------------
[[ -s "$work/results.csv" ]] || fail "the drill wrote no results record"
grep -q $'^[0-9T:-]*,Ádám Őrs Úrsula,3,' "$work/results.csv" ||
    fail "the record does not hold the name as typed: $(cat "$work/results.csv")"
echo "window pass: the record holds \"Ádám Őrs Úrsula\" as typed"

# --- The desktop entry's commands, as written there, over the settings' FULLSCREEN -----------
desktop=$(dirname "${BASH_SOURCE[0]}")/../../packaging/zumplek.desktop
# The Exec line of the entry's group $1 ("Desktop Entry", "Desktop Action window").
exec_of() {
    sed -n "/^\[$1\]\$/,/^\[/s/^Exec=//p" "$desktop"
}
# The window's first size ($window_size, its place left to the window manager), or the whole
# screen at its corner.
for case in "Desktop Entry|false|1024x768+0+0|at" "Desktop Action window|true|$window_size|"; do
    IFS='|' read -r group fullscreen expected at <<<"$case"
    command_line=$(exec_of "$group")
    [[ $command_line == zumplek\ * || $command_line == zumplek ]] ||
        fail "the desktop entry's $group runs '$command_line', not zumplek"
    printf 'RESTART_WORD = pim\nQUIT_WORD = hoxa\nFULLSCREEN = %s\n' "$fullscreen" >"$work/desktop.conf"
    read -r -a words <<<"${command_line#zumplek}"
    env -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
        "$zumplek" "${words[@]}" --config "$work/desktop.conf" >"$work/drill.out" 2>"$work/drill.err" &
    drill_pid=$!
    window=""
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --classname '^zumplek$' 2>/dev/null | head -n1 || true)
        [[ -n "$window" ]] && break
        kill -0 "$drill_pid" 2>/dev/null || fail "'$command_line' ended before its window showed"
        sleep 0.1
    done
    [[ -n "$window" ]] || fail "'$command_line' showed no window within 10 s"
    expect_size "$expected" "'$command_line' with FULLSCREEN = $fullscreen" "$at"
    # A full screen that came late would be missed by the first look.
    sleep 1
    expect_size "$expected" "'$command_line' with FULLSCREEN = $fullscreen, a second later" "$at"
    echo "window pass: '$command_line' with FULLSCREEN = $fullscreen opened at $expected"
    stop "$drill_pid"
    wait "$drill_pid" 2>/dev/null || true
    drill_pid=""
done
