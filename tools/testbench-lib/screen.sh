# shellcheck shell=bash
# Places on a bench's screen for the tools that move the pointer there or
# cut its pictures (tools/shake, tools/pictures): at the same shares of any
# screen as the end-to-end tests take them (tests/e2e/shake_support.cpp,
# DesktopPlaces), so that both follow the screen the bench has (bench.sh).

# The five places over the bare desktop of a screen WIDTH x HEIGHT, one
# "x y" a line, in the order of a shake: any two further apart than the
# default trigger distances (an eighth of the width, a tenth of the height),
# clear of the middle, where the program's windows open, and of the
# taskbar; on a screen of 1920 x 1080 or larger none lies under the overlay
# that the place before leaves (256 x 256, one pixel past the pointer).
desktop_places() {
  local width=$1 height=$2 share
  for share in "104 139" "260 324" "417 93" "677 278" "781 648"; do
    echo "$((width * ${share% *} / 1000)) $((height * ${share#* } / 1000))"
  done
}
