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
  times >"$TYX_STAGE_TIMES.cpu"
  cpu_now=$(awk 'NR == 2 {
    total = 0
    for (i = 1; i <= 2; ++i) { split($i, part, "m"); total += part[1] * 60 + part[2] }
    printf "%d", total * 100 }' "$TYX_STAGE_TIMES.cpu")
}

stage() {
  local name=$1 start cpu_start cpu_now status=0 seconds cpu
  shift
  echo "== $name" >&2
  start=$(date +%s)
  children_cpu
  cpu_start=$cpu_now
  "$@" || status=$?
  seconds=$(($(date +%s) - start))
  children_cpu
  cpu=$(((cpu_now - cpu_start + 50) / 100))
  printf '%s\t%s\t%s\t%s\n' "$name" "$seconds" "$cpu" "$status" >>"$TYX_STAGE_TIMES"
  echo "== $name: ${seconds} s, processor ${cpu} s$([ "$status" -eq 0 ] || echo ", FAILED ($status)")" >&2
  return "$status"
}

stage_summary() {
  local total=$(($(date +%s) - TYX_STAGES_STARTED))
  {
    echo "== stage times ($(nproc) cores; load average at the end:$(cut -d' ' -f1-3 /proc/loadavg | sed 's/^/ /'))"
    printf '   %-32s %8s %10s\n' stage "wall, s" "processor, s"
    awk -F'\t' '{ printf "   %-32s %8d %10d%s\n", $1, $2, $3, ($4 == 0 ? "" : "  FAILED") }' "$TYX_STAGE_TIMES"
    printf '   %-32s %8d\n' all "$total"
  } >&2
  rm -f "$TYX_STAGE_TIMES" "$TYX_STAGE_TIMES.cpu"
}

# The outermost script owns the list and prints it on exit.
if [ -z "${TYX_STAGE_TIMES:-}" ]; then
  TYX_STAGE_TIMES=$(mktemp)
  TYX_STAGES_STARTED=$(date +%s)
  export TYX_STAGE_TIMES TYX_STAGES_STARTED
  trap 'status=$?; stage_summary; exit $status' EXIT
fi
