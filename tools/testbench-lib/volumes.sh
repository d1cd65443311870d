# shellcheck shell=bash
# What an end-to-end test asks of its bench's Linux side, which its Win32
# driver cannot do itself: a small volume mounted for it (a tmpfs, as root),
# a watch over a folder that kills the program under test (kill -9 of its
# own Linux process) at the k-th file-system event there (inotifywait, from
# inotify-tools), and symbolic links, which Wine does not make (its
# CreateSymbolicLinkW answers TRUE and makes nothing) and does not show (a
# link is its target to every Windows call, and a link to a missing file is
# no file at all). The driver stays plain Win32: it writes a request into
# the folder that QF_BENCH_REQUESTS names and waits for the answer.
#
#   request   the verb and each argument on a line of its own (a path may
#             hold spaces), written as request.new and renamed to request
#   answer    "ok[ <what>]" or "failed <why>", renamed into place as answer;
#             the driver removes it
#
#   mount <folder> <size>        a tmpfs of the size (512k, 2m) on the folder
#   unmount <folder>             the tmpfs taken away again
#   watch <folder> <k> <exe>     counts the file-system events in the folder
#                                from now on (modify, create, moved_to,
#                                moved_from, delete, close_write) and at the
#                                k-th kills the bench's running copies of
#                                the exe (k 0: never); answers once the watch
#                                stands
#   unwatch                      ends the watch once no event has come for
#                                a moment: "ok <events> <the event killed at, or 0>"
#   symlink <link> <target>      a symbolic link at <link> to <target>, which
#                                need not exist, in place of a link there
#   what <path>                  what stands at the path, a link not followed:
#                                "ok symlink <its target>", "ok file <its hard
#                                links>", "ok directory" or "ok missing"
#
# A folder or path is a Windows path on Z:, inside the bench's own folder;
# nothing outside it is mounted, watched or linked. The server serves one
# test: it runs while the test's process does (tools/wine-run's, which waits
# for the test), and when that ends, however it ends, it ends its watch and
# unmounts what it mounted. A stop of the bench, and the next test's server, unmount what a
# server killed outright left (release_volumes).
#
# Sourced after bench.sh; works on the bench chosen with select_bench.

# The volumes mounted for the bench's tests, one folder a line.
volumes_list() { echo "$bench/volumes.list"; }

# Unmounts every volume of the bench: lazily where a program still holds a
# file there (a copy that outlived its test), so the mount goes in any case.
release_volumes() {
  local list dir
  list=$(volumes_list)
  [ -f "$list" ] || return 0
  while IFS= read -r dir; do
    [ -n "$dir" ] || continue
    if mountpoint -q "$dir" 2>/dev/null; then umount "$dir" 2>/dev/null || umount -l "$dir" 2>/dev/null || true; fi
  done <"$list"
  rm -f "$list"
}

# The Linux path of a Windows path on Z:, when it lies inside the bench.
bench_path() {
  local path inside
  case "$1" in [Zz]:\\?*) ;; *) return 1 ;; esac
  path=$(realpath -m -- "$(printf '%s' "${1#??}" | tr '\\' '/')")
  inside=$(realpath -m -- "$bench")
  case "$path" in "$inside"/?*) printf '%s' "$path" ;; *) return 1 ;; esac
}

# The Linux path of an entry on Z: in a folder inside the bench, the entry
# itself not followed where it is a link (its folder is).
bench_entry() {
  local path folder
  case "$1" in [Zz]:\\?*) ;; *) return 1 ;; esac
  path=$(printf '%s' "${1#??}" | tr '\\' '/')
  folder=$(realpath -m -- "$(dirname -- "$path")")
  case "$folder/" in "$(realpath -m -- "$bench")"/?*) ;; *) return 1 ;; esac
  printf '%s/%s' "$folder" "$(basename -- "$path")"
}

# A Linux path as the bench's Windows programs name it, on Z:.
windows_path() { printf 'Z:%s' "$(printf '%s' "$1" | tr '/' '\\')"; }

mount_volume() {
  local dir size=$2
  dir=$(bench_path "$1") || { answer="failed not a folder of the bench: $1"; return; }
  case "$size" in [1-9]*[kKmM] | [1-9]*) ;; *) answer="failed no size: $size"; return ;; esac
  mkdir -p "$dir"
  if mountpoint -q "$dir"; then answer="failed already a volume: $1"; return; fi
  if ! out=$(mount -t tmpfs -o "size=$size,mode=0777" qf-volume "$dir" 2>&1); then
    answer="failed mount refused (the bench mounts as root): $out"
    return
  fi
  echo "$dir" >>"$(volumes_list)"
  answer=ok
}

unmount_volume() {
  local dir
  dir=$(bench_path "$1") || { answer="failed not a folder of the bench: $1"; return; }
  if mountpoint -q "$dir"; then umount "$dir" 2>/dev/null || umount -l "$dir" 2>/dev/null || true; fi
  answer=ok
}

# The bench's running copies of the exe: Linux processes of that name (as
# the kernel keeps it, 15 characters) whose Wine prefix is the bench's.
program_pids() {
  local name=${1:0:15} dir comm pids=""
  for dir in /proc/[0-9]*; do
    comm=""
    read -r comm 2>/dev/null <"$dir/comm" || continue
    [ "$comm" = "$name" ] || continue
    tr '\0' '\n' 2>/dev/null <"$dir/environ" | grep -qxF "WINEPREFIX=$prefix" || continue
    pids+=" ${dir#/proc/}"
  done
  echo "$pids"
}

# Reads the watch's events, numbers them, and kills at the k-th: first the
# kill (the program goes on running meanwhile), then the record.
count_events() {
  local k=$1 pids=$2 n=0 line
  while IFS= read -r line; do
    case "$line" in
      "Watches established.") : >"$bench/watch.ready"; continue ;;
      "Setting up watches.") continue ;;
    esac
    n=$((n + 1))
    if [ "$n" = "$k" ] && [ -n "$pids" ]; then
      # shellcheck disable=SC2086
      kill -9 $pids 2>/dev/null || true
      echo "$n" >"$bench/watch.killed"
    fi
    echo "$n $line" >>"$bench/watch.events"
  done
}

watch_folder() {
  local dir k=$2 pids=""
  dir=$(bench_path "$1") || { answer="failed not a folder of the bench: $1"; return; }
  case "$k" in '' | *[!0-9]*) answer="failed no event number: $k"; return ;; esac
  end_watch
  if [ "$k" != 0 ]; then
    pids=$(program_pids "$3")
    if [ -z "$pids" ]; then answer="failed no running $3 on the bench"; return; fi
  fi
  rm -f "$bench/watch.ready" "$bench/watch.killed"
  : >"$bench/watch.events"
  exec {watch_fd}< <(exec inotifywait -m -e modify,create,moved_to,moved_from,delete,close_write \
    --format '%e %f' "$dir" 2>&1 </dev/null)
  watch_pid=$!
  count_events "$k" "$pids" <&"$watch_fd" &
  count_pid=$!
  exec {watch_fd}<&-
  for _ in $(seq 200); do
    [ -f "$bench/watch.ready" ] && break
    sleep 0.05
  done
  if [ -f "$bench/watch.ready" ]; then answer=ok; else answer="failed the watch did not stand"; fi
}

# Ends the watch once its events have stopped coming for a moment, so that
# none still on its way is lost.
end_watch() {
  [ -n "${watch_pid:-}" ] || return 0
  local seen="" now
  for _ in $(seq 40); do
    now=$(wc -l <"$bench/watch.events" 2>/dev/null || echo 0)
    [ "$now" = "$seen" ] && break
    seen=$now
    sleep 0.1
  done
  kill "$watch_pid" 2>/dev/null || true
  wait "$count_pid" 2>/dev/null || true
  watch_pid="" count_pid=""
}

unwatch_folder() {
  end_watch
  local events killed=0
  events=$(wc -l <"$bench/watch.events" 2>/dev/null || echo 0)
  [ ! -f "$bench/watch.killed" ] || killed=$(cat "$bench/watch.killed")
  answer="ok $events $killed"
}

make_symlink() {
  local link target out
  link=$(bench_entry "$1") || { answer="failed not a path of the bench: $1"; return; }
  target=$(bench_entry "$2") || { answer="failed not a path of the bench: $2"; return; }
  # A link an earlier run left (Wine cannot remove one whose target is
  # gone: it does not see it) goes; anything else stays.
  if [ -L "$link" ]; then rm -f -- "$link"; fi
  if [ -e "$link" ]; then answer="failed something stands at $1"; return; fi
  if ! out=$(ln -s -- "$target" "$link" 2>&1); then answer="failed $out"; return; fi
  answer=ok
}

what_is_at() {
  local path
  path=$(bench_entry "$1") || { answer="failed not a path of the bench: $1"; return; }
  if [ -L "$path" ]; then
    answer="ok symlink $(windows_path "$(readlink -- "$path")")"
  elif [ -d "$path" ]; then
    answer="ok directory"
  elif [ -f "$path" ]; then
    answer="ok file $(stat -c %h -- "$path")"
  else
    answer="ok missing"
  fi
}

answer_request() {
  local folder=$1 request=()
  mapfile -t request <"$folder/request" 2>/dev/null
  rm -f "$folder/request"
  request=("${request[@]%$'\r'}")
  answer="failed unknown request: ${request[*]}"
  case "${request[0]:-}" in
    mount) mount_volume "${request[1]:-}" "${request[2]:-}" ;;
    unmount) unmount_volume "${request[1]:-}" ;;
    watch) watch_folder "${request[1]:-}" "${request[2]:-}" "${request[3]:-}" ;;
    unwatch) unwatch_folder ;;
    symlink) make_symlink "${request[1]:-}" "${request[2]:-}" ;;
    what) what_is_at "${request[1]:-}" ;;
  esac
  echo "${request[*]} -> $answer"
  printf '%s\n' "$answer" >"$folder/answer.new"
  mv "$folder/answer.new" "$folder/answer"
}

# The server's loop: requests as they come, until the test's process ends.
serve_requests() {
  local test_pid=$1 test_start=$2 folder=$bench/requests notify_fd
  # A failing step answers "failed"; it must not end the server.
  set +e
  watch_pid="" count_pid="" notify_pid=""
  echo "$BASHPID $(start_time "$BASHPID")" >"$bench/requests.pid"
  # Told to end (a stop of the bench, the next test's server): nothing it
  # started may stay.
  trap 'kill "$notify_pid" 2>/dev/null; end_watch; release_volumes; exit 0' TERM INT
  exec {notify_fd}< <(exec inotifywait -m -q -e moved_to --format '%f' "$folder" 2>/dev/null </dev/null)
  notify_pid=$!
  while [ "$(start_time "$test_pid")" = "$test_start" ]; do
    if [ -f "$folder/request" ]; then
      answer_request "$folder"
      continue
    fi
    read -r -t 0.25 -u "$notify_fd" _ || true
  done
  kill "$notify_pid" 2>/dev/null || true
  end_watch
  release_volumes
}

# Ends the server of an earlier test on the bench, if it still winds down.
end_request_server() {
  local pid="" started=""
  read -r pid started 2>/dev/null <"$bench/requests.pid" || return 0
  if [ -n "$pid" ] && [ "$(start_time "$pid")" = "$started" ]; then
    kill -TERM "$pid" 2>/dev/null || true
    wait_gone "$pid"
  fi
  rm -f "$bench/requests.pid"
}

# What a stop of the bench ends and unmounts.
release_bench_requests() {
  end_request_server
  release_volumes
}

# Started by tools/wine-run for an end-to-end test: the request folder, made
# anew and named in QF_BENCH_REQUESTS, and its server in the background,
# holding none of the caller's pipes or locks.
serve_test_requests() {
  local test_pid=$1 folder=$bench/requests
  release_bench_requests
  rm -rf "$folder"
  mkdir -p "$folder"
  QF_BENCH_REQUESTS="Z:$(printf '%s' "$folder" | tr '/' '\\')"
  export QF_BENCH_REQUESTS
  (serve_requests "$test_pid" "$(start_time "$test_pid")" </dev/null >>"$bench/requests.log" 2>&1 7>&- 9>&- &)
}
