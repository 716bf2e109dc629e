#!/bin/sh
# wine-run.sh <prefix> <program.exe> [arguments]: runs a Windows program under Wine in the given prefix.
# The first run creates the prefix, once, however many runs start together.
set -eu
WINEPREFIX=$1
shift
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no offer to install .NET or Gecko
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

# One server for a whole run, kept for a minute after its last program: a server that is shutting down
# drops the programs that connect to it meanwhile ("recvmsg: Connection reset by peer"). Its background
# programs are started here, detached from this run's streams: whoever waits for a test's output to
# end would otherwise wait for them too.
mkdir -p "$(dirname "$WINEPREFIX")"
flock -o "$WINEPREFIX.lock" sh -c '
    if [ ! -f "$WINEPREFIX/system.reg" ]; then "$1" wineboot --init && "$2" -w; fi
    if "$2" -p60 2>/dev/null; then "$1" wineboot; fi
' sh "$wine" "$wineserver" </dev/null >/dev/null 2>>"$WINEPREFIX.log"
exec "$wine" "$@"
