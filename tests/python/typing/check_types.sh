#!/usr/bin/env bash
# Runs mypy --strict on typed_host.py, which must pass, and on
# wrong_host.py, which must fail on each line marked "# error" and on no
# other, against the mybook module that the interpreter finds (its stub
# package, mybook-stubs). Prints one ok: or FAIL: line for each.
# Usage: tests/python/typing/check_types.sh [PYTHON]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
python=${1:-/usr/bin/python3}
status=0
cache=$(mktemp -d)
trap 'rm -rf "$cache"' EXIT
mypy_run() { (cd "$cache" && mypy --strict --no-incremental --python-executable "$python" "$@"); }

if out=$(mypy_run "$here/typed_host.py" 2>&1); then
  echo "ok: mypy --strict passes a typed host of the installed module"
else
  echo "FAIL: mypy on typed_host.py:"; echo "$out"; status=1
fi
expected=$(grep -n '# error$' "$here/wrong_host.py" | cut -d: -f1 | paste -sd ' ')
out=$(mypy_run "$here/wrong_host.py" 2>&1)
found=$(sed -n 's/^[^:]*wrong_host\.py:\([0-9]*\): error:.*/\1/p' <<<"$out" | sort -nu | paste -sd ' ')
if [ "$found" = "$expected" ]; then
  echo "ok: mypy fails a wrong host on its lines $expected"
else
  echo "FAIL: mypy on wrong_host.py: errors on lines '$found', not '$expected':"; echo "$out"
  status=1
fi
exit $status
