# Sourced by scripts/test and .ci/run: runs named stages, times each, and
# lists the times when the outermost script ends, passing or failing. The
# times go to the file $TYX_STAGE_TIMES, shared with the scripts a stage
# calls, so .ci/run lists the stages of scripts/test too.
#
# Each stage gets its wall-clock time and the processor time it used (user
# and system, over all its processes). On a busy machine the wall clock says
# little; the processor time stays about the same, and a stage that keeps
# every core busy takes about processor time / cores on a quiet machine.

# Sets cpu_now to the processor time, in centiseconds, of this shell's
# finished children. Called directly: in a subshell, `times` would see none.
children_cpu() {
  # A file of this process's own: stages beside others count at once.
  local file="$TYX_STAGE_TIMES.cpu.$BASHPID"
  times >"$file"
  cpu_now=$(awk 'NR == 2 {
    total = 0
    for (i = 1; i <= 2; ++i) { split($i, part, "m"); total += part[1] * 60 + part[2] }
    printf "%d", total * 100 }' "$file")
  rm -f "$file"
}

# Its locals are prefixed: a stage may run a function of the caller's, which
# sees them.
stage() {
  local _stage_name=$1 _stage_start _stage_cpu_start cpu_now _stage_status=0 _stage_seconds _stage_cpu
  shift
  echo "== $_stage_name" >&2
  _stage_start=$(date +%s)
  children_cpu
  _stage_cpu_start=$cpu_now
  "$@" || _stage_status=$?
  _stage_seconds=$(($(date +%s) - _stage_start))
  children_cpu
  _stage_cpu=$(((cpu_now - _stage_cpu_start + 50) / 100))
  printf '%s\t%s\t%s\t%s\n' "$_stage_name" "$_stage_seconds" "$_stage_cpu" "$_stage_status" >>"$TYX_STAGE_TIMES"
  echo "== $_stage_name: ${_stage_seconds} s, processor ${_stage_cpu} s$([ "$_stage_status" -eq 0 ] ||
    echo ", FAILED ($_stage_status)")" >&2
  return "$_stage_status"
}

# Runs a stage in the background, beside the stages that follow, its output
# held back until await_beside; for work that keeps the processor busy beside
# stages that mostly wait for the real clock (give it `nice -n 19`, so that
# they still get the processor whenever they want it).
_beside_pids=()
_beside_logs=()
beside() {
  local log
  log=$(mktemp)
  (stage "$@") >"$log" 2>&1 &
  _beside_pids+=($!)
  _beside_logs+=("$log")
}

# Waits for the stages started by beside (the first COUNT of them, or all),
# shows their output and fails when one of them failed. The ones not waited
# for go on beside what follows.
await_beside() {
  local count=${1:-${#_beside_pids[@]}} i status=0
  for ((i = 0; i < count; ++i)); do
    wait "${_beside_pids[$i]}" || status=$?
    cat "${_beside_logs[$i]}" >&2
    rm -f "${_beside_logs[$i]}"
  done
  _beside_pids=("${_beside_pids[@]:count}")
  _beside_logs=("${_beside_logs[@]:count}")
  return "$status"
}

# How many stages run beside now (for await_beside COUNT).
beside_count() { echo "${#_beside_pids[@]}"; }

stage_summary() {
  local total=$(($(date +%s) - TYX_STAGES_STARTED))
  {
    echo "== stage times ($(nproc) cores; load average at the end:$(cut -d' ' -f1-3 /proc/loadavg | sed 's/^/ /'))"
    printf '   %-44s %8s %10s\n' stage "wall, s" "processor, s"
    awk -F'\t' '{ printf "   %-44s %8d %10d%s\n", $1, $2, $3, ($4 == 0 ? "" : "  FAILED") }' "$TYX_STAGE_TIMES"
    printf '   %-44s %8d\n' all "$total"
  } >&2
  rm -f "$TYX_STAGE_TIMES"
}

# The outermost script owns the list and prints it on exit.
if [ -z "${TYX_STAGE_TIMES:-}" ]; then
  TYX_STAGE_TIMES=$(mktemp)
  TYX_STAGES_STARTED=$(date +%s)
  export TYX_STAGE_TIMES TYX_STAGES_STARTED
  trap 'status=$?; stage_summary; exit $status' EXIT
fi
