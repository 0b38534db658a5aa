#!/usr/bin/env bash
# Runs every benchmark: the core's Google Benchmark programs, then the engine's timing of the EVM series.
set -euo pipefail
cd "$(dirname "$0")/.."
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
echo "== ripianifica_catena"
"$cartella"/bench/ripianifica_catena
echo "== engine"
npm run --silent bench -w @orvana/engine
