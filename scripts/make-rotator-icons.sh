#!/usr/bin/env bash
# Draws the rotator's highlight-animation frames into resources/icons/ (needs ImageMagick's convert).
#   I_SurfacicRotationAnim1..4.png: a curved arrow turning a quarter turn per frame.
#   I_SurfacicInversionAnim1..2.png: a curved arrow that flips its sense from one frame to the next.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="$here/resources/icons"
mkdir -p "$out"

ink='#1f5fbf'
halo='#ffffffc0'

# A three-quarter arc about the centre with its head at the end, turned by $1 degrees; $2 = 1 mirrors it.
arrow() {
  local turn=$1 mirror=$2
  local flip=""
  [ "$mirror" = 1 ] && flip="scale -1,1"
  cat <<MVG
push graphic-context
  translate 16,16
  $flip
  rotate $turn
  fill none
  stroke '$halo' stroke-width 6 stroke-linecap round
  arc -8.5,-8.5 8.5,8.5 20,270
  stroke '$ink' stroke-width 3
  arc -8.5,-8.5 8.5,8.5 20,270
  stroke '$halo' stroke-width 1.5 fill '$ink'
  polygon 5.5,-8.5 -2,-13.5 -2,-3.5
pop graphic-context
MVG
}

for i in 1 2 3 4; do
  convert -size 32x32 xc:none -draw "$(arrow $(( (i - 1) * 90 )) 0)" "PNG32:$out/I_SurfacicRotationAnim$i.png"
done

# Inversion: the same arrow, then its mirror image with a sign mark in the middle.
for i in 1 2; do
  mirror=$(( i - 1 ))
  sign="line 12,16 20,16"
  [ "$i" = 1 ] && sign="line 12,16 20,16 line 16,12 16,20"
  convert -size 32x32 xc:none -draw "$(arrow 0 $mirror)" \
    -stroke "$ink" -strokewidth 2 -draw "$sign" "PNG32:$out/I_SurfacicInversionAnim$i.png"
done
echo "rotator frames written to $out"
