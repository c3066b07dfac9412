#!/usr/bin/env bash
# The real executable, started and idle with its page loaded, keeps a small process: at most
# 30 threads in its main process, and where the GL is software-only (no render node) none of
# the software rasteriser's threads there, since its pages are drawn without GL. Its web process
# runs the pages' scripts interpreted: no executable memory of its own, where compiled code would
# sit and, with the compilers' allocations, grow over the panel's openings.
# Runs inside tests/support/with-desktop, with the application's own rendering settings
# (the desktop turns WebKit's compositing off for the other tests).
set -euo pipefail
lexorin="$1"

env -u WEBKIT_DISABLE_COMPOSITING_MODE "$lexorin" 2>"$HOME/lexorin.err" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

# The page is loaded once the web process runs; WebKit starts its threads up to then.
for _ in $(seq 1 200); do
  pgrep -P "$pid" -f WebKitWebProcess >/dev/null && break
  sleep 0.05
done
sleep 3
kill -0 "$pid" 2>/dev/null || { echo "FAIL lexorin ended"; cat "$HOME/lexorin.err"; exit 1; }

failed=0
threads=$(ls "/proc/$pid/task" | wc -l)
if [ "$threads" -le 30 ]; then
  echo "ok   $threads threads in the main process"
else
  echo "FAIL $threads threads in the main process, more than 30:"
  cat /proc/"$pid"/task/*/comm | sort | uniq -c | sort -rn
  failed=1
fi

if ! ls /dev/dri/renderD* >/dev/null 2>&1; then
  rasteriser=$(cat /proc/"$pid"/task/*/comm | grep -c '^llvmpipe' || true)
  if [ "$rasteriser" -eq 0 ]; then
    echo "ok   no software rasteriser threads in the main process"
  else
    echo "FAIL $rasteriser software rasteriser threads in the main process without a GPU"
    failed=1
  fi
fi
# Executable mappings that are not a file's nor the kernel's ([vdso] and the like have a name).
compiled=$(for web in $(pgrep -P "$pid" -f WebKitWebProcess); do awk 'NF == 5 && $2 ~ /x/' "/proc/$web/maps"; done)
if [ -z "$compiled" ]; then
  echo "ok   no executable memory of its own in the web process: its scripts are not compiled"
else
  echo "FAIL the web process maps executable memory of its own, where compiled scripts sit:"
  echo "$compiled"
  failed=1
fi
exit "$failed"
