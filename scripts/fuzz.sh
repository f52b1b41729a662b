#!/usr/bin/env bash
# Fuzzes one target, or all of them side by side, for SECONDS each, in the fuzzing
# build build-fuzz (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer):
#
#   scripts/fuzz.sh bmp_reader|png_reader|network_file|number_parser|recognition_lanes|idx_reader|all SECONDS
#
# A campaign starts from the committed corpus (fuzz/corpus/TARGET) and keeps what it
# finds in build-fuzz/corpus/TARGET. A crash leaves its input in
# build-fuzz/crashes/TARGET/, prints the end of the log and fails the script; once the
# fault is fixed, the input goes into fuzz/corpus/TARGET, where ctest replays it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
targets=(bmp_reader png_reader network_file number_parser recognition_lanes idx_reader)
usage="usage: scripts/fuzz.sh $(IFS='|'; echo "${targets[*]}")|all SECONDS"
[ $# -eq 2 ] || { echo "$usage" >&2; exit 2; }
case "$1" in
  all) chosen=("${targets[@]}") ;;
  bmp_reader | png_reader | network_file | number_parser | recognition_lanes | idx_reader) chosen=("$1") ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
seconds=$2
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "$usage" >&2; exit 2; }

work="$root/build-fuzz"
"$root/scripts/build.sh" build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DFORMES_FUZZ=ON

# The network file's target writes a file for every input: in memory where there is some.
if [ -d /dev/shm ]; then export TMPDIR=/dev/shm; fi

campaign() {
  local target=$1
  mkdir -p "$work/corpus/$target" "$work/crashes/$target"
  "$work/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -dict="$root/fuzz/$target.dict" -artifact_prefix="$work/crashes/$target/" \
    -print_final_stats=1 "$work/corpus/$target" "$root/fuzz/corpus/$target" \
    >"$work/$target.log" 2>&1
}

pids=()
for target in "${chosen[@]}"; do
  campaign "$target" &
  pids+=($!)
done
failed=0
for i in "${!chosen[@]}"; do
  target=${chosen[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")
    echo "fuzz $target: ${runs:-?} inputs in ${seconds} s, no fault"
  else
    failed=1
    echo "fuzz $target: FAULT (input in build-fuzz/crashes/$target/)" >&2
    tail -40 "$work/$target.log" >&2
  fi
done
exit $failed
