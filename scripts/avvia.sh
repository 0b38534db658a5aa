#!/usr/bin/env bash
# Starts the application when there is a display to show it on, and says plainly what to do when there is none.
set -euo pipefail
eseguibile="${1:-build/orvana}"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display is available, so Orvana's window cannot open here: run it under Xvfb with 'xvfb-run -a -s \"-screen 0 1280x800x24\" $eseguibile'." >&2
  exit 1
fi
exec "$eseguibile"
