#!/usr/bin/env bash
# A pass through a real sound server: a PulseAudio server of this stage's own (a null sink at
# 48,000 Hz, mono, 16-bit, in a private runtime folder), the drill in a window (SDL's dummy
# video) playing into it, the sink's monitor recorded with parecord. The recording and the
# drill's own --audio-out capture must hold exactly the model's samples for every run of
# tones: a run on a device that opened again after a quiet spell, two chained wrong answers,
# a new run on a device still open, and the results screen's three tones on a device opened
# again, 1.5 s after the last answer (where a gap once showed). SOUND_KEEP=DIR keeps the
# recordings and the logs in DIR.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$PWD/build
check=$build/tests/sound/sound_check
for tool in pulseaudio parecord pactl; do
    command -v "$tool" >/dev/null || { echo "sound server: $tool is missing (scripts/packages/sound.txt)" >&2; exit 1; }
done
[[ -x "$build/zumplek" && -x "$check" ]] || { echo "sound server: build $build/zumplek and $check first" >&2; exit 1; }

work=$(mktemp -d /tmp/zumplek-sound-XXXXXX)
server_pid=""
record_pid=""
cleanup() {
    [[ -n "$record_pid" ]] && kill "$record_pid" 2>/dev/null && wait "$record_pid" 2>/dev/null
    stop_sound_server
    if [[ -n "${SOUND_KEEP:-}" ]]; then cp -r "$work"/. "$SOUND_KEEP"/; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "sound server: FAILED: $*" >&2
    for log in record drill.err; do
        [[ -s "$work/$log" ]] && { echo "-- $log" >&2; tail -20 "$work/$log" >&2; }
    done
    exit 1
}

source tests/sound/sound_server.sh
start_sound_server "$work" || fail "the server did not come up"

cat >"$work/zumplek.conf" <<EOF
RESTART_WORD = zorbimax
QUIT_WORD = quelvartok
EOF
symbols=(H He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca Fe Cu Zn Br Ag Sn I Au Hg Pb)
# The lines, as a pupil would type them, at a pupil's pace; each wrong answer is "x".
pass() {
    sleep 1.5          # the device, opened at the start, closes after a second of quiet
    echo "Hang Ildi"
    echo k
    echo x; echo       # question 1: a run on the device opened again
    sleep 0.5
    echo x; echo       # question 2, while the first tone sounds: it joins that run
    sleep 0.8          # both tones over, the device still open
    echo x; echo       # question 3: a new run on the open device
    sleep 2            # the device closes
    for symbol in "${symbols[@]:3:26}"; do echo "$symbol"; echo; done
    echo Pb
    sleep 1.5          # the results screen 1.5 s after the last answer
    echo
    sleep 1.5          # its three tones, on the device opened again
    echo quelvartok
}
wrong=1193:330
runs=("$wrong,$wrong" "$wrong" "2386:165,1193:165,795:165")
# One pass, recorded; the drill's capture must be exact every time. The server's recording
# may lose samples where the server itself ran short (an underrun, which it logs) on a busy
# machine: a pass whose recording is not exact is tried again, up to three times in all.
attempt() {
    rm -f "$work/recording.raw" "$work/capture.wav"
    parecord --device=drill.monitor --raw --format=s16le --rate=48000 --channels=1 \
        --latency-msec=10 "$work/recording.raw" 2>"$work/record" &
    record_pid=$!
    sleep 0.5
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=pulseaudio \
        timeout 60 "$build/zumplek" --config "$work/zumplek.conf" \
        --audio-out "$work/capture.wav" < <(pass) >"$work/drill.out" 2>"$work/drill.err" ||
        fail "the drill ended with $?"
    [[ ! -s "$work/drill.err" ]] || fail "the drill wrote to standard error"
    sleep 0.3
    kill "$record_pid"
    wait "$record_pid" 2>/dev/null || true
    record_pid=""
    echo "the drill's own capture:"
    "$build/tests/sound/sound_check" "$work/capture.wav" "${runs[@]}" | sed 's/^/  /' ||
        fail "the capture is not the model's samples"
    echo "recording from the server's monitor:"
    "$check" "$work/recording.raw" "${runs[@]}" | sed 's/^/  /'
}
for try in 1 2 3; do
    echo "pass $try"
    if attempt; then exit 0; fi
    echo "  the server logged $(grep -c 'underrun' "$work/server" || true) underrun lines so far"
done
fail "the recording is not the model's samples in three passes"
