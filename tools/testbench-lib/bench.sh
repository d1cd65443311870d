# shellcheck shell=bash
# One bench's life: its Xvfb, its Wine session (wineserver, desktop,
# taskbar, keeper) and the record of both in <bench>/testbench.env.
#
# Sourced by tools/testbench and tools/wine-run, after they have set:
#   here         the tools folder (desktop_keeper.c lies there)
#   use_display  1: the bench runs on $DISPLAY, 0: on an Xvfb of its own
# The functions work on the bench chosen with select_bench. restore_prefix
# comes from prefixes.sh.

boot_id=$(cat /proc/sys/kernel/random/boot_id)

# The size of every bench's screen, set here alone: the Xvfb screen and the
# Wine desktop take it, testbench.env records it (QF_BENCH_SCREEN, which
# tools/shake and tools/pictures read), and the template prefix is made for
# it (prefixes.sh). The tests take their places and defaults from the
# screen they find (GetSystemMetrics). QF_SCREEN=WIDTHxHEIGHT changes it.
default_screen=1920x1080

# The size a new bench takes: QF_SCREEN, or the default.
choose_screen() {
  screen=${QF_SCREEN:-$default_screen}
  if ! [[ "$screen" =~ ^[1-9][0-9]{2,4}x[1-9][0-9]{2,4}$ ]]; then
    echo "testbench: QF_SCREEN=$screen is no screen size; give it as WIDTHxHEIGHT (the default is $default_screen)" >&2
    return 1
  fi
}

# Every long-lived process of a bench starts through here: Xvfb, the
# wineserver, every wine command (any of them may start the prefix's
# desktop and services, which outlive it), the keeper, and a run's command
# (runs.sh). The tree's lock is descriptor 9 of the process that took it
# (take_lock, runs.sh), and it is held for as long as any process has that
# descriptor open: a process started with it would hold the lock after the
# tools/testbench that took it has ended, and the tree's next run would wait
# for it, its next start or stop refuse. So each closes it. What else a
# process gets is the caller's to give (Wine's programs: wine_quietly).
#   launch command...                in the foreground; its exit status
#   launch_in_background command...  in the background, its process $!;
#                                    stdin stays the caller's, which a
#                                    command in the background would
#                                    otherwise lose to /dev/null
launch() { "$@" 9>&-; }
launch_in_background() { "$@" 9>&- <&0 & }

# A Wine program of the bench, holding none of the caller's descriptors
# either: a service of the prefix that kept the caller's output open would
# keep ctest waiting for it.
wine_quietly() { launch "$@" </dev/null >/dev/null 2>&1; }

# The bench the functions below work on.
select_bench() {
  bench=$1
  envfile=$bench/testbench.env
  prefix=$bench/wineprefix
}

# The Wine environment of the bench's prefix, as export lines: the only
# place it is written. wine_env takes it into this shell, write_env into
# testbench.env for tools/wine-run, tools/run and the bench programs.
# The prefix is quoted: a bench's folder may have spaces or any character
# in its name. WINEDLLOVERRIDES: no Mono or Gecko installer dialogs.
wine_environment() {
  printf 'export WINEPREFIX=%q\n' "$prefix"
  cat <<'ENV'
export WINEARCH=win32
export WINEDEBUG=-all
export LC_ALL=zh_CN.UTF-8
export LANG=zh_CN.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml="
ENV
}

wine_env() {
  eval "$(wine_environment)"
}

# The start time of a process (clock ticks after boot), empty when it is gone.
start_time() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  # The name in parentheses may hold spaces; the fields after it do not.
  stat=${stat##*) }
  # shellcheck disable=SC2086
  set -- $stat
  echo "${20}"
}

# Whether pid is still the process that was recorded: same boot, same start
# time, and a command line that names the program.
is_recorded() {
  local pid=$1 started=$2 program=$3 recorded_boot=$4
  [ -n "$pid" ] && [ -n "$started" ] || return 1
  [ "$recorded_boot" = "$boot_id" ] || return 1
  [ "$(start_time "$pid")" = "$started" ] || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q "$program"
}

# Waits up to five seconds for a process to end; then ends it for good.
wait_gone() {
  local pid=$1
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
}

write_env() {
  {
    printf 'export DISPLAY=%q\n' "${DISPLAY:-}"
    wine_environment
    cat <<ENV
QF_BOOT_ID=$boot_id
QF_BENCH_SCREEN=$screen
QF_XVFB_PID=${xvfb_pid:-}
QF_XVFB_START=${xvfb_start:-}
QF_WINESERVER_PID=${server_pid:-}
QF_WINESERVER_START=${server_start:-}
ENV
  } >"$envfile.new"
  mv "$envfile.new" "$envfile"
}

read_env() {
  xvfb_pid="" xvfb_start="" server_pid="" server_start="" QF_BOOT_ID="" QF_BENCH_SCREEN=""
  [ -f "$envfile" ] || return 1
  # shellcheck disable=SC1090
  . "$envfile"
  screen=${QF_BENCH_SCREEN:-$default_screen}
  xvfb_pid=${QF_XVFB_PID:-} xvfb_start=${QF_XVFB_START:-}
  server_pid=${QF_WINESERVER_PID:-} server_start=${QF_WINESERVER_START:-}
}

# The wineserver serving this prefix: its working folder is named after the
# prefix's device and inode.
prefix_server_pid() {
  local dev ino suffix pid
  [ -d "$prefix" ] || return 0
  read -r dev ino < <(stat -c '%d %i' "$prefix")
  suffix=$(printf '/server-%x-%x' "$dev" "$ino")
  for pid in $(pgrep '^wineserver' || true); do
    case "$(readlink "/proc/$pid/cwd" 2>/dev/null)" in *"$suffix") echo "$pid"; return ;; esac
  done
}

# Ends a wineserver of the bench's prefix and waits for it to go.
end_server() {
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  wait_gone "$1"
}

# Ends the recorded wineserver, then any other still serving the prefix: a
# session interrupted while it started (Ctrl-C reaches tools/wine-run too)
# can leave one that was never recorded, or start one just after, and it
# would hand the next session the registry of the last.
stop_session() {
  local stray
  if is_recorded "$server_pid" "$server_start" wineserver "$QF_BOOT_ID"; then end_server "$server_pid"; fi
  stray=$(prefix_server_pid)
  if [ -n "$stray" ]; then end_server "$stray"; fi
  server_pid="" server_start=""
}

stop_bench() {
  release_bench_requests
  read_env || return 0
  stop_session
  if is_recorded "$xvfb_pid" "$xvfb_start" Xvfb "$QF_BOOT_ID"; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait_gone "$xvfb_pid"
  fi
  rm -f "$envfile"
}

keeper_exe() {
  local keeper=$bench/desktop_keeper.exe
  if [ ! -f "$keeper" ] || [ "$here/desktop_keeper.c" -nt "$keeper" ]; then
    i686-w64-mingw32-gcc -O2 -mwindows -o "$keeper.new" "$here/desktop_keeper.c"
    mv "$keeper.new" "$keeper"
  fi
  echo "$keeper"
}

# Where the pointer rests at the start of every session on a virtual display.
pointer_start=(100 100)

# A Wine session on $DISPLAY: the prefix as its template left it, a
# persistent wineserver (started before anything else of Wine, so that
# Wine's background services do not hold the caller's output open), a warm
# start, the desktop with its taskbar, and the keeper.
start_session() {
  wine_env
  restore_prefix
  # The server's folder is named after the prefix folder, so that must exist first.
  mkdir -p "$prefix"
  wine_quietly wineserver -p || true
  server_pid=""
  for _ in $(seq 100); do
    server_pid=$(prefix_server_pid)
    [ -n "$server_pid" ] && break
    sleep 0.05
  done
  server_start=$(start_time "${server_pid:-0}")
  if [ -z "$server_pid" ] || [ -z "$server_start" ]; then
    echo "testbench: the wineserver did not start" >&2
    return 1
  fi
  write_env
  if [ ! -f "$prefix/system.reg" ]; then
    echo "testbench: creating the Wine prefix $prefix"
    wine_quietly wineboot -i || true
  fi
  # The template has it already, made for this size (prefixes.sh).
  if ! grep -q '"Desktop"="shell"' "$prefix/user.reg" 2>/dev/null ||
    ! grep -qx "\"shell\"=\"$screen\"" "$prefix/user.reg" 2>/dev/null; then
    wine_quietly wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d shell /f
    wine_quietly wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v shell /d "$screen" /f
  fi
  wine_quietly wine cmd /c exit || true
  local keeper
  keeper=$(keeper_exe)
  (launch_in_background wine "$keeper" </dev/null >/dev/null 2>&1)
  if ! wine_quietly wine "$keeper" --wait; then
    echo "testbench: the Wine desktop's taskbar did not come up" >&2
    return 1
  fi
  # Wine takes the pointer to be at the screen centre until the X pointer
  # moves inside a new desktop, and a new Xvfb has it at the centre already,
  # so it is moved for real: to the bare desktop, away from the centre where
  # the program's windows open. A window that opens under the pointer sets
  # its cursor at once, one beside it only once the pointer has been over it
  # (what Wine then reports to GetCursorInfo differs): the bench starts as a
  # user's desktop would, with the pointer wherever, and a test that wants it
  # over a window moves it there.
  if [ "$use_display" = 0 ]; then xdotool mousemove "${pointer_start[@]}" </dev/null >/dev/null 2>&1 || true; fi
}

start_xvfb() {
  local numberfile=$bench/xvfb.display
  rm -f "$numberfile"
  # -displayfd: Xvfb takes a free display number itself and writes it once it
  # accepts connections, so two benches never race for one.
  launch_in_background Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$numberfile" </dev/null \
    >"$bench/xvfb.log" 2>&1
  xvfb_pid=$!
  xvfb_start=$(start_time "$xvfb_pid")
  local number=""
  for _ in $(seq 200); do
    number=$(tr -dc '0-9' <"$numberfile" 2>/dev/null || true)
    [ -n "$number" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$number" ]; then
    echo "testbench: Xvfb did not start (see $bench/xvfb.log)" >&2
    return 1
  fi
  export DISPLAY=:$number
}

start_bench() {
  mkdir -p "$bench"
  stop_bench
  choose_screen || return 1
  xvfb_pid="" xvfb_start="" server_pid="" server_start=""
  # Whatever fails from here on, or ends the start, stops what was started
  # so far (write_env first records it).
  trap 'write_env; stop_bench' ERR
  trap 'write_env; stop_bench; exit 143' TERM
  if [ "$use_display" = 1 ] && [ -n "${DISPLAY:-}" ]; then
    :
  else
    use_display=0
    start_xvfb
  fi
  write_env
  start_session
  write_env
  trap - ERR TERM
  echo "testbench: Wine desktop of $screen on DISPLAY=$DISPLAY, prefix $prefix"
}

# A fresh Wine session on the bench's display (tools/wine-run asks for one
# before a test).
refresh_bench() {
  if ! read_env; then
    echo "testbench: no bench runs in $bench" >&2
    return 1
  fi
  [ -n "$xvfb_pid" ] || use_display=1
  stop_session
  start_session
  write_env
}

# shellcheck source=volumes.sh
. "$here/testbench-lib/volumes.sh"
