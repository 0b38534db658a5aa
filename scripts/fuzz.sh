#!/usr/bin/env bash
# Fuzzes the readers of outside files with libFuzzer: builds the targets of tests/fuzz with clang in its own build
# folder, then runs each for FUZZ_SECONDS (default 600) over a scratch copy of its saved corpus, one after the
# other on one core. New inputs that widen coverage are merged back into tests/fuzz/corpus/<target> when
# FUZZ_MERGE=1; a crash leaves its input in the scratch folder, whose path is printed. Each run is held to 1 GB of
# memory (a single allocation to 512 MB): the readers run with the product's own bounds, and within them no input
# may cost more, so a reader that builds what a file claims rather than what it holds fails here. The XML targets
# mutate with a dictionary of markup (quotes, comments, CDATA sections, instructions, DTD declarations).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_FUZZ="${BUILD_FUZZ:-build-fuzz}"
SECONDI="${FUZZ_SECONDS:-600}"
BERSAGLI="${FUZZ_TARGETS:-mspdi csv xlsx xls xml json argomenti}"
cmake -S tests/fuzz -B "$BUILD_FUZZ" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
cmake --build "$BUILD_FUZZ" -j "${JOBS:-2}"
SCRATCH="$(mktemp -d)"
echo "cartella di lavoro: $SCRATCH"
declare -A LUNGHEZZA=([mspdi]=65536 [csv]=16384 [xlsx]=65536 [xls]=65536 [xml]=65536 [json]=16384 [argomenti]=16384)
declare -A DIZIONARIO=([mspdi]=tests/fuzz/xml.dict [xml]=tests/fuzz/xml.dict)
esito=0
for b in $BERSAGLI; do
  mkdir -p "$SCRATCH/$b"
  echo "== fuzz_$b per $SECONDI s"
  if ! "$BUILD_FUZZ/fuzz_$b" -max_total_time="$SECONDI" -rss_limit_mb=1024 -malloc_limit_mb=512 -timeout=20 \
      -max_len="${LUNGHEZZA[$b]:-65536}" ${DIZIONARIO[$b]:+-dict="${DIZIONARIO[$b]}"} -print_final_stats=1 \
      -artifact_prefix="$SCRATCH/$b/" \
      "$SCRATCH/$b" "tests/fuzz/corpus/$b" 2>"$SCRATCH/$b.log"; then
    esito=1
    echo "fuzz_$b: guasto trovato, vedi $SCRATCH/$b.log"
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb|^#[0-9]+ +DONE" "$SCRATCH/$b.log" || true
  if [ "${FUZZ_MERGE:-0}" = 1 ]; then
    "$BUILD_FUZZ/fuzz_$b" -merge=1 -max_len="${LUNGHEZZA[$b]:-65536}" "tests/fuzz/corpus/$b" "$SCRATCH/$b" \
      2>>"$SCRATCH/$b.log" || true
  fi
done
exit $esito
