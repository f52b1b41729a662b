#!/bin/bash
# A sweep's plan as a Slurm job array on a one-node Slurm of the test's own (munge,
# slurmctld and slurmd on free ports, every file in a temporary folder), merged: the
# local sweep's bytes. Everything it started is stopped on the way out, failed or
# not. Usage: slurm_sweep_test.sh FORMES_CLI SAMPLES_DIR SBATCH_SCRIPT
set -euo pipefail
cli=$(realpath "$1")
samples=$(realpath "$2")
script=$(realpath "$3")
. "$(dirname "$0")/common.sh"

stop_all() {
  local name pid
  for name in slurmd slurmctld; do
    if [ -s "$work/$name.pid" ]; then
      pid=$(cat "$work/$name.pid")
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
    fi
  done
  # The job steps of this cluster only: those whose command line names our folder.
  for pid in $(pgrep slurmstepd 2>/dev/null || true); do
    grep -qs "$work" "/proc/$pid/environ" "/proc/$pid/cmdline" && kill -9 "$pid" 2>/dev/null || true
  done
  # munged writes its seed file as it exits: it must be gone before the folder is.
  if [ -s "$work/munge/munged.pid" ]; then
    pid=$(cat "$work/munge/munged.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -rf "$work"
}
trap stop_all EXIT

[ "$(id -u)" -eq 0 ] || skip "a private Slurm runs its daemons as root; not root here"
for tool in munged mungekey slurmctld slurmd sbatch sinfo squeue; do
  command -v "$tool" >/dev/null || skip "$tool is missing (Debian: slurm-wlm, munge)"
done
command -v python3 >/dev/null || skip "python3 picks the free ports"

prepare_sweep

mkdir -p "$work"/{state,spool,log,munge,out}
mungekey -c -k "$work/munge/munge.key" -f >/dev/null 2>&1 || skip "mungekey cannot make a key"
chmod 600 "$work/munge/munge.key"
munged --key-file="$work/munge/munge.key" --socket="$work/munge/munge.sock" \
  --pid-file="$work/munge/munged.pid" --log-file="$work/munge/munged.log" \
  --seed-file="$work/munge/seed" -f || skip "munged does not start"

read -r ctld_port node_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')
host=$(hostname)
cat >"$work/slurm.conf" <<CONF
ClusterName=formestest
SlurmctldHost=$host
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$work/munge/munge.sock
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
SlurmctldPort=$ctld_port
SlurmdPort=$node_port
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MpiDefault=none
NodeName=$host CPUs=4 State=UNKNOWN
PartitionName=formes Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$work/slurm.conf"
slurmctld || skip "slurmctld does not start: $(tail -3 "$work/log/slurmctld.log" 2>/dev/null)"
slurmd || skip "slurmd does not start: $(tail -3 "$work/log/slurmd.log" 2>/dev/null)"
for _ in $(seq 60); do
  sinfo -h -o %t 2>/dev/null | grep -qx idle && break
  sleep 0.5
done
sinfo -h -o %t 2>/dev/null | grep -qx idle ||
  skip "the private Slurm's node never came up: $(tail -3 "$work/log/slurmd.log" 2>/dev/null)"

# The whole array, at most 3 tasks at once, waited for (bounded) until none is left.
job=$(FORMES_CLI=$cli sbatch --parsable --array=0-$((tasks - 1))%3 \
  --output="$work/log/task-%a.out" --chdir="$work" "$script" "$work/plan.jsonl" "$work/out")
job=${job%%;*}
for _ in $(seq 600); do
  [ -z "$(squeue -h -j "$job" -o %i 2>/dev/null)" ] && break
  sleep 0.3
done
[ -z "$(squeue -h -j "$job" -o %i 2>/dev/null)" ] || { echo "FAIL: the array job did not end in 180 s"; exit 1; }
compare_merge "$work"/out/task-*.jsonl
