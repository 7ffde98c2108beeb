#!/usr/bin/env bash
# pip install . into a virtual environment, and a wheel into a plain one:
# the source tree is left as it was, the installed package finds the data it
# carries and gives the build tree's module's figures from another folder,
# and without numpy `import quentra` says what is missing and how to get it.
# Skipped (77) when the interpreter has no venv, setuptools or wheel.
# Usage: pip_install_test.sh SOURCE_DIR BUILD_PYTHON_DIR PYTHON VERSION [CMAKE_ARG...]
# The CMake arguments go to the package's builds (QUENTRA_CMAKE_ARGS), so
# that they compile as the build tree did and come from the compiler cache.
set -uo pipefail
source_dir=$(cd "$1" && pwd -P)
build_python=$(cd "$2" && pwd -P)
python=$3
version=$4
shift 4
source "$(dirname "$0")/../cli/check_lib.sh"

if ! "$python" -c 'import ensurepip, venv, setuptools, wheel' 2>/dev/null; then
  echo "skipped: $python lacks venv, setuptools or wheel (python3-venv, python3-setuptools, python3-wheel)"
  exit 77
fi
cmake_args=
for a in "$@"; do cmake_args+=" $(printf '%q' "$a")"; done
export QUENTRA_CMAKE_ARGS=$cmake_args PYTHONDONTWRITEBYTECODE=1 PIP_DISABLE_PIP_VERSION_CHECK=1
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
unset PYTHONPATH

# What the source tree holds now: its top level, and a time stamp for files
# written later outside the build trees that lie in it (such as build-ci/).
ls -A "$source_dir" >"$work/top-before"
touch "$work/stamp"
sleep 1

# A seeded run and what the package says of itself, printed from a folder
# that is neither the source nor a build tree.
mkdir "$work/elsewhere"
cat >"$work/figures.py" <<'PY'
import os, sys, sysconfig
import quentra
t = quentra.Tables()
r = t.run(3000, kv=80, al=2, seed=7, threads=2)
print(quentra.__version__, r.incident, repr(r.exit_scatter_to_primary), r.histogram.tolist())
print(repr(t.quality(80, al=2).hvl1_mm_al))
folder = os.path.dirname(os.path.abspath(quentra.__file__))
where = {"package": folder, "data": t.data_dir, "core": quentra._core.__file__}
print(repr(where), file=sys.stderr)
if sys.argv[1:] == ["installed"]:
    from importlib.metadata import version
    assert quentra.__file__.startswith(sys.prefix + os.sep), where
    assert t.data_dir == os.path.join(folder, "data"), where
    assert quentra._core.__file__.endswith(sysconfig.get_config_var("EXT_SUFFIX")), where
    assert version("quentra") == quentra.__version__, version("quentra")
PY
(cd "$work/elsewhere" && PYTHONPATH=$build_python "$python" "$work/figures.py" >"$work/expected")
check "the build tree's module runs" [ -s "$work/expected" ]
check "the version is CMake's" bash -c "[ \"\$(head -c ${#version} '$work/expected')\" = '$version' ]"

# A copy of the source in a folder whose path holds a ';', at which CMake
# splits its lists: the build tree and the checkout's history left out.
semicolon="$work/one;two/quentra"
mkdir -p "$semicolon"
excluded=(--exclude=./.git)
for cache in "$source_dir"/*/CMakeCache.txt; do
  [ -f "$cache" ] && excluded+=("--exclude=./$(basename "$(dirname "$cache")")")
done
tar -C "$source_dir" "${excluded[@]}" -cf - . | tar -C "$semicolon" -xf -
ls -A "$semicolon" >"$work/copy-before"

# pip install . with the system's numpy, setuptools and wheel, offline, from
# that copy.
"$python" -m venv --system-site-packages "$work/venv"
(cd "$semicolon" && "$work/venv/bin/python" -m pip install --no-build-isolation --no-index .) >"$work/pip.log" 2>&1
status=$?
check "pip install --no-build-isolation --no-index . succeeds from a path with ';'" [ $status -eq 0 ]
[ $status -eq 0 ] || tail -40 "$work/pip.log"
ls -A "$semicolon" >"$work/copy-after"
check "and leaves that source as it was" cmp -s "$work/copy-before" "$work/copy-after"
(cd "$work/elsewhere" && "$work/venv/bin/python" "$work/figures.py" installed >"$work/out" 2>"$work/err")
check "the installed package gives the build tree's figures" cmp -s "$work/out" "$work/expected"
cat "$work/err"

# The CMake build for a named interpreter, here the environment's: its site
# folder, not /usr/bin/python3's, is where cmake --install would put it.
cmake -S "$source_dir" -B "$work/cmake" -DQUENTRA_BUILD_WINDOWS=OFF -DQUENTRA_BUILD_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=Release "-DPython3_EXECUTABLE=$work/venv/bin/python3" "$@" >"$work/cmake.log" 2>&1 &&
  cmake --build "$work/cmake" --target quentra_python >>"$work/cmake.log" 2>&1
status=$?
check "CMake builds the module for -DPython3_EXECUTABLE" [ $status -eq 0 ]
[ $status -eq 0 ] || tail -40 "$work/cmake.log"
cmake -S "$semicolon" -B "$work/cmake-semicolon" >"$work/out" 2>&1
check "CMake itself refuses a source path with ';'" [ $? -ne 0 ]
check "saying why and what to do" bash -c "tr -s ' \n' ' ' <'$work/out' | grep -q \"holds a ';', at which CMake splits its lists of sources and include folders: configure through a symbolic link\""
site=$("$work/venv/bin/python3" -c 'import sys, sysconfig; print(sysconfig.get_path("platlib")[len(sys.prefix) + 1:])')
check "for that interpreter's site folder ($site)" \
  grep -qx "QUENTRA_PYTHON_INSTALL_DIR:STRING=$site" "$work/cmake/CMakeCache.txt"
(cd "$work/elsewhere" && PYTHONPATH=$work/cmake/python "$work/venv/bin/python3" "$work/figures.py" >"$work/out" 2>/dev/null)
check "and the module it builds gives the same figures" cmp -s "$work/out" "$work/expected"

# The wheel: a platform wheel carrying the extension and the data. python3
# -m build makes it from the source distribution it makes first, which must
# carry what the build needs.
mkdir "$work/dist"
if "$python" -c 'import build' 2>/dev/null; then
  (cd "$work/elsewhere" && "$python" -m build --no-isolation --outdir "$work/dist" "$source_dir") >"$work/wheel.log" 2>&1
else
  echo "python3 -m build is missing (python3-build): the wheel comes from pip wheel"
  "$work/venv/bin/python" -m pip wheel --no-build-isolation --no-index --no-deps -w "$work/dist" "$source_dir" \
    >"$work/wheel.log" 2>&1
fi
status=$?
check "the wheel builds" [ $status -eq 0 ]
[ $status -eq 0 ] || tail -40 "$work/wheel.log"
wheel=$(ls "$work"/dist/quentra-*.whl 2>/dev/null | head -1)
tag=$("$python" -c 'import sys; print("cp%d%d" % sys.version_info[:2])')
check "a platform wheel for this interpreter ($(basename "${wheel:-none}"))" \
  bash -c "[[ '$(basename "${wheel:-none}")' == quentra-$version-$tag-$tag-linux_*.whl ]]"
"$python" -m zipfile -l "${wheel:-/dev/null}" >"$work/contents" 2>&1
for f in quentra/__init__.py quentra/data/ICRU.dat quentra/data/Tungsten.dat quentra/data/Aluminum.dat \
  quentra/data/Copper.dat quentra/data/Air.dat quentra/data/README.md; do
  check "the wheel holds $f" grep -q "^$f " "$work/contents"
done
check "the wheel holds quentra/_core*.so" grep -q '^quentra/_core\..*\.so ' "$work/contents"

# In a plain environment, without numpy, the import names what is missing.
"$python" -m venv "$work/plain"
"$work/plain/bin/python" -m pip install --no-deps --no-index "${wheel:-none}" >"$work/pip.log" 2>&1
status=$?
check "the wheel installs with --no-deps into a plain environment" [ $status -eq 0 ]
[ $status -eq 0 ] || tail -20 "$work/pip.log"
(cd "$work/elsewhere" && "$work/plain/bin/python" -c 'import quentra') >"$work/out" 2>"$work/err"
check "without numpy, import quentra fails" [ $? -ne 0 ]
check "with an ImportError that names numpy" grep -q '^ImportError: quentra needs numpy, which ' "$work/err"
check "and how to get it" bash -c "grep -q 'python3-numpy' '$work/err' && grep -q 'pip install numpy' '$work/err'"
check "not from _core" bash -c "! grep -q '_core' '$work/err'"

# Nor has it wheel, which pip then needs to build: the build says so.
if ! "$work/plain/bin/python" -c 'import wheel' 2>/dev/null; then
  "$work/plain/bin/python" -m pip install --no-build-isolation --no-index "$source_dir" >"$work/out" 2>&1
  check "without wheel, pip install . fails" [ $? -ne 0 ]
  check "saying that this interpreter lacks the wheel package" \
    grep -qF "building quentra needs the wheel package, which this interpreter, $work/plain/bin/python," "$work/out"
  check "and how it gets it" grep -qF "$work/plain/bin/python -m pip install wheel" "$work/out"
fi

# An interpreter of a prefix other than Debian's /usr, as pyenv's or conda's
# first on PATH: its environments never see Debian's python3-wheel, and
# installing that does not help. One is made here by linking this
# interpreter and its standard library under another prefix.
other=$work/other
stdlib=$("$python" -c 'import sysconfig; print(sysconfig.get_path("stdlib"))')
mkdir -p "$other/bin" "$other/lib"
ln -s "$(realpath "$python")" "$other/bin/python3"
ln -s "$stdlib" "$other/lib/$(basename "$stdlib")"
"$other/bin/python3" -m venv --system-site-packages "$work/other-env" >/dev/null 2>&1
if "$work/other-env/bin/python" -c 'import setuptools' 2>/dev/null &&
  ! "$work/other-env/bin/python" -c 'import wheel' 2>/dev/null; then
  (cd "$work/elsewhere" && "$work/other-env/bin/python" -m pip install --no-build-isolation --no-index "$source_dir") \
    >"$work/out" 2>&1
  check "with another interpreter, the documented command fails" [ $? -ne 0 ]
  check "saying that it is not Debian's" grep -qF "It is not Debian's /usr/bin/python3 (it is the one in $other)" "$work/out"
  check "and what to do: its own pip, or Debian's interpreter" bash -c \
    "grep -qF '$work/other-env/bin/python -m pip install wheel' '$work/out' &&
     grep -qF '/usr/bin/python3 -m venv --system-site-packages ENV' '$work/out'"
else
  echo "no environment of another prefix without wheel could be made here: its message is not checked"
fi

# The source tree: nothing new at its top (build/, dist/, quentra.egg-info)
# and nothing written outside the build trees in it. The top folder itself
# is not asked: the source distribution's release tree is made there for a
# moment and removed, which the listing above would have caught if it stayed.
ls -A "$source_dir" >"$work/top-after"
check "nothing new in the source tree: $(comm -13 "$work/top-before" "$work/top-after" | tr '\n' ' ')" \
  cmp -s "$work/top-before" "$work/top-after"
prune=(-path "$source_dir/.git")
for cache in "$source_dir"/*/CMakeCache.txt; do [ -f "$cache" ] && prune+=(-o -path "$(dirname "$cache")"); done
written=$(find "$source_dir" -mindepth 1 \( "${prune[@]}" \) -prune -o -newer "$work/stamp" -print | head -5)
check "no file written in the source tree: $written" [ -z "$written" ]

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
