#!/usr/bin/env bash
# Runs the end-to-end tests: the real executable under Xvfb, driven by WebKitWebDriver through selenium-webdriver.
set -euo pipefail
cd "$(dirname "$0")/.."
eseguibile="$(realpath "${1:-build/orvana}")"
export ORVANA_EXE="$eseguibile"
# The file chooser writes its settings through dconf, which has no session bus under bare Xvfb.
export GSETTINGS_BACKEND=memory
# Each run keeps the web view's data (local storage) in a folder of its own.
export XDG_DATA_HOME="$(mktemp -d)"
export XDG_CACHE_HOME="$XDG_DATA_HOME/cache"
trap 'rm -rf "$XDG_DATA_HOME"' EXIT
# The test files given after the executable, or every one.
shift || true
exec xvfb-run -a -s "-screen 0 1280x800x24" node --test --test-concurrency=1 "${@:-tests/e2e/}"
