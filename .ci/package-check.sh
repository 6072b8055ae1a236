#!/usr/bin/env bash
# Builds the Debian package, installs it with its dependencies, checks what it installed
# and starts the installed game: once for its version, once on SDL's dummy display long
# enough to see it find its pictures. Removes the package again at the end. Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."

deb="$(scripts/package)"
echo "Built $deb"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends "$(realpath "$deb")" </dev/null >/dev/null
trap 'apt-get remove -y -qq shardfield </dev/null >/dev/null || true' EXIT

fail() { echo "package check: $*" >&2; exit 1; }

for file in /usr/games/shardfield /usr/share/games/shardfield/images/redspot.jpg \
            /usr/share/games/shardfield/images/icon.png \
            /usr/share/applications/shardfield.desktop \
            /usr/share/icons/hicolor/32x32/apps/shardfield.png \
            /usr/share/man/man6/shardfield.6; do
    [ -e "$file" ] || fail "$file is missing"
done
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate /usr/share/applications/shardfield.desktop ||
        fail "the desktop entry does not validate"
fi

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
echo "Package check passed: $deb installs, validates and runs"
