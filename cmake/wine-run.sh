#!/bin/sh
# The cross build's emulator: runs one Windows program under Wine in the
# build's own 32-bit prefix, which is created on first use.
# Usage: wine-run.sh WINEPREFIX PROGRAM [ARGUMENTS...]
WINEPREFIX=$1
shift
WINEARCH=win32
WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX WINEARCH WINEDEBUG
# Wine's server and background processes are started apart from the
# caller's standard streams: a test runner waiting for its pipes to close
# would otherwise wait for them too. A server that runs already is kept.
mkdir -p "$WINEPREFIX"
wineserver -p300 </dev/null >/dev/null 2>&1
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wine cmd /c exit </dev/null >/dev/null 2>&1
fi
exec wine "$@"
