# Sourced by the window tests: an X server without a screen (Xvfb) with a window manager
# (openbox) and the Hungarian layout. The caller defines `fail` and `$work`; start_x_session
# sets xvfb_pid, openbox_pid and DISPLAY, and the caller stops both with `stop` when it ends.

# Ends process $1 (if any): TERM, then KILL after 3 s.
stop() {
    local pid=$1
    [[ -n "$pid" ]] || return 0
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 30); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
}

start_x_session() {
    # -displayfd takes a free display number; -noreset keeps the layout when the last client
    # leaves.
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 100); do
        [[ -s "$work/display" ]] && break
        kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
        sleep 0.1
    done
    [[ -s "$work/display" ]] || fail "Xvfb gave no display number within 10 s"
    DISPLAY=:$(head -n1 "$work/display")
    export DISPLAY

    openbox --config-file /etc/xdg/openbox/rc.xml >"$work/openbox.log" 2>&1 &
    openbox_pid=$!
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start"

    setxkbmap hu
    setxkbmap -query | grep -Eq '^layout: +hu$' || fail "the Hungarian layout is not active"
}
