# Shared by the command-line tests: `check NAME COMMAND...` counts a pass
# when the command succeeds and prints the name of what failed otherwise;
# `status_is EXPECTED COMMAND...` runs a command into $work/out and $work/err
# and succeeds when it exits with EXPECTED. Each test gets a scratch folder,
# $work, removed when it ends.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passes=0

check() {
  local name=$1
  shift
  if "$@"; then
    passes=$((passes + 1))
  else
    echo "FAILED: $name"
    failures=$((failures + 1))
  fi
}

status_is() {
  local expected=$1
  shift
  "$@" >"$work/out" 2>"$work/err"
  [ $? -eq "$expected" ]
}
