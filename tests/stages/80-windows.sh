#!/usr/bin/env bash
# The Windows edition, cross-built (scripts/build-windows) and run under Wine on this machine:
# the Windows tests (tests/windows) pass; the headless replays of the native tests' scripts
# give the same snapshots, pixel for pixel, and the same sound, sample for sample, as the
# native program; its window shows the replay's title screen; --report and --xlsx read the
# results file the Windows program wrote as the native program reads it; its class server
# takes two Chromium pupils' passes and shows them on its dashboard; the installer
# installs silently for the user, the installed program runs a pass, and the uninstaller
# takes the program away and leaves the results.
#
#   bash tests/stages/80-windows.sh        # after ./test has built build/
#
# Wine's own folder is build-windows/wine (made on the first run); what the checks wrote is
# kept in build-windows/stage/ afterwards.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
scripts/install-packages build test window web windows
cmake --build build --target zumplek same_picture window_picture >/dev/null
# The page goes into the Windows edition and is what its class server sends.
[[ -f build-web/zumplek.html ]] || scripts/build-web
[[ -d node_modules ]] || npm ci
native=$root/build/zumplek

started=$(date +%s)
scripts/build-windows --tests
echo "80-windows: the cross build took $(( $(date +%s) - started )) s"

out=$root/build-windows
exe=$out/build/zumplek.exe
work=$out/stage
rm -rf "$work"
mkdir -p "$work"

export WINEPREFIX=$out/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
# Wine names Linux files in the locale's encoding; the texts stay English.
export LC_ALL=C.UTF-8 LANGUAGE=
wine=/usr/lib/wine/wine64
[[ -x "$wine" ]] || wine=$(command -v wine64 || command -v wine)
if [[ ! -e "$WINEPREFIX/system.reg" ]]; then
    "$wine" wineboot -i >/dev/null 2>&1
    wineserver -w
fi
xvfb_pid=""
openbox_pid=""
source tests/window/x_session.sh  # start_x_session and stop
trap 'wineserver -k 2>/dev/null || true; stop "${openbox_pid:-}"; stop "${xvfb_pid:-}"' EXIT

fail() {
    echo "80-windows: FAILED: $*" >&2
    echo "80-windows: what the checks wrote is in $work" >&2
    exit 1
}

# The Windows user's folders under Wine, as Linux paths.
windows_user=$(cd "$WINEPREFIX/drive_c/users" && ls -d */ | grep -vx 'Public/' | head -n1)
windows_home=$WINEPREFIX/drive_c/users/${windows_user%/}
local_app_data=$windows_home/AppData/Local

# A path of this machine as the Windows program sees it (Wine's drive Z: is /).
windows_path() { echo "Z:${1//\//\\}"; }

# --- The Windows build's own tests (tests/windows), under Wine. ---
ctest --test-dir "$out/build" -L windows --output-on-failure --timeout 300 ||
    fail "the Windows tests failed"

# The shipped settings, with a results file in the program's data folder.
sed 's/^#RESULTS_FILE = /RESULTS_FILE = /' config/zumplek.conf >"$work/zumplek.conf"
grep -q '^RESULTS_FILE = ' "$work/zumplek.conf" || fail "config/zumplek.conf names no RESULTS_FILE"
rm -rf "$local_app_data/zumplek"

# --- The headless replays: the native tests' scripts, the same keys on both systems. ---
replays=(examples/pupil_pass.txt)
for script in "${replays[@]}"; do
    name=$(basename "$script" .txt)
    mkdir -p "$work/$name/linux" "$work/$name/windows"
    (cd "$work/$name/linux" &&
        XDG_DATA_HOME=$work/$name/linux-data "$native" --config "$work/zumplek.conf" \
            --headless --script "$root/$script" --audio-out pass.wav >stdout.txt 2>stderr.txt) ||
        fail "the native replay of $script ended with $?"
    (cd "$work/$name/windows" &&
        "$wine" "$exe" --config "$(windows_path "$work/zumplek.conf")" --headless \
            --script "$(windows_path "$root/$script")" --audio-out pass.wav >stdout.txt 2>stderr.txt) ||
        fail "the Windows replay of $script ended with $? ($(cat "$work/$name/windows/stderr.txt"))"
    snapshots=0
    for picture in "$work/$name/linux"/*.png; do
        [[ -e "$picture" ]] || continue
        other=$work/$name/windows/$(basename "$picture")
        [[ -e "$other" ]] || fail "$script: the Windows replay made no $(basename "$picture")"
        "$root/build/tests/window/same_picture" "$picture" "$other" || fail "$script: $(basename "$picture") differs from the native replay's"
        snapshots=$((snapshots + 1))
    done
    [[ $snapshots -gt 0 ]] || fail "$script: the native replay made no snapshot"
    cmp -s "$work/$name/linux/pass.wav" "$work/$name/windows/pass.wav" ||
        fail "$script: the Windows replay's sound differs from the native one's"
    echo "80-windows: $script: $snapshots snapshots and the sound as on Linux"
done

# --- Bad input and names beyond ASCII: the same messages as on Linux. ---
# A settings file as Notepad saves "Unicode": UTF-16 with its byte order mark.
{ printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$work/zumplek.conf"; } >"$work/utf16.conf"
set +e
"$native" --config "$work/utf16.conf" --headless --script "$root/examples/pupil_pass.txt" \
    >/dev/null 2>"$work/utf16.linux.txt"
linux_status=$?
"$wine" "$exe" --config "$(windows_path "$work/utf16.conf")" --headless \
    --script "$(windows_path "$root/examples/pupil_pass.txt")" >/dev/null 2>"$work/utf16.windows.txt"
windows_status=$?
set -e
[[ $linux_status -ne 0 && $windows_status -eq $linux_status ]] ||
    fail "a UTF-16 settings file: the native program ended with $linux_status, the Windows one with $windows_status"
# The same message, but for how each system writes the file's path.
tr -d '\r' <"$work/utf16.windows.txt" | sed "s|$(windows_path "$work/utf16.conf" | sed 's/\\/\\\\/g')|$work/utf16.conf|" \
    >"$work/utf16.windows.shown.txt"
grep -q 'UTF-16' "$work/utf16.linux.txt" || fail "the native program's message names no UTF-16: $(cat "$work/utf16.linux.txt")"
cmp -s "$work/utf16.linux.txt" "$work/utf16.windows.shown.txt" ||
    fail "a UTF-16 settings file: the Windows message differs: $(cat "$work/utf16.windows.shown.txt")"
# Settings in a folder named with Ő, results into a folder of Ádám's.
mkdir -p "$work/Ő mappa" "$work/Ádám eredményei"
results_in_names=$(windows_path "$work/Ádám eredményei/eredmények.csv")
sed "s|^RESULTS_FILE = .*|RESULTS_FILE = ${results_in_names//\\/\\\\}|" \
    "$work/zumplek.conf" >"$work/Ő mappa/zumplek.conf"
(cd "$work" && "$wine" "$exe" --config "$(windows_path "$work/Ő mappa/zumplek.conf")" --headless \
    --script "$(windows_path "$root/examples/pupil_pass.txt")" >/dev/null 2>"$work/names.err") ||
    fail "settings and results in folders named with Ő and Ádám: $(cat "$work/names.err")"
grep -q ',Kovács Győző,' "$work/Ádám eredményei/eredmények.csv" 2>/dev/null ||
    fail "the pass's row is not in the results file of Ádám's folder"
echo "80-windows: a UTF-16 settings file is refused as on Linux; Ő and Ádám in folder names"

# --- The drill in a real window: Wine's own window on an X server without a screen. ---
start_x_session
# Wine's desktop started without a display: a new one, on this X server.
wineserver -k 2>/dev/null || true
wineserver -w
SDL_AUDIODRIVER=dummy "$wine" "$exe" --window --config "$(windows_path "$work/zumplek.conf")" \
    >"$work/window.out" 2>"$work/window.err" &
shown=false
for _ in $(seq 300); do
    window=$(xdotool search --name '^ZUMPLEK$' 2>/dev/null | head -n1 || true)
    if [[ -n "$window" ]] && import -window "$window" "png:$work/window.png" 2>/dev/null &&
        "$root/build/tests/window/window_picture" "$work/window.png" \
            "$work/pupil_pass/linux/title.png" "$work/window.scaled.png" >"$work/window.compare" 2>&1; then
        shown=true
        break
    fi
    sleep 0.1
done
$shown || fail "the window did not show the title screen of the replay within 30 s: $(cat "$work/window.compare" 2>/dev/null)"
echo "80-windows: the window shows the title screen as the replay does"
wineserver -k
wineserver -w
stop "$openbox_pid"
stop "$xvfb_pid"

# --- The results file the Windows program wrote, read by both editions' --report. ---
results_name=$(sed -n 's/^RESULTS_FILE = //p' "$work/zumplek.conf" | tr -d '\r')
results=$local_app_data/zumplek/$results_name
[[ -s "$results" ]] || fail "the Windows replay wrote no results file under %LOCALAPPDATA%\\zumplek"
cp "$results" "$work/results.csv"
"$native" --report "$work/results.csv" >"$work/report.linux.txt" ||
    fail "the native --report ended with $?"
"$wine" "$exe" --report "$(windows_path "$work/results.csv")" >"$work/report.windows.txt" ||
    fail "the Windows --report ended with $?"
tr -d '\r' <"$work/report.windows.txt" >"$work/report.windows.lf.txt"
cmp -s "$work/report.linux.txt" "$work/report.windows.lf.txt" ||
    fail "the Windows --report prints otherwise than the native one ($(diff "$work/report.linux.txt" "$work/report.windows.lf.txt" | head -n5))"
"$wine" "$exe" --report "$(windows_path "$work/results.csv")" \
    --xlsx "$(windows_path "$work/report.xlsx")" >/dev/null || fail "--xlsx ended with $?"
"$native" --report "$work/results.csv" --xlsx "$work/report.linux.xlsx" >/dev/null
tests/report/read_spreadsheet.py "$work/report.xlsx" >"$work/xlsx.windows.txt" ||
    fail "the Windows spreadsheet could not be read"
tests/report/read_spreadsheet.py "$work/report.linux.xlsx" >"$work/xlsx.linux.txt"
cmp -s "$work/xlsx.linux.txt" "$work/xlsx.windows.txt" ||
    fail "the Windows spreadsheet holds otherwise than the native one"
echo "80-windows: --report and --xlsx as on Linux"

# --- The class server under Wine on loopback, with Chromium pupils from the Linux side. ---
ZUMPLEK_WINDOWS=$exe ZUMPLEK_WINE=$wine node --test tests/browser/windows/server.test.mjs \
    >"$work/server.tap" 2>&1 || fail "the class server under Wine: $(grep -v '^ *at ' "$work/server.tap" | tail -n 30)"
wineserver -k 2>/dev/null || true
wineserver -w
echo "80-windows: the class server under Wine took two pupils' passes from Chromium"

# --- The installer: silent, per user; the installed program runs a pass; the uninstaller. ---
installed=$local_app_data/Programs/ZUMPLEK
menu="$windows_home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/ZUMPLEK"
"$wine" "$out/zumplek-setup.exe" /S || fail "the installer ended with $?"
wineserver -w
[[ -f "$installed/bin/zumplek.exe" ]] || fail "the installer put no program into $installed"
for entry in "ZUMPLEK gyakorlás" "ZUMPLEK gyakorlás ablakban" "ZUMPLEK eredmények" \
             "ZUMPLEK osztályszerver"; do
    [[ -f "$menu/$entry.lnk" ]] || fail "the Start menu has no entry \"$entry\""
done
mkdir -p "$work/installed"
(cd "$work/installed" &&
    "$wine" "$installed/bin/zumplek.exe" --headless --script "$(windows_path "$root/examples/pupil_pass.txt")" \
        >stdout.txt 2>stderr.txt) || fail "the installed program ended with $?"
cmp -s "$work/installed/results.png" "$work/pupil_pass/windows/results.png" ||
    fail "the installed program's pass differs from the built one's"
"$wine" "$installed/uninstall.exe" /S || fail "the uninstaller ended with $?"
wineserver -w
[[ ! -e "$installed/bin" ]] || fail "the uninstaller left the program in $installed"
[[ ! -e "$menu" ]] || fail "the uninstaller left the Start-menu entries"
[[ -s "$results" ]] || fail "the uninstaller took the teacher's results"
echo "80-windows: the installer and the uninstaller under Wine"
echo "80-windows: passed in $(( $(date +%s) - started )) s"
