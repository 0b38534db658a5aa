#!/usr/bin/env bash
# Plays the randomized synchronisation test over many seeds, as many at once as ORVANA_PROCESSI_SYNC says (the
# machine's cores unless set), and prints how many passed and which failed (with the command that replays one).
# Reads ORVANA_SEME_SYNC (first seed), ORVANA_SEMI_SYNC (how many) and ORVANA_PASSI_SYNC (steps per seed).
set -euo pipefail
cd "$(dirname "$0")/.."
test_sync="$(realpath "${1:-build}")/tests/test_sync"
primo="${ORVANA_SEME_SYNC:-1}"
semi="${ORVANA_SEMI_SYNC:-200}"
passi="${ORVANA_PASSI_SYNC:-300}"
processi="${ORVANA_PROCESSI_SYNC:-$(nproc)}"
esiti="$(mktemp -d)"
trap 'rm -rf "$esiti"' EXIT
export test_sync passi esiti
inizio=$(date +%s)
seq "$primo" $((primo + semi - 1)) | xargs -P "$processi" -I{} sh -c '
  if ORVANA_SEME_SYNC={} ORVANA_SEMI_SYNC=1 ORVANA_PASSI_SYNC="$passi" "$test_sync" \
       --gtest_filter=SyncCasuale.SquadraAlLavoro > "$esiti/{}.log" 2>&1; then
    rm -f "$esiti/{}.log"; touch "$esiti/{}.ok"
  fi'
ok=$(find "$esiti" -name '*.ok' | wc -l)
echo "randomized sync: $ok of $semi seeds passed ($passi steps each, $(( $(date +%s) - inizio )) s)"
falliti=$(find "$esiti" -name '*.log' -printf '%f\n' | sed 's/\.log$//' | sort -n)
if [[ -n "$falliti" ]]; then
  for s in $falliti; do
    echo "== seed $s (ORVANA_SEME_SYNC=$s ORVANA_SEMI_SYNC=1 ORVANA_PASSI_SYNC=$passi $test_sync --gtest_filter=SyncCasuale.*)"
    grep -v '^\[' "$esiti/$s.log" | head -40
  done
  exit 1
fi
