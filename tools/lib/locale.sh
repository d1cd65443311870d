# shellcheck shell=bash
# Sourced by the tools whose checks read what other programs print: ld's map,
# objdump, ctest, date, awk's numbers, sort's order. Those speak the language
# and the number and date formats of the developer's locale (GNU ld writes its
# map's headings in Chinese under zh_CN.UTF-8), so every verdict is taken in
# one locale whatever the shell's: C.UTF-8, which every glibc has built in.
# LANGUAGE goes too, since gettext prefers it over LC_ALL in any locale but C.
# What runs under Wine takes its own locale from the bench (wine_environment
# in tools/testbench-lib/bench.sh), so the program still meets code page 936.
export LC_ALL=C.UTF-8
unset LANGUAGE
