#!/usr/bin/env bash
# Tones in a real window through a real sound server, for bench/run: PASSES pupil passes typed
# by xdotool into the drill's window (Xvfb on DISPLAY) playing into a PulseAudio null sink of
# this script's own, each recorded from the sink's monitor and compared sample for sample with
# the model (tests/sound/sound_check), the drill's own --audio-out capture too; and, from the
# drill's trace, the time from taking a key to the audio callback that hands the first sample
# of its tone to the server, with the device closed (opened for the tone) and already open.
#   bench/tone_server.sh BUILD_DIR WORK_DIR PASSES
# Prints "passes N recording_exact N capture_exact N" and one "latency closed|open MS" line
# per tone; the pass's details go to standard error.
set -euo pipefail
build=$1
work=$2
passes=$3
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tests/sound/sound_server.sh"
mkdir -p "$work/sound"
start_sound_server "$work/sound" || { echo "tone_server: no sound server" >&2; exit 1; }
app_pid=""
record_pid=""
finish() {
    [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null
    [[ -n "$record_pid" ]] && kill "$record_pid" 2>/dev/null
    stop_sound_server
}
trap finish EXIT
cat >"$work/sound/zumplek.conf" <<CONF
RESTART_WORD = zorbimax
QUIT_WORD = quelvartok
CONF
symbols=(H He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca Fe Cu Zn Br Ag Sn I Au Hg Pb)
# Four wrong answers: the first on a device opened for it, the second more than a second after
# the first one's tone (opened again), the third and fourth each within a second of the tone
# before (the device still open); the rest right at a steady pace; the results screen 1.5 s
# after the last answer (the device opened again).
wrong=1193:330
runs=("$wrong" "$wrong" "$wrong" "$wrong" "2386:165,1193:165,795:165")
recording_exact=0
capture_exact=0
for pass in $(seq "$passes"); do
    rm -f "$work/sound/recording.raw" "$work/sound/capture.wav" "$work/sound/trace.txt"
    parecord --device=drill.monitor --raw --format=s16le --rate=48000 --channels=1 \
        --latency-msec=10 "$work/sound/recording.raw" 2>/dev/null &
    record_pid=$!
    SDL_AUDIODRIVER=pulseaudio ZUMPLEK_TRACE=$work/sound/trace.txt "$build/zumplek" \
        --config "$work/sound/zumplek.conf" --audio-out "$work/sound/capture.wav" \
        </dev/null >/dev/null 2>"$work/sound/drill.err" &
    app_pid=$!
    window=$(timeout 20 xdotool search --sync --class zumplek | head -1)
    xdotool windowfocus --sync "$window"
    sleep 1.5
    xdotool type --delay 12 "Hang Ildi"
    xdotool key Return
    sleep 0.2
    xdotool type --delay 12 k
    xdotool key Return
    sleep 0.2
    for n in $(seq 30); do
        symbol=${symbols[n - 1]}
        case $n in 1 | 2 | 3 | 4) symbol=x ;; esac
        xdotool type --delay 12 "$symbol"
        xdotool key Return
        case $n in
            1) sleep 1.8 ;;
            2 | 3) sleep 0.8 ;;
            4) sleep 1.8 ;;
            *) sleep 0.02 ;;
        esac
        [[ $n -eq 30 ]] && sleep 1.5
        xdotool key Return
        sleep 0.02
    done
    sleep 1.5
    xdotool type --delay 12 quelvartok
    xdotool key Return
    for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
    sleep 0.3
    kill "$record_pid"
    wait "$record_pid" 2>/dev/null || true
    record_pid=""
    echo "pass $pass" >&2
    if "$build/tests/sound/sound_check" "$work/sound/recording.raw" "${runs[@]}" >&2; then
        recording_exact=$((recording_exact + 1))
    fi
    if "$build/tests/sound/sound_check" "$work/sound/capture.wav" "${runs[@]}" >&2; then
        capture_exact=$((capture_exact + 1))
    fi
    awk '$1 == "tone" { printf "latency %s %.3f\n", $4 == 1 ? "closed" : "open", ($3 - $2) / 1e6 }' \
        "$work/sound/trace.txt"
done
echo "passes $passes recording_exact $recording_exact capture_exact $capture_exact"
