# Shared by the cluster tests: a small sweep of the samples, run locally for the
# reference, and its plan. Sourced with $cli and $samples set; sets $work.
skip() {
  echo "SKIP: $*"
  exit 77
}

sweep_args=(sweep --classes "$samples/classes" --shapes "$samples/shapes" --include-shapes
  --grid stop=correct,margin --grid threshold=5,20 --max-steps 150 --seeds 1..3 --folds 2)

work=$(mktemp -d "${TMPDIR:-/tmp}/formes-cluster-XXXXXX")

# The local sweep, the plan, and its count of tasks in $tasks.
prepare_sweep() {
  "$cli" "${sweep_args[@]}" >"$work/local.jsonl"
  "$cli" "${sweep_args[@]}" --plan "$work/plan.jsonl" >/dev/null
  tasks=$(wc -l <"$work/plan.jsonl")
  [ "$tasks" -gt 1 ] || { echo "FAIL: a plan of $tasks tasks"; exit 1; }
}

# The merge of the tasks' files must be the local sweep, byte for byte.
compare_merge() {
  "$cli" sweep --merge "$@" >"$work/merged.jsonl"
  if ! cmp -s "$work/local.jsonl" "$work/merged.jsonl"; then
    echo "FAIL: the merged sweep differs from the local one"
    diff "$work/local.jsonl" "$work/merged.jsonl" | head -20
    exit 1
  fi
  echo "merged $(wc -l <"$work/merged.jsonl") lines: the same bytes as the local sweep"
}
