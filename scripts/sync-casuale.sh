#!/usr/bin/env bash
# Plays the randomized synchronisation test over many seeds, as many at once as ORVANA_PROCESSI_SYNC says (the
# machine's cores unless set), and prints how many passed and which failed (with the command that replays one).
# Reads ORVANA_SEME_SYNC (first seed), ORVANA_SEMI_SYNC (how many) and ORVANA_PASSI_SYNC (steps per seed), and passes
# ORVANA_SYNC_MOSSE_HUB on; adds up the figures each seed prints (steps, edits, the hub's moves, re-joins, the
# contested fields and rows the oracle judged).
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
    grep "^cifre seme " "$esiti/{}.log" > "$esiti/{}.cifre" || true
    rm -f "$esiti/{}.log"; touch "$esiti/{}.ok"
  else
    grep "^cifre seme " "$esiti/{}.log" > "$esiti/{}.cifre" || true
  fi'
ok=$(find "$esiti" -name '*.ok' | wc -l)
echo "randomized sync: $ok of $semi seeds passed ($passi steps each, $(( $(date +%s) - inizio )) s)"
# "cifre seme N: ok passi P modifiche M mosse K ripartenze R righeRiportate X vie V contese C | name=n …"
cat "$esiti"/*.cifre 2>/dev/null | awk '
  { for (i = 1; i < NF; i++) if ($i ~ /^(passi|modifiche|mosse|ripartenze|righeRiportate|vie|contese)$/) t[$i] += $(i + 1)
    dopo = 0
    for (i = 1; i <= NF; i++) {
      if ($i == "|") { dopo = 1; continue }
      if (dopo) { split($i, kv, "="); m[kv[1]] += kv[2] }
    } }
  END { if (NR == 0) exit
        printf "figures: %d steps, %d edits, %d hub moves, %d re-joins (%d rows carried over), %d ways on followed, %d contested fields and rows judged\n",
               t["passi"], t["modifiche"], t["mosse"], t["ripartenze"], t["righeRiportate"], t["vie"], t["contese"]
        s = ""; for (k in m) s = s " " k "=" m[k]; if (s != "") print "hub moves:" s }'
falliti=$(find "$esiti" -name '*.log' -printf '%f\n' | sed 's/\.log$//' | sort -n)
# ORVANA_SYNC_REGISTRI names a folder that keeps the whole log of every seed that failed.
if [[ -n "${ORVANA_SYNC_REGISTRI:-}" && -n "$falliti" ]]; then
  mkdir -p "$ORVANA_SYNC_REGISTRI"
  cp "$esiti"/*.log "$ORVANA_SYNC_REGISTRI"/
fi
if [[ -n "$falliti" ]]; then
  for s in $falliti; do
    echo "== seed $s (ORVANA_SEME_SYNC=$s ORVANA_SEMI_SYNC=1 ORVANA_PASSI_SYNC=$passi $test_sync --gtest_filter=SyncCasuale.*)"
    awk '!/^\[/ && n++ < 40' "$esiti/$s.log"
  done
  exit 1
fi
