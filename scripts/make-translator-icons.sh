#!/usr/bin/env bash
# Draws the translator's highlight-animation frames into resources/icons/ (needs ImageMagick's convert).
#   I_SurfacicTranslationAnim1..4.png: a straight arrow that slides a step further along its line each frame.
#   I_Surfacic3DRotationAnim1..4.png: an arrow from a pivot dot that tilts through a quarter turn, with a ring
#   seen at a slant to suggest the freedom in space.
# The inversion frames belong to the rotator's script (make-rotator-icons.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="$here/resources/icons"
mkdir -p "$out"

ink='#1f5fbf'
halo='#ffffffc0'
trace='#1f5fbf60'

# A horizontal arrow whose tail sits at x = $1 (the head 14 pixels further), with a faint trail behind it.
slide() {
  local x=$1
  local head=$(( x + 14 ))
  cat <<MVG
push graphic-context
  fill none
  stroke '$trace' stroke-width 2 stroke-dasharray 2 2
  line 3,16 $x,16
pop graphic-context
push graphic-context
  fill none
  stroke '$halo' stroke-width 6 stroke-linecap round
  line $x,16 $(( head - 4 )),16
  stroke '$ink' stroke-width 3
  line $x,16 $(( head - 4 )),16
  stroke '$halo' stroke-width 1.5 fill '$ink'
  polygon $(( head + 2 )),16 $(( head - 5 )),10 $(( head - 5 )),22
pop graphic-context
MVG
}

for i in 1 2 3 4; do
  convert -size 32x32 xc:none -draw "$(slide $(( 3 + (i - 1) * 4 )))" -strip "PNG32:$out/I_SurfacicTranslationAnim$i.png"
done

# An arrow from the pivot at (9, 23) turned by $1 degrees counterclockwise from the horizontal.
tilt() {
  local turn=$1
  cat <<MVG
push graphic-context
  fill none
  stroke '$trace' stroke-width 1.5
  ellipse 16,16 13,6 0,360
pop graphic-context
push graphic-context
  translate 9,23
  rotate -$turn
  fill none
  stroke '$halo' stroke-width 6 stroke-linecap round
  line 0,0 13,0
  stroke '$ink' stroke-width 3
  line 0,0 13,0
  stroke '$halo' stroke-width 1.5 fill '$ink'
  polygon 19,0 12,-5.5 12,5.5
pop graphic-context
push graphic-context
  stroke '$halo' stroke-width 1 fill '$ink'
  circle 9,23 9,26
pop graphic-context
MVG
}

for i in 1 2 3 4; do
  convert -size 32x32 xc:none -draw "$(tilt $(( (i - 1) * 30 )))" -strip "PNG32:$out/I_Surfacic3DRotationAnim$i.png"
done
echo "translator frames written to $out"
