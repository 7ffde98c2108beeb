#!/usr/bin/env bash
# cmake --install into a temporary prefix, which then moves: both programs
# run from the moved prefix, from /, and find their data, their picture
# module and nothing of the source or build tree.
# The Python module imports from the moved prefix and finds the data there.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR VERSION DESKTOP(ON|OFF) [PYTHON|none]
set -uo pipefail
build=$1
source_dir=$(cd "$2" && pwd -P)
version=$3
desktop=$4
python=${5:-none}
source "$(dirname "$0")/../cli/check_lib.sh"
xvfb= app=
trap 'kill $app $xvfb 2>/dev/null; wait $app $xvfb 2>/dev/null; rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/first" >"$work/install.log" 2>&1
status=$?
check "cmake --install succeeds" [ $status -eq 0 ]
[ $status -eq 0 ] || cat "$work/install.log"
# Every file it names lies in the prefix.
check "nothing installed outside the prefix" bash -c \
  "grep -q '^-- Installing: ' '$work/install.log' && ! grep -E '^-- (Installing|Up-to-date): ' '$work/install.log' | grep -v ': $work/first/'"
mv "$work/first" "$work/moved"
p=$work/moved
cd /

for f in bin/quentra-sim share/quentra/ICRU.dat share/quentra/Tungsten.dat share/quentra/Aluminum.dat \
  share/quentra/Copper.dat share/quentra/Air.dat share/quentra/README.md share/man/man1/quentra-sim.1 \
  share/doc/quentra/copyright; do
  check "installs $f" [ -f "$p/$f" ]
done
sim=$p/bin/quentra-sim

# The headless tool, from the moved prefix: the same results as the build
# tree's with the source's data.
check "quentra-sim --version" bash -c "[ \"\$('$sim' --version)\" = 'quentra-sim $version' ]"
check "validate passes" status_is 0 "$sim" validate
"$build/quentra-sim" run --data "$source_dir/data" --photons 300 --clock 12:34:56 >"$work/expected"
check "a run gives the build tree's result" bash -c "'$sim' run --photons 300 --clock 12:34:56 | cmp -s - '$work/expected'"
"$build/quentra-sim" spectrum --data "$source_dir/data" --quality-only >"$work/expected"
check "the beam quality finds Air.dat" bash -c "'$sim' spectrum --quality-only | cmp -s - '$work/expected'"

# Without the installed data it says where it looked, and that is the moved
# prefix, not the place it was installed to.
mv "$p/share/quentra" "$p/share/aside"
check "without its data, status 1" status_is 1 "$sim" validate
check "without its data, names the installed folder" grep -q "looked in $p/share/quentra (no such folder)" "$work/err"
check "without its data, one line" [ "$(wc -l <"$work/err")" -eq 1 ]
mv "$p/share/aside" "$p/share/quentra"

if [ "$python" != none ]; then
  check "installs the Python package under the prefix" bash -c "ls '$p'/lib/python3*/*-packages/quentra/_core*.so >/dev/null"
  # The spectrum of the installed module is the build tree's tool's.
  "$build/quentra-sim" spectrum --data "$source_dir/data" --kv 80 | sed -n 2p | cut -d, -f2-4 >"$work/expected"
  env PYTHONPATH="$(ls -d "$p"/lib/python3*/*-packages | head -1)" PYTHONDONTWRITEBYTECODE=1 P="$p" \
    "$python" -c '
import os, quentra
t = quentra.Tables()
assert t.data_dir == os.path.join(os.environ["P"], "share/quentra"), t.data_dir
e, r, c = t.spectrum(80)
print("%.17g,%.17g,%.17g" % (e[0], r[0], c[0]))
assert t.run(20, seed=1).incident == 20
' >"$work/out" 2>"$work/err"
  check "import quentra from the moved prefix" cmp -s "$work/out" "$work/expected"
  cat "$work/err"
fi

if [ "$desktop" = ON ]; then
  for f in bin/quentra share/man/man1/quentra.1; do check "installs $f" [ -f "$p/$f" ]; done
  module=$(find "$p/lib" -path '*/quentra/quentra_picture.so' 2>/dev/null | head -1)
  check "installs the picture module under lib/…/quentra" [ -n "$module" ]
  check "run --picture finds the module" status_is 0 "$sim" run --photons 20 --clock 12:34:56 --picture "$work/p.png"
  check "the picture is a PNG" bash -c "head -c 8 '$work/p.png' | od -An -c | grep -q 'P   N   G'"
  check "quentra --version without a display" \
    bash -c "[ \"\$(env -u DISPLAY -u WAYLAND_DISPLAY '$p/bin/quentra' --version)\" = 'quentra $version' ]"
  # Started offscreen from /, it shows its title window and waits, quietly
  # (given the runtime folder that Qt otherwise warns about).
  mkdir -m 700 "$work/runtime"
  export XDG_RUNTIME_DIR=$work/runtime
  QT_QPA_PLATFORM=offscreen timeout 2 "$p/bin/quentra" >"$work/out" 2>"$work/err"
  check "quentra starts offscreen and waits (status $?)" [ $? -eq 124 ]
  check "quentra says nothing on standard error" [ ! -s "$work/err" ]
  cat "$work/err"

  # Under a real X server, OK loads the installed data and opens the main
  # window; without the data it would show a message box instead.
  if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xdpyinfo >/dev/null; then
    source "$(dirname "$0")/../support/xserver.sh"
    start_xvfb 1280x1024 || check "$xserver_error" false
    "$p/bin/quentra" 2>"$work/err" &
    app=$!
    title=$(timeout 20 xdotool search --sync --onlyvisible --name '^  Quentra$' | head -1)
    check "the installed program shows its title window" [ -n "$title" ]
    [ -n "$title" ] && xdotool mousemove --window "$title" 244 244 click 1  # OK
    main=$(timeout 20 xdotool search --sync --onlyvisible --name 'Monte Carlo Simulation' | head -1)
    check "OK finds the installed data and opens the main window" [ -n "$main" ]
  else
    echo "skipped the X server part: Xvfb, xdotool or xdpyinfo is missing"
  fi
fi

# No installed file holds a path into the source or build tree (a data
# folder, a build RPATH). Debugging sections, which a Debug build keeps, are
# left out, and so are source file names, which a Debug build's checks and
# the sanitizers print with their reports.
pattern=$(printf '%s' "$source_dir" | sed 's/[][\.*^$+?(){}|]/\\&/g')
found=
while IFS= read -r -d '' f; do
  if [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ]; then
    objcopy --strip-debug "$f" "$work/stripped" 2>/dev/null || cp "$f" "$work/stripped"
  else
    cp "$f" "$work/stripped"
  fi
  LC_ALL=C grep -aoE "$pattern[^[:cntrl:]]*" "$work/stripped" | grep -qvE '\.(h|cpp)$' && found+=" $f"
done < <(find "$p" -type f -print0)
check "no installed file holds a path into $source_dir:$found" [ -z "$found" ]

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
