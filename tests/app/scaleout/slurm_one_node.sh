#!/usr/bin/env bash
# Starts a one-node Slurm on this machine in a folder of its own (munged
# with its own key and socket, slurmctld and slurmd with a minimal
# configuration), submits a job array of one sheet per task with the same
# batch command as the README's, waits for it, prints the number of failed
# tasks and stops the daemons again.
#
#   slurm_one_node.sh WORKDIR ZEL SCRIPT SHEET...
#
# Exit codes: 0 the array ran (the failed-task count is on stdout as
# "failed=N"); 77 the daemons could not be started here (the reason on
# stderr); anything else: the harness itself failed.
set -u
work=$1 zel=$2 script=$3
shift 3
sheets=("$@")

skip() { echo "slurm: $*" >&2; exit 77; }

for tool in munged slurmctld slurmd sbatch scontrol; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (tools/bootstrap installs it)"
done
[ "$(id -u)" -eq 0 ] || skip "slurmd runs jobs as their users and needs root here"

run=$work/slurm
mkdir -p "$run/state" "$run/spool" "$run/logs"
host=$(hostname -s)

# Ports nobody listens on, from a range of our own.
free_port() {
  local p
  for p in $(shuf -i 20000-40000 -n 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
  done
  echo 0
}
ctld_port=$(free_port)
slurmd_port=$(free_port)

stop() {
  export SLURM_CONF=$run/slurm.conf
  for f in "$run/slurmctld.pid" "$run/slurmd.pid" "$run/munged.pid"; do
    [ -s "$f" ] && kill "$(cat "$f")" 2>/dev/null
  done
  sleep 0.5
  for f in "$run/slurmctld.pid" "$run/slurmd.pid" "$run/munged.pid"; do
    [ -s "$f" ] && kill -9 "$(cat "$f")" 2>/dev/null
  done
  return 0
}
trap stop EXIT

head -c 1024 /dev/urandom >"$run/munge.key"
chmod 600 "$run/munge.key"
munged --socket="$run/munge.socket" --key-file="$run/munge.key" --pid-file="$run/munged.pid" \
  --log-file="$run/munged.log" --seed-file="$run/munge.seed" --force 2>"$run/munged.err" ||
  skip "munged does not start: $(cat "$run/munged.err")"

cat >"$run/slurm.conf" <<CONF
ClusterName=zelsheets
SlurmctldHost=$host
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$run/munge.socket
CredType=cred/munge
StateSaveLocation=$run/state
SlurmdSpoolDir=$run/spool
SlurmctldPidFile=$run/slurmctld.pid
SlurmdPidFile=$run/slurmd.pid
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SlurmctldLogFile=$run/slurmctld.log
SlurmdLogFile=$run/slurmd.log
NodeName=$host CPUs=$(nproc) State=UNKNOWN
PartitionName=sheets Nodes=$host Default=YES MaxTime=10 State=UP
CONF
export SLURM_CONF=$run/slurm.conf

slurmctld -i -f "$SLURM_CONF" 2>"$run/slurmctld.err" || skip "slurmctld does not start: $(cat "$run/slurmctld.err")"
slurmd -f "$SLURM_CONF" 2>"$run/slurmd.err" || skip "slurmd does not start: $(cat "$run/slurmd.err")"
for _ in $(seq 1 60); do
  sinfo -h -o %t 2>/dev/null | grep -q idle && break
  sleep 0.5
done
sinfo -h -o %t 2>/dev/null | grep -q idle || skip "the node does not come up: $(tail -3 "$run/slurmd.log" 2>/dev/null)"

# The job: task i vectorizes sheet i, as the README's array job does.
printf '%s\n' "${sheets[@]}" >"$run/sheets.txt"
cat >"$run/sheet.sh" <<JOB
#!/usr/bin/env bash
sheet=\$(sed -n "\$((SLURM_ARRAY_TASK_ID + 1))p" "$run/sheets.txt")
exec "$zel" -i "\$sheet" -s "$script" -l "\${sheet%.*}.log"
JOB
chmod +x "$run/sheet.sh"

job=$(sbatch --parsable --wait --array=0-$((${#sheets[@]} - 1)) -o "$run/logs/%a.out" "$run/sheet.sh")
echo "sbatch=$?"
job=${job%%;*}
failed=$(scontrol -o show job "$job" 2>/dev/null | grep -c "JobState=FAILED")
done_=$(scontrol -o show job "$job" 2>/dev/null | grep -c "JobState=COMPLETED")
echo "failed=$failed"
echo "completed=$done_"
