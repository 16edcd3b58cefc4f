#!/usr/bin/env bash
# scripts/run while another program holds the local content service's port (it takes the
# connection and never answers): the script stops with words that name the port, and the program
# is never started against that other program.
#   test_run_port_taken.sh <scripts/run> <velmor-service>
set -euo pipefail
run=$1
service=$2
port=8765
work=$(mktemp -d)
holder=
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A tree of the script's own shape: its setup does nothing, the program only notes it ran.
mkdir -p "$work/scripts" "$work/build"
cp "$run" "$work/scripts/run"
printf '#!/bin/sh\n' >"$work/scripts/setup"
printf '#!/bin/sh\ntouch "%s/program-ran"\n' "$work" >"$work/build/video"
chmod +x "$work/scripts/setup" "$work/build/video"
ln -s "$service" "$work/build/velmor-service"

# Holds the port, unless something else holds it already: either way it is taken.
python3 -c '
import socket, sys, time
s = socket.socket()
try:
    s.bind(("127.0.0.1", int(sys.argv[1])))
except OSError:
    print("taken", flush=True)
    sys.exit(0)
s.listen()
print("held", flush=True)
time.sleep(600)
' "$port" >"$work/holder" &
holder=$!
# It says "taken" and ends, or says "held" and stays: what it said counts, also once it ended.
until [ -s "$work/holder" ]; do
  if ! kill -0 "$holder" 2>/dev/null; then
    [ -s "$work/holder" ] || { echo "FAIL: the port holder did not start" >&2; exit 1; }
  fi
  sleep 0.05
done

status=0
BUILD_DIR="$work/build" "$work/scripts/run" >"$work/out" 2>"$work/err" || status=$?
fail() {
  echo "FAIL: $1" >&2
  echo "--- standard output" >&2
  cat "$work/out" >&2
  echo "--- standard error" >&2
  cat "$work/err" >&2
  exit 1
}
[ "$status" -ne 0 ] || fail "scripts/run ended with 0"
[ ! -e "$work/program-ran" ] || fail "the program was started"
grep -q "port $port" "$work/err" || fail "the message does not name port $port"
echo "PASS: scripts/run stopped (status $status): $(tail -n 1 "$work/err")"
