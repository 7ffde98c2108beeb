#!/usr/bin/env bash
# Installs the Debian package with apt-get into a clean Debian 12 root and
# runs both programs there, from /. The bare root (debootstrap, minbase) and
# the dependencies' downloads are kept under /var/cache/quentra, so that a
# second run needs no download; every run installs into a fresh copy.
# Needs root, debootstrap and the Debian mirror. Not part of ctest.
#
# With --readme, it instead unpacks the committed tree of the repository
# (HEAD) into the fresh root and runs the README's two commands there, as a
# new machine would: scripts/test.sh, then scripts/start.sh, which must leave
# the program up (offscreen) until it is stopped.
#
# Usage: packaging/test-debootstrap.sh [BUILD_DIR | PACKAGE.deb]   (default: build)
#        packaging/test-debootstrap.sh --readme [REPOSITORY]        (default: this one)
set -euo pipefail
readme=
if [ "${1:-}" = --readme ]; then
  readme=$(git -C "${2:-$(dirname "$0")/..}" rev-parse --show-toplevel)
fi
target=${1:-build}
cache=${QUENTRA_ROOT_CACHE:-/var/cache/quentra}
mirror=${QUENTRA_DEBIAN_MIRROR:-http://deb.debian.org/debian}
[ "$(id -u)" -eq 0 ] || { echo "skipped: making and entering a root needs root"; exit 77; }
for tool in debootstrap chroot mount umount; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

scratch=$(mktemp -d /var/tmp/quentra-root.XXXXXX)
root=$scratch/root
cleanup() {
  # Never remove a tree with a file system still mounted in it.
  local m
  for m in dev/shm dev/pts proc; do
    if mountpoint -q "$root/$m" 2>/dev/null && ! umount "$root/$m"; then
      echo "note: $root/$m is still mounted; $scratch is left in place" >&2
      return
    fi
  done
  rm -rf --one-file-system "$scratch"
}
trap cleanup EXIT

if [ -n "$readme" ]; then
  :
elif [ -d "$target" ]; then
  command -v cpack >/dev/null || { echo "skipped: cpack is not installed"; exit 77; }
  echo "Building the package from $target"
  cpack -G DEB -B "$scratch/out" --config "$target/CPackConfig.cmake" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; exit 1; }
  debs=("$scratch"/out/quentra_*.deb)
else
  debs=("$target")
fi
if [ -z "$readme" ]; then
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "no single package at ${debs[*]}" >&2; exit 1; }
  deb=${debs[0]}
fi

base=$cache/bookworm-minbase
if [ ! -x "$base/usr/bin/apt-get" ]; then
  echo "Making the bare Debian 12 root in $base (once)"
  mkdir -p "$cache"
  rm -rf --one-file-system "$base.partial"
  start=$SECONDS
  debootstrap --variant=minbase bookworm "$base.partial" "$mirror" >"$scratch/debootstrap.log" 2>&1 ||
    { tail -20 "$scratch/debootstrap.log"; exit 1; }
  # The downloads go to the shared cache below, not into every copy.
  mkdir -p "$cache/archives"
  find "$base.partial/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -exec mv -t "$cache/archives" {} +
  mv "$base.partial" "$base"
  echo "  debootstrap took $((SECONDS - start)) s"
fi

start=$SECONDS
cp -a "$base" "$root"
mkdir -p "$cache/archives"
cp -a "$cache/archives/." "$root/var/cache/apt/archives/"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"  # the programs find their files from /proc/self/exe
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive "$@"; }
in_root apt-get update -q >"$scratch/apt.log" 2>&1 || { tail -20 "$scratch/apt.log"; exit 1; }

if [ -n "$readme" ]; then
  # The X server and the sanitizers want a pseudo-terminal device and shared memory.
  mount -t devpts devpts "$root/dev/pts" -o newinstance,ptmxmode=0666
  mount -t tmpfs tmpfs "$root/dev/shm"
  mkdir -p "$root/root/quentra"
  git -C "$readme" archive HEAD | tar -x -C "$root/root/quentra"
  echo "Running scripts/test.sh of $(git -C "$readme" rev-parse --short HEAD) in the fresh root (log: $scratch/test.log)"
  start=$SECONDS
  status=0
  in_root sh -c 'cd /root/quentra && scripts/test.sh' >"$scratch/test.log" 2>&1 || status=$?
  cp -a -n "$root/var/cache/apt/archives/"*.deb "$cache/archives/" 2>/dev/null || true
  tail -8 "$scratch/test.log"
  echo "scripts/test.sh: status $status after $((SECONDS - start)) s"
  # start.sh builds again (nothing to do) and starts the program, which stays
  # up on its title window until stopped (124).
  started=0
  in_root sh -c 'cd /root/quentra && QT_QPA_PLATFORM=offscreen timeout 20 scripts/start.sh' >"$scratch/start.log" 2>&1 || started=$?
  echo "scripts/start.sh: status $started (124: the program was up until stopped)"
  if [ "$status" -ne 0 ] || [ "$started" -ne 124 ]; then
    tail -20 "$scratch/start.log"
    logs=$(mktemp -d /var/tmp/quentra-readme-logs.XXXXXX)
    cp "$scratch/test.log" "$scratch/start.log" "$logs/"
    echo "the logs are kept in $logs"
    exit 1
  fi
  exit 0
fi

cp "$deb" "$root/tmp/"
if ! in_root apt-get install -y -q "/tmp/$(basename "$deb")" >>"$scratch/apt.log" 2>&1; then
  tail -30 "$scratch/apt.log"; exit 1
fi
cp -a -n "$root/var/cache/apt/archives/"*.deb "$cache/archives/" 2>/dev/null || true
echo "Installed $(basename "$deb") and its dependencies in $((SECONDS - start)) s"

failures=0 passes=0
check() {  # check WHAT COMMAND...: the command succeeds in the root, from /
  local what=$1
  shift
  if in_root sh -c 'cd / && exec "$@"' sh "$@" >"$scratch/run.log" 2>&1; then
    passes=$((passes + 1))
  else
    echo "FAILED: $what"; tail -5 "$scratch/run.log"; failures=$((failures + 1))
  fi
}
check "quentra-sim validate" quentra-sim validate
# The picture module, from the library folder where the package put it.
check "quentra-sim --picture" sh -c 'quentra-sim run --photons 5 --clock 12:34:56 --picture /tmp/p.png && test -s /tmp/p.png'
check "the desktop entry is installed" test -f /usr/share/applications/io.github.quentra.Quentra.desktop
check "the metainfo is installed" test -f /usr/share/metainfo/io.github.quentra.Quentra.metainfo.xml
# The desktop program stays up on its title window until stopped (124).
check "quentra starts offscreen" sh -c 'QT_QPA_PLATFORM=offscreen timeout 3 quentra; [ $? -eq 124 ]'
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
