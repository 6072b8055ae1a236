#!/usr/bin/env bash
# Builds the Debian package, lints it, installs it with its dependencies, checks what it
# installed and starts the installed game: once for its version, once on SDL's dummy
# display long enough to see it find its pictures. Removes the package again at the end.
# Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() { echo "package check: $*" >&2; exit 1; }

deb="$(realpath "$(scripts/package)")"
echo "Built $deb"
changes="${deb%.deb}.changes"
dbgsym="$(dirname "$deb")/$(basename "$deb" | sed 's/^shardfield_/shardfield-dbgsym_/')"
[ -e "$changes" ] || fail "no $changes beside the package"
[ -e "$dbgsym" ] || fail "no debugging symbols package $dbgsym"

# lintian: no errors and no warnings, first on the package as users get it (its own
# overrides apply), then on the whole upload. The .changes file and the -dbgsym package
# cannot carry overrides, and they share the package's one overridden tag: the
# placeholder maintainer address, which only a real address can fix.
lintian --fail-on error,warning "$deb" 2>/dev/null || fail "lintian finds fault with $deb"
lintian --fail-on error,warning --suppress-tags bogus-mail-host "$changes" 2>/dev/null ||
    fail "lintian finds fault with $changes"

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends "$deb" </dev/null >/dev/null
trap 'apt-get remove -y -qq shardfield </dev/null >/dev/null || true' EXIT

app_id=io.github.shardfield.shardfield
for file in /usr/games/shardfield /usr/share/games/shardfield/images/redspot.jpg \
            /usr/share/games/shardfield/images/icon.png \
            "/usr/share/applications/$app_id.desktop" \
            "/usr/share/metainfo/$app_id.metainfo.xml" \
            /usr/share/icons/hicolor/{32x32,64x64,128x128}/apps/shardfield.png \
            /usr/share/man/man6/shardfield.6.gz /usr/share/doc/shardfield/copyright \
            /usr/share/doc/shardfield/changelog.gz; do
    [ -e "$file" ] || fail "$file is missing"
done
for size in 32 64 128; do
    icon="/usr/share/icons/hicolor/${size}x${size}/apps/shardfield.png"
    [[ "$(file -b "$icon")" == "PNG image data, $size x $size,"* ]] || fail "$icon is not $size x $size"
done
desktop-file-validate "/usr/share/applications/$app_id.desktop" ||
    fail "the desktop entry does not validate"
appstreamcli validate --no-net "/usr/share/metainfo/$app_id.metainfo.xml" ||
    fail "the AppStream metadata does not validate"
# The package's own files as a tree: the metadata's launchable is its desktop entry.
tree="$(mktemp -d)"
dpkg-deb -x "$deb" "$tree"
appstreamcli validate-tree --no-net "$tree" || fail "the package's files do not validate as a tree"
rm -rf "$tree"

# The installed game is stripped; its debugging symbols are in the -dbgsym package, under
# the game's build id.
game_file="$(file -b /usr/games/shardfield)"
[[ "$game_file" == *", stripped"* ]] || fail "/usr/games/shardfield is not stripped: $game_file"
build_id="$(sed -n 's/.*BuildID\[sha1\]=\([0-9a-f]*\).*/\1/p' <<<"$game_file")"
[ -n "$build_id" ] || fail "/usr/games/shardfield has no build id"
dpkg-deb -c "$dbgsym" | grep "/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug$" >/dev/null ||
    fail "$dbgsym holds no symbols for build id $build_id"

expected="Shardfield - Version 1.1.0 (2002.04.20)
State format file version 2001.12.01"
version="$(/usr/games/shardfield --version)" || fail "--version failed"
[ "$version" = "$expected" ] || fail "--version printed: $version"

# The game runs until it is told to quit; SDL turns SIGTERM into a quit, so a game that
# found its pictures is still running after 3 s and then ends with status 0. A missing
# picture ends it at once with status 1.
home="$(mktemp -d)"
status=0
HOME="$home" SDL_VIDEODRIVER=dummy timeout 3 /usr/games/shardfield >"$home/out" 2>&1 ||
    status=$?
[ "$status" -eq 124 ] || [ "$status" -eq 0 ] || { cat "$home/out" >&2; fail "the installed game ended with status $status"; }
rm -rf "$home"
echo "Package check passed: $deb is lintian-clean, installs, validates and runs"
