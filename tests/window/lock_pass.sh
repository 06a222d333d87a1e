#!/usr/bin/env bash
# The classroom lock and the start-up message box, in real windows on an X server without a
# screen (Xvfb) with a window manager (openbox) and the Hungarian layout:
#   - a settings file with a mistake, standard error on a file: the message box shows, titled
#     in the teacher's language, and holds the program until it is closed (exit code 1);
#     the same mistake headless opens no box;
#   - --open-report with no results file in the settings tells why in a message box too;
#   - LOCK = true: the window's close button, Alt+F4, Ctrl+C, Ctrl+Pause, SIGINT, SIGQUIT and
#     SIGTSTP leave the drill running and not stopped; the pass goes on, and the quit word ends
#     it with exit code 0;
#   - LOCK = true: the quit word typed as the name at the title screen ends the drill (exit
#     code 0) and leaves no row;
#   - a row the record cannot take (past a size limit, as a full disk): at the quit word the
#     rescue file beside the record is named on standard error and in a message box, and holds
#     the pass; the record is left as it was;
#   - LOCK = true: SIGTERM still ends the drill, with exit code 0;
#   - LOCK = true with FULLSCREEN = true: F11 leaves the window full screen (without the lock it
#     leaves full screen);
#   - a window destroyed from outside, or its connection killed, ends the drill (locked, with a
#     capture) with exit code 1 and a message of its own, and leaves no capture behind;
#   - LOCK = true: a minimised window comes back at once; without the lock it stays minimised;
#   - without the lock the close button ends the drill, and so does SIGQUIT, with exit code 0.
#
#   tests/window/lock_pass.sh BUILD_DIR
#
# Logs are kept in BUILD_DIR/lock-pass/ afterwards.
set -euo pipefail
export LC_ALL=C.UTF-8

build=$(cd "${1:?usage: lock_pass.sh BUILD_DIR}" && pwd)
zumplek=$build/zumplek

work=$(mktemp -d)
xvfb_pid=""
openbox_pid=""
drill_pid=""

source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
cleanup() {
    stop "$drill_pid"
    stop "$openbox_pid"
    stop "$xvfb_pid"
    rm -rf "$build/lock-pass"
    mkdir -p "$build/lock-pass"
    cp -r "$work"/. "$build/lock-pass"/ 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

fail() {
    echo "lock pass: FAILED: $*" >&2
    [[ -s "$work/drill.err" ]] && sed 's/^/  drill: /' "$work/drill.err" >&2
    exit 1
}
for tool in Xvfb openbox xdotool setxkbmap xprop xwininfo; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/packages/window.txt)"
done
[[ -x "$zumplek" ]] || fail "build $zumplek first"

# --- The X server, the window manager, the layout ---------------------------------------------
start_x_session

# The drill's first visible window within 10 s, or nothing. (Found by its class: SDL gives the
# title as UTF-8 text, which xdotool's name search does not read.)
find_window() {
    local found=""
    for _ in $(seq 100); do
        found=$(xdotool search --onlyvisible --classname '^zumplek$' 2>/dev/null | head -n1 || true)
        [[ -n "$found" ]] && break
        sleep 0.1
    done
    echo "$found"
}
focus() {
    for _ in $(seq 50); do
        [[ "$(xdotool getactivewindow 2>/dev/null || true)" == "$1" ]] && return 0
        xdotool windowactivate "$1" 2>/dev/null || true
        sleep 0.1
    done
    fail "window $1 never got the focus"
}
# Fails unless the drill still runs $2 seconds after $1.
still_runs() {
    sleep "$2"
    kill -0 "$drill_pid" 2>/dev/null || fail "the drill ended after $1, though the lock is on"
    echo "lock pass: $1 left the drill running"
}
# Waits up to 10 s for the drill's end; fails unless its exit code is $2.
ends_with() {
    for _ in $(seq 100); do
        kill -0 "$drill_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$drill_pid" 2>/dev/null && fail "the drill still runs 10 s after $1"
    local status=0
    wait "$drill_pid" || status=$?
    drill_pid=""
    [[ $status -eq $2 ]] || fail "after $1 the drill ended with exit code $status, not $2"
    echo "lock pass: $1 ended the drill with exit code $2"
}
# Clicks the close button of openbox's frame around window $1: the rightmost button of its
# title bar, 11 pixels in from the frame's right edge and 10 down from its top.
click_close_button() {
    local frame frame_x frame_y frame_width
    frame=$(xwininfo -children -id "$1" | awk '/Parent window id/ { print $4 }')
    frame_x=$(xwininfo -id "$frame" | awk '/Absolute upper-left X/ { print $4 }')
    frame_y=$(xwininfo -id "$frame" | awk '/Absolute upper-left Y/ { print $4 }')
    frame_width=$(xwininfo -id "$frame" | awk '/Width:/ { print $2 }')
    xdotool mousemove $((frame_x + frame_width - 11)) $((frame_y + 10))
    sleep 0.3
    xdotool click 1
}
start_drill() {
    env -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
        "$zumplek" "$@" >"$work/drill.out" 2>"$work/drill.err" &
    drill_pid=$!
}

# The window named exactly $1 in the whole tree within 10 s, or nothing. (xdotool cannot match
# the box's name: SDL gives it as UTF-8 text, which xwininfo reads.)
find_box() {
    local found=""
    for _ in $(seq 100); do
        found=$(xwininfo -root -tree 2>/dev/null | awk -v name="\"$1\":" \
            'index($0, name) { print $1; exit }')
        [[ -n "$found" ]] && break
        sleep 0.1
    done
    echo "$found"
}

# --- A start-up failure shows a message box ---------------------------------------------------
# Deep in folders, so that the message's one line would be wider than the screen unbroken.
deep="$work/$(printf 'a-folder-of-the-teacher-%s/' 1 2 3 4 5 6 7 8)"
mkdir -p "$deep"
printf 'RESTART_WORD = pim\nQUIT_WRD = hoxa\n' >"$deep/bad.conf"
start_drill --config "$deep/bad.conf"
box=$(find_box "ZUMPLEK cannot start")
[[ -n "$box" ]] || fail "no message box showed for a bad settings file"
xprop -id "$box" WM_NAME | grep -q '"ZUMPLEK cannot start"' || fail "the box has another title"
# The box's window exists a moment before the window manager maps it.
for _ in $(seq 100); do
    xwininfo -id "$box" 2>/dev/null | grep -q 'Map State: IsViewable' && break
    sleep 0.1
done
xwininfo -id "$box" | grep -q 'Map State: IsViewable' || fail "the box is not on the screen"
box_width=$(xwininfo -id "$box" | awk '/^ *Width:/ { print $2 }')
screen_width=$(xwininfo -root | awk '/^ *Width:/ { print $2 }')
((box_width <= screen_width)) || fail "the box is $box_width pixels wide on a $screen_width-pixel screen"
grep -q "bad.conf:2: unknown setting" "$work/drill.err" || fail "standard error lacks the message"
still_runs "the message box showed" 1
# Its button takes Return; the box is a dialog of no application the window manager knows, so
# it gets the keyboard's focus directly.
xdotool windowfocus "$box" 2>/dev/null || true
sleep 0.3
xdotool key Return
ends_with "Return in the message box" 1

# --- --open-report from the menu: no results file set shows the reason in a box -------------
printf 'RESTART_WORD = pim\nQUIT_WORD = hoxa\n' >"$work/no-results.conf"
env -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$zumplek" --open-report --config "$work/no-results.conf" \
    >"$work/open.out" 2>"$work/open.err" &
open_pid=$!
box=$(find_box "ZUMPLEK cannot show the results")
[[ -n "$box" ]] || fail "no message box showed for --open-report without a results file"
grep -q "RESULTS_FILE is not set" "$work/open.err" || fail "standard error lacks why the page is missing"
for _ in $(seq 100); do
    xwininfo -id "$box" 2>/dev/null | grep -q 'Map State: IsViewable' && break
    sleep 0.1
done
xdotool windowfocus "$box" 2>/dev/null || true
sleep 0.3
xdotool key Return
open_code=0
wait "$open_pid" || open_code=$?
((open_code == 1)) || fail "--open-report without a results file ended with $open_code"
echo "lock pass: --open-report without a results file told it in a box and ended with 1"

echo "wait 1" >"$work/wait.txt"
start=$SECONDS
start_drill --headless --script "$work/wait.txt" --config "$deep/bad.conf"
ends_with "a headless start with a bad settings file" 1
xwininfo -root -tree | grep -q '"ZUMPLEK cannot start":' && fail "a headless run opened a message box"
((SECONDS - start < 10)) || fail "the headless failure took $((SECONDS - start)) s"

# --- The lock: closing, Alt+F4 and the break keys are ignored; the quit word ends -------------
printf 'RESTART_WORD = pim\nQUIT_WORD = hoxa\nLOCK = true\nRESULTS_FILE = %s\n' \
    "$work/results.csv" >"$work/lock.conf"
start_drill --config "$work/lock.conf"
window=$(find_window)
[[ -n "$window" ]] || fail "no ZUMPLEK window showed"
focus "$window"

click_close_button "$window"
still_runs "the close button" 1.5
focus "$window"
xdotool key alt+F4
still_runs "Alt+F4" 1.5
focus "$window"
xdotool type --delay 15 "Anna"
xdotool key ctrl+c ctrl+Pause ctrl+Scroll_Lock
still_runs "Ctrl+C, Ctrl+Pause and Ctrl+Scroll Lock" 1
kill -INT "$drill_pid"
still_runs "SIGINT" 1
kill -QUIT "$drill_pid"
still_runs "SIGQUIT" 1
kill -TSTP "$drill_pid"
still_runs "SIGTSTP" 1
# The state is the field after the name in parentheses: T when stopped.
[[ "$(sed 's/.*) //' "/proc/$drill_pid/stat" | cut -d' ' -f1)" != T ]] ||
    fail "SIGTSTP stopped the locked drill"
# Minimised, the locked drill comes back at once (its clock would run on out of sight).
xdotool windowminimize "$window"
sleep 0.5
for _ in $(seq 100); do
    xwininfo -id "$window" | grep -q 'Map State: IsViewable' && break
    sleep 0.1
done
xwininfo -id "$window" | grep -q 'Map State: IsViewable' || fail "the locked drill stayed minimised"
focus "$window"

# The pass goes on: the name, the start key, 30 answers, then the quit word.
# The start key, then every question answered right, each judgement passed with Enter.
answer_every_question() {
    local answer
    xdotool type --delay 15 k
    xdotool key Return
    for answer in H He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca Fe Cu Zn Br Ag Sn I Au Hg Pb; do
        xdotool type --delay 15 "$answer"
        xdotool key --delay 15 Return Return
    done
}
xdotool key Return
answer_every_question
for _ in $(seq 100); do
    [[ -s "$work/results.csv" ]] && break
    sleep 0.1
done
grep -q '^[0-9T:-]*,Anna,0,' "$work/results.csv" ||
    fail "the pass did not reach the results screen: $(cat "$work/results.csv" 2>/dev/null)"
xdotool key ctrl+c
still_runs "Ctrl+C at the final prompt" 1
xdotool type --delay 15 hoxa
xdotool key Return
ends_with "the quit word" 0
grep -q "STOP in module ZUMPLEK" "$work/drill.out" || fail "no stop report after the quit word"

# --- The lock: the quit word typed as the name at the title screen ends the drill, no row -----
printf 'RESTART_WORD = pim\nQUIT_WORD = hoxa\nLOCK = true\nRESULTS_FILE = %s\n' \
    "$work/title.csv" >"$work/title.conf"
start_drill --config "$work/title.conf"
window=$(find_window)
[[ -n "$window" ]] || fail "no ZUMPLEK window showed for the quit word at the title screen"
focus "$window"
xdotool type --delay 15 hoxa
xdotool key Return
ends_with "the quit word as the name at the title screen" 0
grep -q "STOP in module ZUMPLEK" "$work/drill.out" || fail "no stop report after the title's quit word"
if [[ -s "$work/title.csv" ]] && grep -qv '^date_time,' "$work/title.csv"; then
    fail "the quit word at the title screen left a row: $(cat "$work/title.csv")"
fi

# --- A row the record could not take: at the quit word its rescue file is named in a box ------
# The record is already past the size limit the drill runs under (as a full disk would be).
printf 'RESTART_WORD = pim\nQUIT_WORD = hoxa\nRESULTS_FILE = %s\n' "$work/record.csv" \
    >"$work/record.conf"
{
    printf 'date_time,name,errors,time,mark,answered,time_up,wrong_symbols,class\r\n'
    for _ in $(seq 30); do printf '2026-12-23T09:41:05,Anna,0,00:04:10,5,30,no,,7.b\r\n'; done
} >"$work/record.csv"
cp "$work/record.csv" "$work/record.before"
env -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    /bin/sh -c 'ulimit -f 1; trap "" XFSZ; exec "$0" "$@"' "$zumplek" --config "$work/record.conf" \
    >"$work/drill.out" 2>"$work/drill.err" &
drill_pid=$!
window=$(find_window)
[[ -n "$window" ]] || fail "no ZUMPLEK window showed for the full record"
focus "$window"
xdotool type --delay 15 "Béla"
xdotool key Return
answer_every_question
for _ in $(seq 100); do
    grep -q "cannot save the results" "$work/drill.err" && break
    sleep 0.1
done
grep -q "cannot save the results in $work/record.csv" "$work/drill.err" ||
    fail "the failed save was not told on standard error"
xdotool type --delay 15 hoxa
xdotool key Return
box=$(find_box "ZUMPLEK: results not saved")
[[ -n "$box" ]] || fail "no message box named the rescue file"
rescue=$(sed -n 's/^zumplek: 1 result could not be saved in .*; it is kept in \(.*\)$/\1/p' \
    "$work/drill.err")
[[ "$rescue" == "$work"/record-unsaved-*.csv ]] || fail "standard error names no rescue file beside the record"
grep -q ',Béla,0,' "$rescue" || fail "the rescue file lacks the pass: $(cat "$rescue")"
cmp -s "$work/record.csv" "$work/record.before" || fail "the record was changed"
for _ in $(seq 100); do
    xwininfo -id "$box" 2>/dev/null | grep -q 'Map State: IsViewable' && break
    sleep 0.1
done
still_runs "the rescue file's message box showed" 0.5
xdotool windowfocus "$box" 2>/dev/null || true
sleep 0.3
xdotool key Return
ends_with "Return in the rescue file's message box" 0

# --- The lock: SIGTERM still ends ---------------------------------------------------------------
start_drill --config "$work/lock.conf"
window=$(find_window)
[[ -n "$window" ]] || fail "no ZUMPLEK window showed the second time"
kill -TERM "$drill_pid"
ends_with "SIGTERM" 0

# --- Full screen: the lock keeps it, F11 leaves it only without the lock ----------------------
is_full_screen() {
    xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN &&
        xwininfo -id "$1" | grep -Eq 'Width: +1024$'
}
for lock in true false; do
    printf 'RESTART_WORD = pim\nQUIT_WORD = hoxa\nLOCK = %s\nFULLSCREEN = true\n' "$lock" \
        >"$work/full.conf"
    start_drill --config "$work/full.conf"
    window=$(find_window)
    [[ -n "$window" ]] || fail "no full-screen window showed (LOCK = $lock)"
    for _ in $(seq 100); do
        is_full_screen "$window" && break
        sleep 0.1
    done
    is_full_screen "$window" || fail "the window is not full screen at the start (LOCK = $lock)"
    focus "$window"
    xdotool key F11
    sleep 1
    if [[ $lock == true ]]; then
        is_full_screen "$window" || fail "F11 left full screen under the lock"
        echo "lock pass: F11 left the locked drill full screen"
    else
        is_full_screen "$window" && fail "F11 did not leave full screen without the lock"
        echo "lock pass: F11 left full screen without the lock"
    fi
    kill -TERM "$drill_pid"
    ends_with "SIGTERM in full screen" 0
done

# --- What the lock cannot stop: the window destroyed, or its connection killed, from outside --
# The drill ends through its closing steps, with exit code 1 and its own message (not Xlib's),
# and the capture it was making is dropped with its temporary.
declare -A lost_message=(
    [windowclose]="zumplek: another program destroyed the window"
    [windowkill]="zumplek: the connection to the display was broken (another program killed \
the window, or the display ended)"
)
for how in windowclose windowkill; do
    mkdir -p "$work/$how"
    start_drill --config "$work/lock.conf" --audio-out "$work/$how/capture.wav"
    window=$(find_window)
    [[ -n "$window" ]] || fail "no ZUMPLEK window showed before $how"
    xdotool "$how" "$window"
    ends_with "xdotool $how" 1
    [[ "$(cat "$work/drill.err")" == "${lost_message[$how]}" ]] ||
        fail "after $how standard error is not the drill's own message"
    [[ -z "$(ls -A "$work/$how")" ]] || fail "after $how a capture was left: $(ls -A "$work/$how")"
done

# --- Without the lock the same click on the close button ends the drill ----------------------
printf 'RESTART_WORD = pim\nQUIT_WORD = hoxa\n' >"$work/open.conf"
start_drill --config "$work/open.conf"
window=$(find_window)
[[ -n "$window" ]] || fail "no ZUMPLEK window showed without the lock"
focus "$window"
click_close_button "$window"
ends_with "the close button without the lock" 0

# --- Without the lock SIGQUIT ends the drill as SIGTERM does, through its closing steps -------
start_drill --config "$work/open.conf"
window=$(find_window)
[[ -n "$window" ]] || fail "no ZUMPLEK window showed for SIGQUIT"
# Without the lock a window minimises as any other.
xdotool windowminimize "$window"
for _ in $(seq 50); do
    xwininfo -id "$window" | grep -q 'Map State: IsViewable' || break
    sleep 0.1
done
xwininfo -id "$window" | grep -q 'Map State: IsViewable' && fail "the open drill did not minimise"
kill -QUIT "$drill_pid"
ends_with "SIGQUIT without the lock" 0
