#!/bin/bash
# A sweep's plan run by GNU parallel, one task per job, merged: the local sweep's
# bytes. Usage: parallel_sweep_test.sh FORMES_CLI SAMPLES_DIR
set -euo pipefail
cli=$1
samples=$2
. "$(dirname "$0")/common.sh"
trap 'rm -rf "$work"' EXIT
command -v parallel >/dev/null || skip "GNU parallel is not installed (Debian: parallel)"
parallel --version 2>/dev/null | grep -q "GNU parallel" || skip "parallel is not GNU parallel"

prepare_sweep
mkdir "$work/out"
seq 0 $((tasks - 1)) | parallel --will-cite -j 4 --halt now,fail=1 \
  "$cli" sweep --plan "$work/plan.jsonl" --task {} ">" "$work/out/task-{}.jsonl"
compare_merge "$work"/out/task-*.jsonl

# A task that fails: parallel reports it, its file stays empty and the merge names it.
cp "$work/plan.jsonl" "$work/broken.jsonl"
sed -i '3s/.*/not a task/' "$work/broken.jsonl"
rm -f "$work"/out/*
if seq 0 $((tasks - 1)) | parallel --will-cite -j 4 \
  "$cli" sweep --plan "$work/broken.jsonl" --task {} ">" "$work/out/task-{}.jsonl" 2>/dev/null; then
  echo "FAIL: the broken task did not fail"
  exit 1
fi
[ ! -s "$work/out/task-2.jsonl" ] || { echo "FAIL: the failed task wrote a line"; exit 1; }
if "$cli" sweep --merge "$work"/out/task-*.jsonl 2>"$work/err" >/dev/null ||
  ! grep -q "tasks missing: 2$" "$work/err"; then
  echo "FAIL: the merge did not name the failed task: $(cat "$work/err")"
  exit 1
fi
echo "a failed task is named by the merge: $(cat "$work/err")"
