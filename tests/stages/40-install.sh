#!/usr/bin/env bash
# The installed program and its Debian package, from the build in build/:
#  - an install into a temporary prefix runs headless with the settings that come with it, and
#    with nothing else to find (the desktop's settings folders point at empty folders);
#  - the AppStream metainfo validates;
#  - the .deb holds the program, the settings as a conffile in /etc/xdg, the desktop entry,
#    the icons, the metainfo, the man page and the copyright; cpack warns of nothing, and
#    lintian finds no error and no missing hardening in it;
#  - installed with dpkg into a throwaway root, the program carries Debian's hardening
#    (hardening-check passes every test), a teacher's change to the conffile survives a
#    reinstall, and the program takes the words from it.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "40-install: $*" >&2
    exit 1
}

# A short pass: the name, the start, one answer after the six minutes, the time-up screen, then
# the quit word (the argument) at the results screen's final prompt.
write_pass() {
    cat >"$2" <<EOF
type Teszt Elek
key Enter
type k
key Enter
wait 370
type H
key Enter
key Enter
key Enter
type $1
key Enter
EOF
}

# Runs the program headless with the settings folders pointed at empty folders; standard input
# is /dev/null, which the program does not take as redirected input.
run_headless() {
    local program=$1 script=$2 out=$3
    shift 3
    mkdir -p "$work/empty/home" "$work/empty/config" "$work/empty/dirs"
    env HOME="$work/empty/home" XDG_CONFIG_HOME="$work/empty/config" \
        XDG_CONFIG_DIRS="$work/empty/dirs" "$@" "$program" --headless --script "$script" \
        </dev/null >"$out" 2>&1
}

expect_stop() {
    local what=$1 out=$2 rc=$3
    [[ $rc -eq 0 ]] || fail "$what ended with exit code $rc: $(cat "$out")"
    grep -q "STOP in module ZUMPLEK" "$out" || fail "$what did not end with the stop report: $(cat "$out")"
}

# (a) An install into a temporary prefix.
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/zumplek share/zumplek/zumplek.conf share/applications/zumplek.desktop \
    share/metainfo/zumplek.metainfo.xml share/man/man6/zumplek.6.gz share/doc/zumplek/copyright share/doc/zumplek/behaviour.md \
    share/icons/hicolor/{48x48,64x64,128x128,256x256}/apps/zumplek.png; do
    [[ -f "$prefix/$f" ]] || fail "the install into a prefix lacks $f"
done
for f in "$prefix"/bin/*; do
    [[ "$(basename "$f")" == zumplek ]] || fail "the install holds another program: $f"
done
version=$("$prefix/bin/zumplek" --version | sed -n 's/^zumplek //p')
[[ -n "$version" ]] || fail "the installed program names no version"
changelog=$(gzip -dc "$prefix/share/doc/zumplek/changelog.gz")
[[ "${changelog%%$'\n'*}" == "zumplek ($version) "* ]] ||
    fail "the changelog's latest entry is not for version $version (packaging/changelog)"
man_source=$(gzip -dc "$prefix/share/man/man6/zumplek.6.gz")
grep -q "^\.TH ZUMPLEK 6 .*\"zumplek $version\"" <<<"$man_source" ||
    fail "the man page does not name version $version"

write_pass hoxa "$work/pass.txt"
rc=0
run_headless "$prefix/bin/zumplek" "$work/pass.txt" "$work/out.txt" || rc=$?
expect_stop "the installed program" "$work/out.txt" "$rc"

# Without the copy that comes with it, the installed program has no settings to find.
mv "$prefix/share/zumplek/zumplek.conf" "$work/zumplek.conf.moved"
rc=0
run_headless "$prefix/bin/zumplek" "$work/pass.txt" "$work/out.txt" || rc=$?
[[ $rc -eq 1 ]] && grep -q "no settings file was found" "$work/out.txt" ||
    fail "without its settings the installed program did not stop at start: $(cat "$work/out.txt")"
mv "$work/zumplek.conf.moved" "$prefix/share/zumplek/zumplek.conf"

for size in 48 64 128 256; do
    file "$prefix/share/icons/hicolor/${size}x${size}/apps/zumplek.png" |
        grep -q "PNG image data, $size x $size," || fail "the ${size}x${size} icon is not $size x $size"
done
desktop-file-validate "$prefix/share/applications/zumplek.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/zumplek.metainfo.xml" >"$work/appstream.txt" 2>&1 ||
    fail "the AppStream metainfo does not validate: $(cat "$work/appstream.txt")"
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man6/zumplek.6.gz" 2>&1 >/dev/null)
[[ -z "$man_warnings" ]] || fail "the man page has faults: $man_warnings"

# (b) The Debian package.
deb="$build/zumplek_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
cmake --build "$build" --target package >"$work/cpack.txt" 2>&1 ||
    fail "the package could not be made: $(cat "$work/cpack.txt")"
[[ -f "$deb" ]] || fail "no $deb was made"
if grep -qi "warning" "$work/cpack.txt"; then
    fail "cpack warns: $(cat "$work/cpack.txt")"
fi

dpkg-deb --ctrl-tarfile "$deb" | tar -x -C "$work" ./conffiles
[[ "$(cat "$work/conffiles")" == /etc/xdg/zumplek/zumplek.conf ]] ||
    fail "the conffiles are not the settings file: $(cat "$work/conffiles")"
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/contents.txt"
for f in ./etc/xdg/zumplek/zumplek.conf ./usr/bin/zumplek ./usr/share/zumplek/zumplek.conf \
    ./usr/share/applications/zumplek.desktop ./usr/share/metainfo/zumplek.metainfo.xml \
    ./usr/share/man/man6/zumplek.6.gz \
    ./usr/share/doc/zumplek/copyright ./usr/share/doc/zumplek/changelog.gz \
    ./usr/share/icons/hicolor/{48x48,64x64,128x128,256x256}/apps/zumplek.png; do
    grep -qxF "$f" "$work/contents.txt" || fail "the package lacks $f"
done
dpkg-deb -f "$deb" Depends | grep -q "libsdl2" || fail "the package does not depend on SDL2"

lintian "$deb" >"$work/lintian.txt" 2>&1 || true
cat "$work/lintian.txt"
if grep -q "^E:" "$work/lintian.txt"; then
    fail "lintian finds errors in the package"
fi
if grep -q "hardening-" "$work/lintian.txt"; then
    fail "lintian finds hardening missing in the package"
fi

# Installed into a throwaway root: the conffile is registered, a teacher's change to it
# survives installing the package again, and the program takes the words from it.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg_run=(dpkg)
[[ $(id -u) -eq 0 ]] || dpkg_run=(fakeroot dpkg)
install_deb() {
    "${dpkg_run[@]}" --root="$root" --force-depends --force-not-root --log=/dev/null -i "$deb" \
        </dev/null >"$work/dpkg.txt" 2>&1 || fail "dpkg could not install $deb: $(cat "$work/dpkg.txt")"
}
install_deb
# Built with dpkg-buildflags' flags (./test configures with cmake/debian_flags.cmake). Control
# flow integrity is left out: Debian 12's C library start files carry no IBT/SHSTK note, so no
# program linked on it passes that test (/usr/bin/ls neither).
hardening-check --nocfprotection "$root/usr/bin/zumplek" >"$work/hardening.txt" 2>&1 ||
    fail "the packaged program lacks some hardening: $(cat "$work/hardening.txt")"
dpkg-query --admindir="$root/var/lib/dpkg" -s zumplek | grep -q "^ /etc/xdg/zumplek/zumplek.conf " ||
    fail "dpkg did not register the settings as a conffile"
conf="$root/etc/xdg/zumplek/zumplek.conf"
sed -i 's/^QUIT_WORD = .*/QUIT_WORD = tanarvege/' "$conf"
install_deb
grep -qx "QUIT_WORD = tanarvege" "$conf" || fail "installing again lost the teacher's change to $conf"

write_pass tanarvege "$work/teacher_pass.txt"
rc=0
run_headless "$root/usr/bin/zumplek" "$work/teacher_pass.txt" "$work/out.txt" \
    XDG_CONFIG_DIRS="$root/etc/xdg" || rc=$?
expect_stop "the packaged program with the teacher's settings" "$work/out.txt" "$rc"

echo "40-install: the installed program, the package and its conffile work"
