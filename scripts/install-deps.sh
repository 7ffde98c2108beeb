#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, if
# any are missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake
  pkg-config                            # finds xraylib's C library for the tissue-table test
  bc time                               # scripts/benchmark.sh
  valgrind                              # scripts/per-photon.sh: callgrind's counts per photon
  libgtest-dev
  qt6-base-dev                          # brings the OpenGL headers that its CMake files ask for
  python3 python3-xraylib libxrl-dev    # the data files and their checks
  xvfb x11-utils xdotool imagemagick    # the real-window test and scripts/screenshot.sh
  openbox wmctrl                        # the real-window test under a window manager
  fonts-liberation fonts-noto-cjk       # the windows' fonts
  dpkg-dev desktop-file-utils appstream # the Debian package and its desktop files, checked
  file                                  # cpack's DEB generator: finds the binaries for dpkg-shlibdeps
  lintian                               # the package test checks the .deb with it
  debootstrap                           # packaging/test-debootstrap.sh (by hand, not in ctest)
  qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools  # the windows' translations (lupdate, lrelease)
  nlohmann-json3-dev                    # quentra-sim's JSON results (--json, merge)
  librandom123-dev                      # the counter-based generator of physics-grade seeded runs
  python3-dev pybind11-dev python3-pybind11 python3-numpy  # the Python module
  python3-build                         # python3 -m build: the Python package's wheel (its pip test)
  python3-venv python3-setuptools python3-wheel  # pip install . into a virtual environment (the pip test)
  python3-pytest python3-matplotlib     # its tests, docs/examples/beam_quality.py and docs/lessons/make_figures.py
  python3-pandas                        # the tables' to_pandas() and its tests
  clang-format                          # scripts/format.sh
  clang-tidy                            # scripts/tidy.sh
  python3-sphinx                        # the user guide's HTML (scripts/docs.sh, the docs_build test)
  python3-myst-parser                   # Sphinx reads the guide's Markdown pages through it
  ccache                                # a second build of the same sources from the cache (costs a first build nothing)
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
