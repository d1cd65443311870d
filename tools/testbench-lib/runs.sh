# shellcheck shell=bash
# The scheduling of a run on a tree's benches: how many benches, the tree's
# lock, the CTest resource file, the claims that keep two tests off one
# bench, and the run itself, whose end stops every bench.
#
# ctest hands out the benches as resources of the type "bench" (the Wine
# tests ask for one each: RESOURCE_GROUPS bench:1), so it never gives one
# bench to two tests; tools/wine-run runs the test on the bench ctest gave
# it, and claims it for the test's process.
#
# Sourced after bench.sh and prefixes.sh; uses tree, lockfile and
# resource_file (<build dir>/benches/resources.json).

# Benches for this machine: two for every three cores that this process may
# run on (nproc follows taskset), at least one, at most ten. A bench keeps
# about a third of a core busy on average (its tests mostly wait on Wine,
# the X server and the program's ticks), but its bursts (a fresh session,
# a test's shaking) want a core of their own; the cores left over keep the
# tests of a loaded machine within about their time alone. With ten a run
# takes little more than its few longest tests. QF_BENCHES overrides it.
bench_count() {
  local n=${QF_BENCHES:-}
  if [ -z "$n" ]; then
    n=$(($(nproc) * 2 / 3))
    [ "$n" -le 10 ] || n=10
  fi
  [ "$n" -ge 1 ] || n=1
  echo "$n"
}

# The benches of a run: <build dir>/benches/1..count.
set_benches() {
  local i
  benches=()
  for i in $(seq "$1"); do benches+=("$tree/benches/$i"); done
}

# Brings up every bench of the run side by side; the first that fails fails
# the start, with what it said.
start_benches() {
  local dir pids=() failed=0 i started
  started=$(date +%s%N)
  # Leftovers of a run that was killed outright go first; a prefix is
  # copied only while no wineserver uses it.
  stop_benches
  make_prefixes
  for dir in "${benches[@]}"; do
    mkdir -p "$dir"
    (select_bench "$dir" && start_bench) >"$dir/start.log" 2>&1 &
    pids+=($!)
  done
  starting=("${pids[@]}")
  for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
      failed=1
      echo "testbench: bench ${benches[$i]} did not come up:" >&2
      sed 's/^/  /' "${benches[$i]}/start.log" >&2
    fi
  done
  starting=()
  [ "$failed" = 0 ] || return 1
  local displays=""
  for dir in "${benches[@]}"; do displays+=" $(. "$dir/testbench.env" && echo "$DISPLAY")"; done
  local tenths=$((($(date +%s%N) - started) / 100000000))
  local what="${#benches[@]} benches"
  [ "${#benches[@]}" != 1 ] || what="1 bench"
  echo "testbench: $what up in $((tenths / 10)).$((tenths % 10)) s (displays$displays)"
}

# Stops every bench of the run; a test still on one (a run interrupted, or
# killed outright and now started again) is ended first, so that it cannot
# start a session on a bench just stopped.
stop_benches() {
  local dir
  for dir in "${benches[@]}"; do
    (select_bench "$dir" && end_claim && stop_bench) &
  done
  wait
}

# The resources that ctest hands out: one "bench" per bench of the run,
# whose id is its folder's name under <build dir>/benches.
write_resource_file() {
  local i items=""
  for i in "${!benches[@]}"; do
    [ "$i" = 0 ] || items+=", "
    items+="{\"id\": \"$(basename "${benches[$i]}")\", \"slots\": 1}"
  done
  printf '{\n  "version": {"major": 1, "minor": 0},\n  "local": [{"bench": [%s]}]\n}\n' "$items" >"$resource_file.new"
  mv "$resource_file.new" "$resource_file"
}

# The bench is the process's while <bench>/in-use names it (its id and its
# start time, which stay the same through an exec). The claim of a process
# that has ended is void. The lock guards only the look and the write, and
# is closed before the process goes on, since Wine's processes would inherit
# it and hold it.
claim_bench() {
  local pid=$1 claim=$bench/in-use holder started waiting=0
  exec 7>"$bench/in-use.lock"
  while :; do
    flock 7
    holder="" started=""
    read -r holder started 2>/dev/null <"$claim" || true
    if [ -z "$holder" ] || [ "$(start_time "$holder")" != "$started" ]; then
      echo "$pid $(start_time "$pid")" >"$claim"
      flock -u 7
      break
    fi
    flock -u 7
    if [ "$waiting" = 0 ]; then
      echo "testbench: waiting for the bench $bench, which another test uses" >&2
      waiting=1
    fi
    sleep 0.2
  done
  exec 7>&-
}

# Ends the process that holds the bench's claim, if it still runs: when
# ctest is told to end, the test processes it started go on by themselves.
end_claim() {
  local holder="" started=""
  read -r holder started 2>/dev/null <"$bench/in-use" || true
  [ -n "$holder" ] && [ "$(start_time "$holder")" = "$started" ] || return 0
  kill -TERM "$holder" 2>/dev/null || true
  wait_gone "$holder"
}

# Takes the tree's lock: waiting for it (run) or not at all (start, stop).
take_lock() {
  exec 9>"$lockfile"
  if flock -n 9; then return 0; fi
  if [ "$1" = wait ]; then
    echo "testbench: waiting for another run that uses the benches of $tree"
    flock 9
  else
    echo "testbench: another run uses the benches of $tree; not touching them" >&2
    exit 1
  fi
}

# Runs the command on the tree's benches; they stop when it ends, fails or
# is interrupted (the command is told to end first).
run_on_benches() {
  local count=$1
  shift
  take_lock wait
  set_benches "$count"
  starting=() child=""
  trap 'end_run' EXIT
  trap 'interrupted 130' INT
  trap 'interrupted 143' TERM
  start_benches
  write_resource_file
  # In the background, so that a signal reaches this script while the
  # command runs; stdin stays the command's own. In a process group of its
  # own, so that an interrupt ends the command and every test it started
  # (ctest, told to end, leaves its tests running, and one of them could
  # start a Wine session on a bench already stopped).
  launch_in_background setsid "$@"
  child=$!
  status=0
  wait "$child" || status=$?
  child=""
  exit "$status"
}

interrupted() {
  trap - INT TERM
  echo "testbench: interrupted; stopping the benches" >&2
  local pid
  for pid in ${starting[@]+"${starting[@]}"}; do kill -TERM "$pid" 2>/dev/null || true; done
  [ -z "$child" ] || kill -TERM -- "-$child" 2>/dev/null || true
  for pid in ${starting[@]+"${starting[@]}"} $child; do wait "$pid" 2>/dev/null || true; done
  exit "$1"
}

end_run() {
  local status=$?
  stop_benches
  rm -f "$resource_file"
  exit "$status"
}
