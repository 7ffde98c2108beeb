#!/usr/bin/env bash
# The Debian package from a build folder: cpack makes it under its expected
# name, its dependencies resolve on this machine, it holds the programs,
# their data and the desktop's files, and both programs run from the
# unpacked tree, started from / with nothing pointing at the build; lintian
# finds no error or warning in it.
# Usage: package_test.sh BUILD_DIR APP_ID VERSION
set -uo pipefail
build=$1 id=$2 version=$3
for tool in cpack dpkg dpkg-deb dpkg-shlibdeps dpkg-parsechangelog dpkg-architecture apt-get desktop-file-validate appstreamcli lintian; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
app= xvfb=
trap 'kill $app $xvfb 2>/dev/null; wait $app $xvfb 2>/dev/null; rm -rf "$work"' EXIT
failures=0 passes=0
pass() { passes=$((passes + 1)); }
fail() { echo "FAILED: $1"; failures=$((failures + 1)); }
finish() { echo "$passes passed, $failures failed"; [ "$failures" -eq 0 ]; exit; }

if ! cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack -G DEB"
  finish
fi
deb=$work/out/quentra_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$work/out"; fail "no package named $(basename "$deb")"; finish; }
pass

# What the programs link, what the toolkit loads, and the layout's fonts.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6core6 libqt6gui6 libqt6widgets6 libstdc++6 libc6 qt6-qpa-plugins fonts-liberation fonts-noto-cjk; do
  [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] && pass || fail "Depends lacks $package: $depends"
done
for field in Maintainer Section Description Homepage; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] && pass || fail "the control file has no $field"
done
# Every dependency can be had here: apt plans the install without a conflict.
if apt-get install --simulate --no-install-recommends "$deb" >"$work/apt.log" 2>&1 &&
   grep -q '^Inst quentra ' "$work/apt.log"; then
  pass
else
  cat "$work/apt.log"; fail "apt-get cannot install the package"
fi

# Debian's own checks: no error and no warning, overrides ignored (the
# package has none). The informational tags are printed, not failed on.
if lintian --no-cfg --no-override --display-info --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
  pass
else
  fail "lintian finds errors or warnings"
fi
grep -E '^[EWI]: ' "$work/lintian.log"
# No maintainer script: the package runs nothing on install (no ldconfig
# for the picture module, which is a private module, not a shared library).
dpkg-deb -e "$deb" "$work/control"
scripts=$(cd "$work/control" && ls | grep -Ev '^(control|md5sums)$')
[ -z "$scripts" ] && pass || fail "the package has maintainer files: $scripts"

root=$work/root
dpkg-deb -x "$deb" "$root" || { fail "dpkg-deb -x"; finish; }
# The Debian changelog of a native package, whose latest entry is this
# version; the manual pages compressed, and no plain copies beside them.
if [ -f "$root/usr/share/doc/quentra/changelog.gz" ]; then
  gzip -dc "$root/usr/share/doc/quentra/changelog.gz" >"$work/changelog"
  entry=$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>&1)
  [ "$entry" = "$version" ] && pass || fail "the changelog's latest entry is $entry, not $version"
else
  fail "the package has no /usr/share/doc/quentra/changelog.gz"
fi
for page in quentra quentra-sim; do
  man=$root/usr/share/man/man1/$page.1
  [ -f "$man.gz" ] && gzip -t "$man.gz" && [ ! -e "$man" ] && pass ||
    fail "the package has no compressed /usr/share/man/man1/$page.1.gz alone"
done
# The copyright file is in the machine-readable format and names the
# project's licence for its own files.
copyright=$root/usr/share/doc/quentra/copyright
head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
  awk '/^Files: \*$/ { own = 1; next } own && /^License:/ { print; exit }' "$copyright" | grep -qx 'License: BSD-3-Clause' &&
  pass || fail "the copyright file does not give BSD-3-Clause for the project's own files"
share=$root/usr/share
for file in usr/bin/quentra usr/bin/quentra-sim \
            usr/share/quentra/ICRU.dat usr/share/quentra/Tungsten.dat \
            usr/share/quentra/Aluminum.dat usr/share/quentra/Copper.dat \
            "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml"; do
  [ -f "$root/$file" ] && pass || fail "the package has no /$file"
done
# The icons are square PNGs of their theme folder's size.
for size in 48 128 256; do
  icon=$share/icons/hicolor/${size}x${size}/apps/$id.png
  if [ ! -f "$icon" ]; then fail "no ${size} px icon"; continue; fi
  header=$(od -An -tx1 -N24 "$icon" | tr -d ' \n')
  expected=$(printf '89504e470d0a1a0a0000000d49484452%08x%08x' "$size" "$size")
  [ "$header" = "$expected" ] && pass || fail "the ${size} px icon is not a ${size} x ${size} PNG: $header"
done

if desktop-file-validate "$share/applications/$id.desktop" >"$work/check.log" 2>&1; then pass; else cat "$work/check.log"; fail "desktop-file-validate"; fi
grep -qx "Icon=$id" "$share/applications/$id.desktop" && grep -qx 'Exec=quentra' "$share/applications/$id.desktop" &&
  pass || fail "the desktop entry does not start quentra with the installed icon"
if appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml" >"$work/check.log" 2>&1; then pass; else cat "$work/check.log"; fail "appstreamcli validate"; fi
grep -q "<release version=\"$version\"" "$share/metainfo/$id.metainfo.xml" && pass ||
  fail "the metainfo's release is not $version"

# From /, with no library path and no data beside the working directory.
run_env=(env -u LD_LIBRARY_PATH -u QT_PLUGIN_PATH)
if (cd / && "${run_env[@]}" "$root/usr/bin/quentra-sim" validate >"$work/validate.log" 2>&1); then
  pass
else
  tail -5 "$work/validate.log"; fail "quentra-sim validate from the unpacked package"
fi

# The picture module lies in the architecture's library folder, which the
# manual page names for amd64.
module=$(cd "$root" && find usr/lib -name quentra_picture.so)
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null)
[ "$module" = "usr/lib/$triplet/quentra/quentra_picture.so" ] && pass ||
  fail "the picture module is at /$module, not in /usr/lib/$triplet/quentra"
if [ "$(dpkg --print-architecture)" = amd64 ]; then
  gzip -dc "$share/man/man1/quentra-sim.1.gz" | grep -qx '\.I /usr/lib/x86_64-linux-gnu/quentra' && pass ||
    fail "the manual page of quentra-sim does not name /usr/lib/x86_64-linux-gnu/quentra"
fi

# The picture output is a module that quentra-sim finds beside itself.
if (cd / && "${run_env[@]}" "$root/usr/bin/quentra-sim" run --photons 5 --picture "$work/picture.png" >"$work/picture.log" 2>&1) &&
   [ -s "$work/picture.png" ]; then
  pass
else
  tail -5 "$work/picture.log"; fail "quentra-sim --picture from the unpacked package"
fi

# The desktop program starts (its libraries and the platform plugin load)
# and stays up on its title window.
(cd / && exec "${run_env[@]}" QT_QPA_PLATFORM=offscreen "$root/usr/bin/quentra" >"$work/quentra.log" 2>&1) &
app=$!
sleep 2
if kill -0 "$app" 2>/dev/null; then pass; else cat "$work/quentra.log"; fail "quentra ended on its title window"; fi
kill "$app" 2>/dev/null; wait "$app" 2>/dev/null; app=

# Where an X server can be had: OK on the title window loads the data and
# opens the main window (a missing data file would end the program).
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xdpyinfo >/dev/null; then
  source "$(dirname "$0")/../tests/support/xserver.sh"
  start_xvfb 1280x1024 || fail "$xserver_error"
  (cd / && exec "${run_env[@]}" QT_QPA_PLATFORM=xcb "$root/usr/bin/quentra" >"$work/quentra.log" 2>&1) &
  app=$!
  title=$(timeout 20 xdotool search --sync --onlyvisible --name '^  Quentra$' | head -1)
  if [ -z "$title" ]; then
    cat "$work/quentra.log"; fail "the installed program showed no title window"
  else
    xdotool mousemove --window "$title" 244 244 click 1  # OK
    main=$(timeout 20 xdotool search --sync --onlyvisible --name 'Monte Carlo Simulation' | head -1)
    [ -n "$main" ] && pass || { cat "$work/quentra.log"; fail "OK did not open the main window from the unpacked package"; }
  fi
else
  echo "note: no Xvfb or xdotool, the installed program's data is not checked through its window"
fi
finish
