#!/usr/bin/env bash
# The real executable on a private desktop: it checks the https feed 5 s after
# start and again on the tray's "Check for Updates", refuses a newer package
# signed by another key, keeps running, and leaves its own file as it was.
# The feed's certificate is trusted the way a machine trusts one, through the
# system's store, replaced inside a private mount namespace (so this needs root).
#   desktop_refusal.sh LEXORIN FEED_SERVER NEW_EXECUTABLE
set -euo pipefail
lexorin=$1 server=$2 new=$3
here=$(cd "$(dirname "$0")" && pwd)

if [ "${LEXORIN_TRUST_READY:-}" != 1 ]; then
  [ "$(id -u)" = 0 ] || { echo "SKIP: a private trust store needs root"; exit 77; }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1 \
    -addext subjectAltName=IP:127.0.0.1 -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
  cp -a /etc/ssl/certs "$work/certs"
  cp "$work/cert.pem" "$work/certs/lexorin-update-test.pem"
  cat "$work/cert.pem" >>"$work/certs/ca-certificates.crt"
  openssl rehash "$work/certs" 2>/dev/null || true
  status=0
  LEXORIN_TRUST_READY=1 LEXORIN_WORK="$work" unshare -m bash -c \
    'mount --make-rprivate / && mount --bind "$LEXORIN_WORK/certs" /etc/ssl/certs && exec "$@"' _ \
    "$here/../support/with-desktop" "$0" "$@" || status=$?
  exit "$status"
fi

work=$LEXORIN_WORK
fail() { echo "FAIL $*"; echo "--- requests:"; cat "$work/requests" 2>/dev/null; echo "--- lexorin:"; tail -20 "$work/err"; exit 1; }
wait_for() {  # wait_for <seconds> <condition>
  local end=$((SECONDS + $1))
  while ((SECONDS < end)); do eval "$2" && return 0; sleep 0.1; done
  return 1
}
count() { grep -c "^GET $1 " "$work/requests" || true; }

# A newer package holding a runnable executable, signed by a key that is not the project's.
mkdir -p "$work/pkg" "$work/feed/v1/updates" "$work/app"
cp "$new" "$work/pkg/lexorin"
tar -czf "$work/feed/lexorin.tar.gz" -C "$work/pkg" lexorin
minisign -G -W -p "$work/other.pub" -s "$work/other.key" >/dev/null
minisign -S -s "$work/other.key" -m "$work/feed/lexorin.tar.gz" -x "$work/lexorin.minisig" >/dev/null
"$server" "$work/cert.pem" "$work/key.pem" "$work/feed" "$work/port" >"$work/requests" &
server_pid=$!
wait_for 10 '[ -s "$work/port" ]' || fail "the feed server did not start"
base="https://127.0.0.1:$(cat "$work/port")"
printf '{"version":"0.5.0","notes":"n","pub_date":"2026-12-01T10:00:00Z","platforms":{"linux-%s":{"url":"%s/lexorin.tar.gz","signature":"%s"}}}' \
  "$(uname -m)" "$base" "$(base64 -w0 "$work/lexorin.minisig")" >"$work/feed/v1/updates/latest"

mkdir -p "$XDG_DATA_HOME/app.lexorin.main"
printf '{"settings":{"global_shortcut":"CommandOrControl+Shift+E","api_host":"%s","appearance":"system"}}' "$base" \
  >"$XDG_DATA_HOME/app.lexorin.main/settings.json"

# The installed program: a copy in a folder it may write.
cp "$lexorin" "$work/app/lexorin"
before=$(sha256sum <"$work/app/lexorin")
started=$SECONDS
"$work/app/lexorin" 2>"$work/err" &
app=$!
trap 'kill "$app" "$server_pid" 2>/dev/null || true' EXIT

wait_for 30 '[ "$(count /v1/updates/latest)" -ge 1 ]' || fail "no update check after start"
elapsed=$((SECONDS - started))
((elapsed >= 5)) || fail "the first check came after ${elapsed}s, before the 5 s delay"
echo "ok   the feed was checked ${elapsed}s after start"
wait_for 15 '[ "$(count /lexorin.tar.gz)" -ge 1 ]' || fail "the newer package was not fetched"
grep -q "^GET /v1/updates/latest application/json$" "$work/requests" || fail "the feed was not asked for JSON"
sleep 2
[ "$(count /v1/updates/latest)" = 1 ] || fail "more than one check at start"
echo "ok   one check at start, package fetched"

# The tray's Check for Updates.
# shellcheck source=../support/tray_menu.sh
. "$here/../support/tray_menu.sh"
wait_for 10 'name=$(tray_name)' || fail "no tray item on the bus"
tray_click "$name" 'Check for Updates' || fail "no Check for Updates item"
wait_for 15 '[ "$(count /v1/updates/latest)" = 2 ] && [ "$(count /lexorin.tar.gz)" = 2 ]' ||
  fail "the tray's request did not check again"
echo "ok   the tray's request checked again"

sleep 1
kill -0 "$app" 2>/dev/null || fail "lexorin ended"
[ "$(sha256sum <"$work/app/lexorin")" = "$before" ] || fail "the installed executable changed"
[ "$(ls -A "$work/app")" = lexorin ] || fail "files were left beside the executable: $(ls -A "$work/app")"
echo "ok   refused: still running, the executable as it was"
