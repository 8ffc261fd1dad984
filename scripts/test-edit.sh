#!/usr/bin/env bash
# The edit command on a private X server: with ALSA's null device and with a missing one it runs
# until SIGTERM, exits 0 and writes the saved state; without a display it fails with a message.
# Usage: test-edit.sh PATH/TO/plexima-host
set -u
host=$1
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
command -v Xvfb >/dev/null || { echo "Xvfb is missing"; exit 1; }
display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
sleep 1
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config
mkdir -p "$XDG_CONFIG_HOME"
status=0
for device in null no-such-device; do
  state=$work/$device.state
  DISPLAY=$display PLEXIMA_ALSA_DEVICE=$device "$host" edit --play --save-state "$state" >"$work/out" 2>&1 &
  pid=$!
  sleep 3
  kill -TERM "$pid"
  wait "$pid"; rc=$?
  if [ "$rc" -ne 0 ] || [ ! -s "$state" ]; then
    echo "device $device: exit $rc, state $(stat -c %s "$state" 2>/dev/null || echo missing)"; cat "$work/out"; status=1
  fi
  silent=$(grep -c "no audio device" "$work/out")
  if [ "$device" = null ] && [ "$silent" -ne 0 ]; then echo "null device refused"; cat "$work/out"; status=1; fi
  if [ "$device" != null ] && [ "$silent" -ne 1 ]; then echo "missing device not reported once"; cat "$work/out"; status=1; fi
done
# A saved state loads back; no display is an error.
DISPLAY=$display "$host" edit --state "$work/null.state" >"$work/out" 2>&1 &
pid=$!; sleep 2; kill -INT "$pid"; wait "$pid" || { echo "state did not load back"; cat "$work/out"; status=1; }
if DISPLAY= "$host" edit >"$work/out" 2>&1; then echo "ran without a display"; status=1; fi
grep -q "display" "$work/out" || { echo "no message without a display"; status=1; }
exit $status
