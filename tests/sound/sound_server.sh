# A PulseAudio server of the caller's own, for the sound stage and the benchmarks: a null sink
# "drill" at 48,000 Hz, mono, 16-bit, in a private runtime folder, with no daemon, no idle exit
# and no configuration but the modules named here. As root (CI) it warns that it is meant for a
# user, and runs. Source this file, then:
#   start_sound_server DIR    # exports XDG_RUNTIME_DIR, HOME and PULSE_SERVER; sets server_pid
#   stop_sound_server
# The server logs at debug level to DIR/server (underruns among it).

start_sound_server() {
    local dir=$1
    mkdir -m 700 "$dir/run"
    export XDG_RUNTIME_DIR=$dir/run HOME=$dir
    export PULSE_SERVER=unix:$dir/run/native
    cat >"$dir/server.pa" <<PA
load-module module-null-sink sink_name=drill rate=48000 channels=1 format=s16le
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/run/native
set-default-sink drill
PA
    pulseaudio --daemonize=no --exit-idle-time=-1 -n -F "$dir/server.pa" --use-pid-file=no \
        --disable-shm=yes --log-target=stderr --log-level=debug >"$dir/server" 2>&1 &
    server_pid=$!
    for _ in $(seq 100); do pactl info >/dev/null 2>&1 && return 0; sleep 0.05; done
    return 1
}

stop_sound_server() {
    [[ -n "${server_pid:-}" ]] || return 0
    kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    server_pid=""
}
