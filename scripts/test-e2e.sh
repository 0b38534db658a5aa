#!/usr/bin/env bash
# Runs the end-to-end tests: the real executable under Xvfb, driven by WebKitWebDriver through selenium-webdriver.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/node-progetto.sh
eseguibile="$(realpath "${1:-build/orvana}")"
export ORVANA_EXE="$eseguibile"
# The file chooser writes its settings through dconf, which has no session bus under bare Xvfb.
export GSETTINGS_BACKEND=memory
# Each run keeps the web view's data (local storage) in a folder of its own, and the test files make their own
# folders inside it too (TMPDIR): whatever a file that stops early leaves behind goes with the run's folder.
cartella="$(mktemp -d -t orvana-e2e-XXXXXX)"
# Every process the run starts carries this mark in its environment (the programs under test, their web processes,
# the drivers): a test file ends what it started, and whatever a file that was killed could not end is ended here,
# so that nothing of the run outlives it.
marca="ORVANA_E2E_CORSA=$cartella"
termina_rimasti() {
  local rimasti=() d nome
  for d in /proc/[0-9]*; do
    if [[ -r "$d/environ" ]] && grep -qzxF -- "$marca" "$d/environ" 2>/dev/null; then
      nome="$(cat "$d/comm" 2>/dev/null)"
      kill -KILL "${d#/proc/}" 2>/dev/null && rimasti+=("${nome:-?} (${d#/proc/})")
    fi
  done
  if ((${#rimasti[@]})); then echo "end-to-end: ended what the tests left running: ${rimasti[*]}" >&2; fi
}
trap 'termina_rimasti; rm -rf "$cartella"' EXIT
export XDG_DATA_HOME="$cartella/dati"
export XDG_CACHE_HOME="$cartella/cache"
export TMPDIR="$cartella/tmp"
mkdir -p "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$TMPDIR"
# The test files given after the executable, or every one (named here: node 22 takes its arguments as files or
# patterns, not folders). Not exec'd: the trap above must run when they end.
shift || true
if (($#)); then
  file=("$@")
else
  file=(tests/e2e/*.test.mjs)
fi
esito=0
# A test still running after 30 minutes has hung (every wait of the harness has its own ceiling well below): it fails,
# and its file's closing hooks end what it started.
env "$marca" xvfb-run -a -s "-screen 0 1280x800x24" node --test --test-concurrency=1 --test-timeout=1800000 "${file[@]}" || esito=$?
exit "$esito"
