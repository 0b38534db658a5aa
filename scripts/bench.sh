#!/usr/bin/env bash
# Runs every benchmark: the core's Google Benchmark programs, then the engine's timing of the EVM series.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/node-progetto.sh
cartella="${1:-build}"
for b in "$cartella"/bench/*_bench; do
  [[ -x "$b" ]] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
echo "== letture_grandi"
"$cartella"/bench/letture_grandi
echo "== import_piano_grande"
"$cartella"/bench/import_piano_grande
echo "== letture_ostili"
"$cartella"/bench/letture_ostili
echo "== workbook_grande"
"$cartella"/bench/workbook_grande
echo "== ripianifica_catena"
"$cartella"/bench/ripianifica_catena
echo "== sync_grande"
"$cartella"/bench/sync_grande
echo "== engine"
npm run --silent bench -w @orvana/engine
# The real window on a 50,000-task project and a 2,000-card board, held to their time budgets (`make test` runs the
# same tests and only reports the times).
echo "== the window on large projects (strict budgets)"
ORVANA_BUDGET_STRETTO=1 ORVANA_EXE_PROVA="$(realpath "$cartella")/orvana-prova" \
  scripts/test-e2e.sh "$cartella/orvana" tests/e2e/progetto-grande.test.mjs tests/e2e/kanban.test.mjs
