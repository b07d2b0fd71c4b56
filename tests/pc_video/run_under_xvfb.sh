#!/bin/sh
# Runs a test on a private X server of its own; exit 77 (skipped) when there is no Xvfb. The
# server does not reset when its last client goes, so a window opened after another closed finds it.
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb not installed: window test skipped"; exit 77; }
tmp=$(mktemp -d)
Xvfb -displayfd 1 -screen 0 800x600x24 -nolisten tcp -noreset >"$tmp/display" 2>"$tmp/log" &
server=$!
i=0
while [ ! -s "$tmp/display" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
if [ ! -s "$tmp/display" ]; then
    kill $server 2>/dev/null
    cat "$tmp/log"
    rm -rf "$tmp"
    echo "Xvfb did not start: window test skipped"
    exit 77
fi
DISPLAY=":$(head -n 1 "$tmp/display")" "$@"
rc=$?
kill $server 2>/dev/null
wait $server 2>/dev/null
rm -rf "$tmp"
exit $rc
