# Sourced by the scripts in scripts/. Installs the Debian 12 packages the checkout
# needs, and only those that are missing; configures and builds the checkout.

# What building and playing needs. SDL 1.2 itself is not listed: see ensure_sdl below.
# libx11-dev: full screen on an X server without a window manager (platform/platform_x11).
play_packages="cmake g++ make pkg-config libgtest-dev libsdl-image1.2-dev libx11-dev"
# What the tests need on top: the display tools and a window manager (openbox) for the
# end-to-end tests, clang with its sanitizer and libFuzzer runtimes for the fuzz targets
# (scripts/fuzz), and what the Debian package check needs (dpkg-shlibdeps,
# desktop-file-validate).
test_packages="xvfb xdotool imagemagick x11-utils python3-xlib openbox clang libclang-rt-14-dev dpkg-dev file desktop-file-utils"
# What building the Debian package needs on top of play_packages (scripts/package), and
# checking it (.ci/package-check.sh): debhelper, lintian and AppStream's validator.
package_packages="debhelper build-essential lintian appstream"

# What the score server needs on top of play_packages (scripts/serve): cpp-httplib for
# HTTP, nlohmann's JSON, SQLite and PostgreSQL's client library; and for its tests, the
# PostgreSQL 15 server they start themselves.
server_packages="libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libpq-dev"
server_test_packages="postgresql-15 postgresql-client-15"

# What the browser build needs (scripts/web): Debian's emscripten, whose JavaScript
# optimiser needs acorn, and terser, which makes the page's scripts smaller (emscripten's
# own way, the Closure Compiler, is not in Debian); and on top for the browser tests,
# Chromium. npm, which installs the test driver (playwright-core,
# tests/web/package-lock.json), is taken as the machine has it (install_browser_driver).
web_packages="cmake make emscripten node-acorn node-terser"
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

    echo "Installing: ${missing[*]}" >&2
    as_root apt-get update -qq || return 1
    as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Runs apt-get (or another command) as root, through sudo when not root, without a
# terminal and waiting for another apt-get to release the dpkg lock.
as_root() {
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "Cannot run as root (no sudo here): $*" >&2
            return 1
        fi
        sudo=(sudo)
    fi
    [ "$1" = apt-get ] && set -- apt-get -o DPkg::Lock::Timeout=600 "${@:2}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "$@" </dev/null
}

# Fetches the .deb files of the given packages into DIR without installing anything; the
# package lists are refreshed first when they do not know the packages (or their current
# versions) yet.
#   download_packages build-classic/sdl/debs libsdl1.2debian
download_packages() {
    local dir="$1" sandbox=()
    shift
    # As root, apt-get would hand the download to its unprivileged user, who cannot write
    # into a folder of ours.
    [ "$(id -u)" -eq 0 ] && sandbox=(-o APT::Sandbox::User=root)
    mkdir -p "$dir"
    (cd "$dir" && apt-get "${sandbox[@]}" download -qq "$@" </dev/null 2>/dev/null) && return 0
    as_root apt-get update -qq || return 1
    (cd "$dir" && apt-get "${sandbox[@]}" download -qq "$@" </dev/null)
}

# Prints, one a line, the packages that the given packages depend on (Depends and
# Pre-Depends, all the way down) and that are not installed: whatever a library unpacked
# by hand needs in order to load. A dependency counts as met when any of its alternatives
# is installed.
missing_dependencies() {
    local queue=("$@") seen=" $* " group alternative chosen
    while [ "${#queue[@]}" -gt 0 ]; do
        # One line per dependency, its alternatives joined by "|".
        while read -r group; do
            chosen=
            for alternative in ${group//|/ }; do
                if package_installed "$alternative"; then chosen=; break; fi
                # <name> is a virtual package: another alternative must do.
                [ -z "$chosen" ] && [ "${alternative#<}" = "$alternative" ] && chosen=$alternative
            done
            [ -n "$chosen" ] && [ "${seen#* $chosen }" = "$seen" ] || continue
            seen+="$chosen "
            queue+=("$chosen")
            echo "$chosen"
        done < <(apt-cache depends -i "${queue[0]}" |
                 awk '/^ [ |](Pre)?Depends: / { printf "%s%s", $2, substr($0, 2, 1) == "|" ? "|" : "\n" }')
        queue=("${queue[@]:1}")
    done
}

# Configures build/ with the checkout's own pictures and builds the given targets
# (everything when none are given). Quiet unless something goes wrong.
configure_and_build() {
    configure_and_build_in build -- "$@"
}

# Runs a configure command quietly: its output is shown only when it fails.
configure_quietly() {
    local log status=0
    log="$(mktemp)"
    "$@" >"$log" 2>&1 || status=$?
    [ "$status" -ne 0 ] && cat "$log" >&2
    rm -f "$log"
    return "$status"
}

# Builds the configured build directory DIR with cmake, giving it the rest of the
# arguments. Quiet unless something goes wrong (the whole log) or the compiler warns (each
# warning whole: all the compiler said about that file, its "In file included from" and
# "inlined from" lines and its notes with it).
build_quietly() {
    local log status=0 dir="$1" sync=()
    shift
    log="$(mktemp)"
    # make keeps each file's compiler output together, so that no other file's lines run
    # into a diagnostic.
    [ -f "$dir/Makefile" ] && sync=(-- --output-sync=target)
    cmake --build "$dir" -j"$(nproc)" "$@" "${sync[@]}" >"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        cat "$log" >&2
    else
        print_warnings "$log" >&2
    fi
    rm -f "$log"
    return "$status"
}

# The parts of a build's log that hold a warning, each whole: the log cut at make's and
# cmake's own lines (progress, "Built target", "make[1]: ..."), the pieces between them
# being what one compiler or linker run said.
print_warnings() {
    awk '
        function flush() { if (piece ~ /[Ww]arning/) printf "%s", piece; piece = "" }
        /^\[ *[0-9]+%\] / || /^g?make(\[[0-9]+\])?: / || /^-- / ||
        /^(Consolidate compiler generated|Scanning dependencies|Dependee|Clearing dependencies)/ { flush(); next }
        { piece = piece $0 "\n" }
        END { flush() }
    ' "$1"
}

# Configures the build directory DIR of the checkout with the checkout's own pictures and
# the cmake options given before "--", then builds the targets given after it (everything
# when none are given). Quiet unless something goes wrong.
#   configure_and_build_in build-asan -DSHARDFIELD_SANITIZE=ON --
configure_and_build_in() {
    local checkout dir="$1" options=()
    shift
    while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
        options+=("$1")
        shift
    done
    [ "$#" -gt 0 ] && shift  # the "--"
    checkout="$(pwd)"
    configure_quietly cmake -S "$checkout" -B "$checkout/$dir" \
        -DSHARDFIELD_DATA_DIR="$checkout/data/" "${options[@]}" || return 1
    local targets=() target
    for target in "$@"; do
        targets+=(--target "$target")
    done
    build_quietly "$checkout/$dir" "${targets[@]}"
}

# Configures build-web/ with emscripten's toolchain and builds the page there. Quiet
# unless something goes wrong.
build_web() {
    # Debian's emscripten finds acorn only on the system's node path.
    export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
    configure_quietly emcmake cmake -S "$(pwd)/web" -B "$(pwd)/build-web" || return 1
    build_quietly "$(pwd)/build-web"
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
    (cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --no-update-notifier --loglevel=error) >&2
}
