# shellcheck shell=bash
# The prefixes: the tree's template, made once, and the copies of it that
# the benches work on.
#
# What a test finds in a prefix must not depend on what the prefix saw
# before: a fresh machine would run it otherwise. So every bench of a tree
# works on a copy of one template prefix, <build dir>/benches/template,
# which is created once per tree (about ten seconds) and which no test ever
# uses, and every session of a bench (each start and refresh) begins by
# giving the bench's prefix back the template's state: Wine's own DLLs and
# programs as hard links, since Wine only ever reads them, the rest (about
# 40 of the 590 MB, the registry first) copied, in about a tenth of a second.
#
# Sourced after bench.sh (make_template brings a bench up and down); uses
# tree, the build tree, and benches, the folders of the run's benches.

# Gives a prefix that no wineserver uses the state of another: Wine's own
# DLLs and programs are hard links (Wine only reads them: about 570 of the
# prefix's 590 MB), everything else, the registry first, is copied. The
# folder itself stays, and with it the name of its wineserver's folder
# (which follows the prefix folder's inode).
copy_prefix() {
  local from=$1 to=$2
  [ -n "$to" ] && [ -f "$from/system.reg" ] || return 1
  mkdir -p "$to"
  find "$to" -mindepth 1 -maxdepth 1 -exec rm -rf {} +
  cp -al "$from/." "$to/"
  (cd "$from" && find . -type f ! -iname '*.dll' ! -iname '*.exe' -print0 |
    xargs -0 cp -a --parents --remove-destination -t "$to")
}

# A bench whose prefix has a template (named in <bench>/prefix-template)
# gets its state back; a bench without one keeps what its prefix holds.
restore_prefix() {
  local template
  template=$(cat "$bench/prefix-template" 2>/dev/null || true)
  [ -n "$template" ] || return 0
  if ! copy_prefix "$template" "$prefix"; then
    echo "testbench: the template prefix $template is missing; make it with tools/testbench prepare" >&2
    return 1
  fi
}

# The tree's template prefix, made once for a screen size: a bench's first
# session creates a prefix, and stopping it puts the registry on disk. No
# test ever runs in it. Its Wine desktop has the size it was made for
# (<template>/screen), so one made for another size than the benches now
# take is made again: a desktop wider than its display puts the taskbar,
# and the icons on it, out of sight.
make_template() {
  local template=$tree/benches/template made_for
  choose_screen || return 1
  made_for=$(cat "$template/screen" 2>/dev/null || true)
  if [ -f "$template/wineprefix/system.reg" ] && [ "$made_for" != "$screen" ]; then
    echo "testbench: the template prefix $template/wineprefix was made for a screen of ${made_for:-unknown size}; making it again for $screen"
    rm -rf "$template/wineprefix" "$template/screen"
  fi
  if [ ! -f "$template/wineprefix/system.reg" ]; then
    echo "testbench: creating the template prefix $template/wineprefix for a screen of $screen"
    mkdir -p "$template"
    # On a virtual display of its own, also for a bench on $DISPLAY.
    if ! (select_bench "$template" && rm -f "$bench/prefix-template" && use_display=0 && start_bench && stop_bench) \
      >"$template/start.log" 2>&1; then
      cat "$template/start.log" >&2
      return 1
    fi
    echo "$screen" >"$template/screen"
  fi
  template_prefix=$template/wineprefix
}

# Every bench of the run works on a copy of the tree's template prefix.
make_prefixes() {
  local dir
  make_template
  for dir in "${benches[@]}"; do
    mkdir -p "$dir"
    echo "$template_prefix" >"$dir/prefix-template"
  done
}
