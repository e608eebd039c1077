#!/bin/sh
# Runs every fuzz target of the fuzz build for longer than the test suite
# does, one after the other, keeping what each finds under
# <fuzz build>/corpus/<target>: FUZZ_TIME seconds each (default 60), or
# FUZZ_RUNS inputs each when that is set. Each starts from the committed
# seeds and, where the sample game's tree is built, from its files of the
# target's kind. The last line of each run (inputs done, time) goes to
# <fuzz build>/fuzz-long.log, and its whole output to
# <fuzz build>/run/<target>/fuzz.log. FUZZ_TARGETS (names, space-separated)
# runs only those.
#   scripts/fuzz-long.sh [FUZZ_BUILD] [SAMPLE_TREE]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-fuzz}" && pwd)
sample=${2:-$root/build/sample-tree}
log="$build/fuzz-long.log"
if [ -n "${FUZZ_RUNS:-}" ]; then limit="-runs=$FUZZ_RUNS"; else limit="-max_total_time=${FUZZ_TIME:-60}"; fi

# The sample's files that each reader reads.
sample_files() {
  case "$1" in
    FuzzWavFile) ls "$sample"/data/sound/*.wav ;;
    FuzzOggStream) ls "$sample"/data/music/*.ogg ;;
    FuzzMapFile) ls "$sample"/data/levels/*/*.map ;;
    FuzzSprite) ls "$sample"/data/graphic/animdata/*.sp8 "$sample"/data/graphic/animdesc/*.sp8 ;;
    FuzzZipPack) ls "$root"/build/sample/logic.kre "$root"/build/sample/text.kre ;;
    FuzzPlainPack) ls "$root"/build/sample/sound.kre ;;
    FuzzReadLine) ls "$sample"/Logic/Main/*.lua ;;
  esac 2>/dev/null || true
}

# The longest input each target is given: long enough for its seeds' whole
# files, short enough that the slow decoders still run thousands a second.
max_len() {
  case "$1" in
    FuzzOggStream|FuzzReadLine|FuzzScriptCalls) echo 4096 ;;
    *) echo 16384 ;;
  esac
}

for binary in "$build"/bin/Fuzz*; do
  target=$(basename "$binary")
  case " ${FUZZ_TARGETS:-$target} " in *" $target "*) ;; *) continue ;; esac
  corpus="$build/corpus/$target"
  folder="$build/run/$target"
  mkdir -p "$corpus" "$folder"
  for file in $(sample_files "$target"); do
    cp "$file" "$corpus/sample-$(basename "$file")"
  done
  echo "== $target" | tee -a "$log"
  # The whole output stays in the target's run folder; the summary lines
  # carry the target's name, so that runs side by side can share the log.
  (cd "$folder" && "$binary" $limit -max_len=$(max_len "$target") -print_final_stats=1 "$corpus" "$root/fuzz/seeds/$target" 2>&1) |
    tee "$folder/fuzz.log" | grep -E "^Done|^stat::number_of_executed_units|ERROR|SUMMARY" | sed "s/^/$target: /" | tee -a "$log"
done
