# Sourced by scripts/play and scripts/test. Installs the Debian 12 packages the checkout
# needs, and only those that are missing; configures and builds the checkout.

# What building and playing needs. SDL 1.2 itself is not listed: see ensure_sdl below.
play_packages="cmake g++ make pkg-config libgtest-dev libsdl-image1.2-dev"
# What the tests need on top: the display tools for the end-to-end test, clang with its
# sanitizer and libFuzzer runtimes for the fuzz targets (scripts/fuzz), and what the
# Debian package check needs (dpkg-shlibdeps, desktop-file-validate).
test_packages="xvfb xdotool imagemagick x11-utils python3-xlib clang libclang-rt-14-dev dpkg-dev file desktop-file-utils"

# What the browser build needs (scripts/web): Debian's emscripten, whose JavaScript
# optimiser needs acorn; and on top for the browser tests, Chromium. npm, which installs
# the test driver (playwright-core, tests/web/package-lock.json), is taken as the machine
# has it (install_browser_driver).
web_packages="cmake make emscripten node-acorn"
browser_test_packages="chromium"

# Is this package installed (not merely known, removed or half-configured)?
package_installed() {
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]
}

# Installs whichever of the given packages are missing. SDL 1.2 comes from either of two
# providers that conflict: sdl12-compat (ours) or the classic libsdl1.2-dev. Whichever is
# there is used and never replaced; with neither, sdl12-compat is installed in the same
# call as everything else, so that libsdl-image1.2-dev does not pull in the classic one.
install_missing_packages() {
    local missing=() package
    if ! package_installed libsdl1.2-compat-dev && ! package_installed libsdl1.2-dev; then
        missing+=(libsdl1.2-compat-dev)
    fi
    for package in "$@"; do
        package_installed "$package" || missing+=("$package")
    done
    [ "${#missing[@]}" -eq 0 ] && return 0

    local as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "Missing packages: ${missing[*]}; install them as root (no sudo here)." >&2
            return 1
        fi
        as_root=(sudo)
    fi
    echo "Installing: ${missing[*]}" >&2
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq </dev/null
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
}

# Configures build/ with the checkout's own pictures and builds the given targets
# (everything when none are given). Quiet unless something goes wrong.
configure_and_build() {
    configure_and_build_in build -- "$@"
}

# Configures the build directory DIR of the checkout with the checkout's own pictures and
# the cmake options given before "--", then builds the targets given after it (everything
# when none are given). Quiet unless something goes wrong.
#   configure_and_build_in build-asan -DSHARDFIELD_SANITIZE=ON --
configure_and_build_in() {
    local checkout log dir="$1" options=()
    shift
    while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
        options+=("$1")
        shift
    done
    [ "$#" -gt 0 ] && shift  # the "--"
    checkout="$(pwd)"
    log="$(mktemp)"
    if ! cmake -S "$checkout" -B "$checkout/$dir" \
            -DSHARDFIELD_DATA_DIR="$checkout/data/" "${options[@]}" >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        return 1
    fi
    rm -f "$log"
    local targets=() target status=0
    for target in "$@"; do
        targets+=(--target "$target")
    done
    log="$(mktemp)"
    cmake --build "$checkout/$dir" -j"$(nproc)" "${targets[@]}" >"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        cat "$log" >&2
    else
        grep -i -A4 'warning' "$log" >&2 || true
    fi
    rm -f "$log"
    return "$status"
}

# Configures build-web/ with emscripten's toolchain and builds the page there. Quiet
# unless something goes wrong.
build_web() {
    local log status=0
    log="$(mktemp)"
    # Debian's emscripten finds acorn only on the system's node path.
    export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
    if ! emcmake cmake -S "$(pwd)/web" -B "$(pwd)/build-web" >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        return 1
    fi
    cmake --build "$(pwd)/build-web" -j"$(nproc)" >"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        cat "$log" >&2
    else
        grep -i -A4 'warning' "$log" >&2 || true
    fi
    rm -f "$log"
    return "$status"
}

# Installs the browser tests' driver into tests/web/node_modules, exactly as locked,
# unless that version is already there. It drives the system's Chromium: no browser is
# downloaded.
install_browser_driver() {
    local wanted have=""
    wanted="$(sed -n 's/.*"playwright-core": "\(.*\)".*/\1/p' tests/web/package.json)"
    [ -f tests/web/node_modules/playwright-core/package.json ] &&
        have="$(sed -n 's/^ *"version": "\(.*\)".*/\1/p' tests/web/node_modules/playwright-core/package.json)"
    [ "$have" = "$wanted" ] && return 0
    # A Node.js from elsewhere brings its own npm, which Debian's npm package conflicts with.
    command -v npm >/dev/null || install_missing_packages npm
    (cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error) >&2
}
