#!/usr/bin/env bash
# The installed program and its Debian package, from the build in build/:
#  - an install into a temporary prefix runs headless with the settings that come with it, and
#    with nothing else to find (the desktop's settings folders point at empty folders); it
#    speaks Hungarian from its installed catalogue, and both man pages read without a fault;
#  - the AppStream metainfo validates;
#  - the .deb holds the program, the settings as a conffile in /etc/xdg, the desktop entry,
#    the icons, the metainfo, the man page and the copyright; cpack warns of nothing, and
#    lintian finds no error and no missing hardening in it;
#  - installed with dpkg into a throwaway root, the program carries Debian's hardening
#    (hardening-check passes every test), a teacher's change to the conffile survives a
#    reinstall, and the program takes the words from it;
#  - the package's build as the README's Install section writes it, and one with
#    BUILD_TESTING=OFF, hold the program and the package but no test (configured only).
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
    env HOME="$work/empty/home" XDG_CONFIG_HOME="$work/empty/config" LC_ALL=C LANGUAGE= \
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
for f in bin/zumplek share/zumplek/zumplek.conf share/zumplek/zumplek.html \
    share/applications/zumplek.desktop \
    share/metainfo/zumplek.metainfo.xml share/man/man1/zumplek.1.gz share/man/hu/man1/zumplek.1.gz \
    share/locale/hu/LC_MESSAGES/zumplek.mo share/doc/zumplek/copyright share/doc/zumplek/behaviour.md \
    share/doc/zumplek/tanari-utmutato.md \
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
for page in man1 hu/man1; do
    man_source=$(gzip -dc "$prefix/share/man/$page/zumplek.1.gz")
    grep -q "^\.TH ZUMPLEK 1 .*\"zumplek $version\"" <<<"$man_source" ||
        fail "the man page in $page does not name version $version"
done

# The installed program finds its Hungarian texts beside it (a private copy of the locale, so
# that no root is needed).
mkdir -p "$work/locales"
localedef --quiet -i hu_HU -f UTF-8 "$work/locales/hu_HU.UTF-8" || fail "localedef failed for hu_HU"
help=$(env LOCPATH="$work/locales" LC_ALL= LC_MESSAGES= LANGUAGE= LANG=hu_HU.UTF-8 \
    "$prefix/bin/zumplek" --help)
[[ "$help" == "Használat:"* ]] || fail "the installed program's help is not Hungarian: $help"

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
for page in man1 hu/man1; do
    man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/$page/zumplek.1.gz" 2>&1 >/dev/null)
    [[ -z "$man_warnings" ]] || fail "the man page in $page has faults: $man_warnings"
    lexgrog "$prefix/share/man/$page/zumplek.1.gz" >/dev/null || fail "the man page in $page has no NAME line for whatis"
done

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
    ./usr/share/zumplek/zumplek.html \
    ./usr/share/applications/zumplek.desktop ./usr/share/metainfo/zumplek.metainfo.xml \
    ./usr/share/man/man1/zumplek.1.gz ./usr/share/man/hu/man1/zumplek.1.gz \
    ./usr/share/locale/hu/LC_MESSAGES/zumplek.mo \
    ./usr/share/doc/zumplek/copyright ./usr/share/doc/zumplek/changelog.gz \
    ./usr/share/doc/zumplek/behaviour.md ./usr/share/doc/zumplek/tanari-utmutato.md \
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

# The packaged class server finds its page where the package put it, with no ZUMPLEK_PAGE, and
# sends it with the teacher's words hashed.
serve_dir="$work/serve"
mkdir -p "$serve_dir/data"
env -u ZUMPLEK_PAGE HOME="$serve_dir" XDG_DATA_HOME="$serve_dir/data" \
    XDG_CONFIG_DIRS="$root/etc/xdg" XDG_CONFIG_HOME="$work/empty/config" \
    "$root/usr/bin/zumplek" --serve --listen 127.0.0.1:0 </dev/null >"$serve_dir/out.txt" 2>&1 &
serve_pid=$!
port=
for _ in $(seq 1000); do
    port=$(sed -n 's|^  http://127\.0\.0\.1:\([0-9]*\)/$|\1|p' "$serve_dir/out.txt" | head -n1)
    [[ -n "$port" ]] && grep -q "Ctrl+C" "$serve_dir/out.txt" && break
    kill -0 "$serve_pid" 2>/dev/null || break
    sleep 0.01
done
[[ -n "$port" ]] || fail "the packaged --serve did not start: $(cat "$serve_dir/out.txt")"
exec 3<>"/dev/tcp/127.0.0.1/$port"
printf 'GET / HTTP/1.1\r\nHost: zumplek\r\nConnection: close\r\n\r\n' >&3
cat <&3 >"$serve_dir/page.txt"
exec 3<&-
kill -TERM "$serve_pid"
wait "$serve_pid" || fail "the packaged --serve did not end cleanly: $(cat "$serve_dir/out.txt")"
head -n1 "$serve_dir/page.txt" | grep -q "^HTTP/1.1 200" ||
    fail "the packaged --serve did not send its page: $(head -c 300 "$serve_dir/page.txt")"
grep -q 'id="class-server"' "$serve_dir/page.txt" && grep -q "QUIT_WORD_HASH = \$argon2id" "$serve_dir/page.txt" ||
    fail "the packaged --serve sent a page without the lesson or the hashed words"
grep -q tanarvege "$serve_dir/page.txt" && fail "the packaged --serve sent a word in the clear"

# (c) The package's own build leaves the tests out.
# The test programs a configured build would link, one a line.
test_programs() {
    ninja -C "$1" -t targets all | sed -n 's/^\(tests\/[^:]*\): CXX_EXECUTABLE_LINKER.*/\1/p'
}
[[ -n "$(test_programs "$build")" ]] || fail "the test build $build names no test program to link"
readme_configure=$(sed -n '/^## Install$/,/^## /{/^cmake -S /p}' README.md | head -n1)
[[ $readme_configure == *"-B build-package "* ]] ||
    fail "the README's Install section has no package build configured in build-package"
# Configures a build into $2 with the command after it; fails ($1 names it) when the build
# would link a test or ctest finds one, or when it lacks the program or the package.
expect_no_tests() {
    local what=$1 dir=$2 programs targets
    shift 2
    "$@" >"$work/configure.txt" 2>&1 || fail "$what did not configure: $(cat "$work/configure.txt")"
    programs=$(test_programs "$dir")
    [[ -z "$programs" ]] || fail "$what would link tests: $programs"
    # The targets read whole first: grep -q stopping early would break ninja's pipe.
    targets=$(ninja -C "$dir" -t targets all)
    grep -q '^zumplek: CXX_EXECUTABLE_LINKER' <<<"$targets" || fail "$what has no program"
    grep -q '^package: ' <<<"$targets" || fail "$what has no package target"
    [[ "$(ctest --test-dir "$dir" -N | tail -n1)" == "Total Tests: 0" ]] ||
        fail "$what holds tests: $(ctest --test-dir "$dir" -N | tail -n1)"
}
read -r -a readme_words <<<"${readme_configure//build-package/$work/package-build}"
expect_no_tests "the README's package build" "$work/package-build" "${readme_words[@]}"
expect_no_tests "a build with BUILD_TESTING=OFF" "$work/testing-off" \
    cmake -S . -B "$work/testing-off" -G Ninja -DBUILD_TESTING=OFF

echo "40-install: the installed program, the package and its conffile work"
