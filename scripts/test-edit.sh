#!/usr/bin/env bash
# The edit command on a private X server: with ALSA's null device and with a missing one it runs
# until SIGTERM, exits 0 and writes the saved state, the missing device told in one line of its
# own; into ALSA's file device it plays in real time; a state it cannot write is refused before
# the window opens, and no display fails with a message.
# Every step waits for what it needs (the server's display number, the host's "window ... open"
# line), never for a guessed time, so it holds under load and under the sanitizers.
# Usage: test-edit.sh PATH/TO/plexima-host
set -u
host=$1
work=$(mktemp -d)
xvfb=
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
command -v Xvfb >/dev/null || { echo "Xvfb is missing"; exit 1; }
# The server picks a free display and writes its number once it takes connections.
exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 5>&-
for _ in $(seq 600); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
display=:$(head -n1 "$work/display")
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config
mkdir -p "$XDG_CONFIG_HOME"

# Waits up to five minutes for the host PID to print its ready line into FILE; fails when it
# exits first. Each start empties FILE before it goes to the background: the started shell
# truncates it only once it runs, and until then the previous host's ready line would be read.
wait_ready() {
  local pid=$1 file=$2
  for _ in $(seq 3000); do
    grep -q "^plexima-host edit: window .* open" "$file" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

status=0
for device in null no-such-device; do
  state=$work/$device.state
  : >"$work/out"
  DISPLAY=$display PLEXIMA_ALSA_DEVICE=$device "$host" edit --play --save-state "$state" >"$work/out" 2>&1 &
  pid=$!
  wait_ready "$pid" "$work/out" || { echo "device $device: the window never opened"; status=1; }
  kill -TERM "$pid" 2>/dev/null
  wait "$pid"; rc=$?
  if [ "$rc" -ne 0 ] || [ ! -s "$state" ]; then
    echo "device $device: exit $rc, state $(stat -c %s "$state" 2>/dev/null || echo missing)"; cat "$work/out"; status=1
  fi
  silent=$(grep -c "no audio device" "$work/out")
  if [ "$device" = null ] && [ "$silent" -ne 0 ]; then echo "null device refused"; cat "$work/out"; status=1; fi
  if [ "$device" != null ] && [ "$silent" -ne 1 ]; then echo "missing device not reported once"; cat "$work/out"; status=1; fi
  # ALSA's library keeps its own report of the failed open to itself: our one line says it.
  if grep -q "^ALSA lib" "$work/out"; then echo "device $device: ALSA's own lines shown"; cat "$work/out"; status=1; fi
done
# ALSA's file device takes frames as fast as they come; the editor still plays the demo at its
# own pace, so the file holds no more sound than the time the host ran (44100 frames of two
# floats a second), and some.
: >"$work/out"
began=$(date +%s%N)
DISPLAY=$display PLEXIMA_ALSA_DEVICE="file:FILE=$work/played.raw,FORMAT=raw" "$host" edit --play >"$work/out" 2>&1 &
pid=$!
wait_ready "$pid" "$work/out" || { echo "file device: the window never opened"; status=1; }
sleep 1
kill -TERM "$pid" 2>/dev/null
wait "$pid"
ran=$(( $(date +%s%N) - began ))
bytes=$(stat -c %s "$work/played.raw" 2>/dev/null || echo 0)
if [ "$bytes" -eq 0 ] || [ "$bytes" -gt $(( (ran / 1000000 + 500) * 441 * 8 / 10 )) ]; then
  echo "file device: $bytes bytes written in $(( ran / 1000000 )) ms"; cat "$work/out"; status=1
fi
# A saved state loads back; no display is an error.
: >"$work/out"
DISPLAY=$display "$host" edit --state "$work/null.state" >"$work/out" 2>&1 &
pid=$!
wait_ready "$pid" "$work/out" || { echo "the window never opened on the saved state"; status=1; }
kill -INT "$pid" 2>/dev/null
wait "$pid" || { echo "state did not load back"; cat "$work/out"; status=1; }
# A stop that comes while the host is still starting ends it cleanly, with the state written:
# the signal is sent as soon as the host's handler is in place. Until the started shell has
# become the host it still holds this script's handlers (the EXIT trap makes it catch SIGTERM),
# so the process's name is read with its caught signals.
: >"$work/out"
DISPLAY=$display "$host" edit --save-state "$work/early.state" >"$work/out" 2>&1 &
pid=$!
for _ in $(seq 3000); do
  caught=$(awk '/^Name:/ {name = $2} /^SigCgt:/ && name == "plexima-host" {print $2}' "/proc/$pid/status" 2>/dev/null)
  [ -n "$caught" ] && (( (0x$caught >> 14) & 1 )) && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.01
done
kill -TERM "$pid" 2>/dev/null
wait "$pid"; rc=$?
if [ "$rc" -ne 0 ] || [ ! -s "$work/early.state" ]; then echo "early stop: exit $rc"; cat "$work/out"; status=1; fi
# A state that cannot be written is refused before the window opens, saying why.
touch "$work/plain"
DISPLAY=$display timeout 300 "$host" edit --save-state "$work/plain/state" >"$work/out" 2>&1; rc=$?
if [ "$rc" -ne 1 ] || ! grep -q "cannot write --save-state '$work/plain/state': Not a directory" "$work/out" ||
  grep -q "window" "$work/out"; then
  echo "unwritable state: exit $rc"; cat "$work/out"; status=1
fi
if DISPLAY= "$host" edit >"$work/out" 2>&1; then echo "ran without a display"; status=1; fi
grep -q "display" "$work/out" || { echo "no message without a display"; status=1; }
exit $status
