#!/bin/bash
# One task of a formes-cli sweep's plan per Slurm array task:
#   formes-cli sweep ... --plan PLAN            # N tasks
#   sbatch --array=0-$((N-1))%M scripts/slurm-sweep.sbatch PLAN OUTDIR
#   formes-cli sweep --merge OUTDIR/task-*.jsonl > sweep.jsonl
# formes-cli is $FORMES_CLI, else the one on the PATH. Task i writes its line to
# OUTDIR/task-<i>.jsonl, and only once it is whole: a task that fails leaves no
# file, and the merge names it as missing.
#SBATCH --job-name=formes-sweep
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: sbatch --array=0-(N-1) $0 PLAN OUTDIR" >&2
  exit 2
fi
plan=$1
outdir=$2
task=${SLURM_ARRAY_TASK_ID:?not a Slurm array task: submit with sbatch --array=0-(N-1)}
cli=${FORMES_CLI:-formes-cli}

mkdir -p "$outdir"
partial="$outdir/.task-$task.jsonl.$$"
trap 'rm -f "$partial"' EXIT
"$cli" sweep --plan "$plan" --task "$task" --threads "${SLURM_CPUS_PER_TASK:-1}" >"$partial"
mv "$partial" "$outdir/task-$task.jsonl"
