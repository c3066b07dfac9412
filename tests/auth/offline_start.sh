#!/usr/bin/env bash
# The real executable started three times with a stored sign-in: while the identity
# provider's host does not resolve (no network), while the provider answers 503, and
# when it refuses the token (400 invalid_grant). The first two starts begin signed out
# and keep the keychain item for a later try; only the refusal deletes it.
# The built-in provider's host is made to resolve to this computer, and a certificate
# for it trusted, inside private network and mount namespaces (so this needs root);
# nothing leaves the machine.
#   offline_start.sh LEXORIN DEVSERVICE
set -euo pipefail
lexorin=$1 devservice=$2
here=$(cd "$(dirname "$0")" && pwd)
# The identity provider's host built into the executable.
provider_host=login.lexorin.app

if [ "${LEXORIN_NAMESPACES_READY:-}" != 1 ]; then
  [ "$(id -u)" = 0 ] || { echo "SKIP: private namespaces need root"; exit 77; }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "/CN=$provider_host" \
    -addext "subjectAltName=DNS:$provider_host" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
  cp -a /etc/ssl/certs "$work/certs"
  cp "$work/cert.pem" "$work/certs/lexorin-provider-test.pem"
  cat "$work/cert.pem" >>"$work/certs/ca-certificates.crt"
  openssl rehash "$work/certs" 2>/dev/null || true
  printf '127.0.0.1 localhost\n' >"$work/hosts"
  : >"$work/resolv.conf"
  status=0
  LEXORIN_NAMESPACES_READY=1 LEXORIN_WORK="$work" unshare -n -m bash -c \
    'ip link set lo up && mount --make-rprivate / && mount --bind "$LEXORIN_WORK/certs" /etc/ssl/certs &&
     mount --bind "$LEXORIN_WORK/hosts" /etc/hosts && mount --bind "$LEXORIN_WORK/resolv.conf" /etc/resolv.conf &&
     exec "$@"' _ "$here/../support/with-desktop" --keyring "$0" "$@" || status=$?
  exit "$status"
fi

work=$LEXORIN_WORK
failed=0
check() {  # check <description> <command...>
  local what=$1
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failed=1; fi
}
stored() { [ "$(secret-tool lookup service lexorin account refresh_token 2>/dev/null)" = "$1" ]; }
nothing_stored() { ! secret-tool lookup service lexorin account refresh_token >/dev/null 2>&1; }

# One start: waits (bounded) for the restore's outcome on stderr, then ends the program.
start_once() {  # start_once <name>
  "$lexorin" 2>"$work/$1.err" &
  local app=$!
  for _ in $(seq 1 300); do
    grep -q '^\[startup\] silent refresh' "$work/$1.err" && break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  echo "--- $1:"
  grep -E '^\[(startup|keyring)\]' "$work/$1.err" || tail -5 "$work/$1.err"
}
logged() { grep -qF -- "$2" "$work/$1.err"; }

provider=""
serve() {  # serve <devservice options...>: the provider on the host's https port
  "$devservice" --port 443 --tls "$work/cert.pem" "$work/key.pem" "$@" >"$work/provider.out" 2>&1 &
  provider=$!
  for _ in $(seq 1 100); do grep -q '^listening' "$work/provider.out" && return 0; sleep 0.05; done
  echo "FAIL the fake provider did not start"; cat "$work/provider.out"; exit 1
}
stop_serving() { kill "$provider" 2>/dev/null || true; wait "$provider" 2>/dev/null || true; }
trap stop_serving EXIT

printf %s rt-stored | secret-tool store --label="Lexorin refresh_token" service lexorin account refresh_token

# 1. The host does not resolve.
start_once unresolvable
check "no network: the refresh failed for want of the host" \
  logged unresolvable "[startup] silent refresh failed: Token refresh failed: "
check "no network: it says the host could not be resolved" logged unresolvable "resolve host"
check "no network: the stored sign-in is kept" stored rt-stored

# 2. The provider is there and down.
printf '127.0.0.1 localhost\n127.0.0.1 %s\n' "$provider_host" >"$work/hosts"
serve --token-failure unavailable
start_once unavailable
stop_serving
check "provider down: the refresh failed with its answer" \
  logged unavailable "[startup] silent refresh failed: Token refresh error: the identity provider is down for maintenance"
check "provider down: the stored sign-in is kept" stored rt-stored

# 3. The provider refuses the token.
serve --token-failure rejected
start_once rejected
stop_serving
check "token refused: the refresh failed with the refusal" \
  logged rejected '[startup] silent refresh failed: Token refresh error: {"error":"invalid_grant"'
check "token refused: the stored sign-in is deleted" nothing_stored

exit "$failed"
