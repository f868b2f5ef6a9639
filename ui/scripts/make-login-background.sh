#!/usr/bin/env bash
# Draws the login background (src/assets/bg_barber.jpg): a dark, warm barber-shop mood made of
# gradients, a lamp glow, wood-like streaks and film grain. Needs ImageMagick; the output is
# committed, so this only runs when the picture should change.
set -euo pipefail
cd "$(dirname "$0")/.."

W=1024
H=558
OUT=src/assets/bg_barber.jpg
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# Base: deep leather brown at the top fading to near black.
convert -size ${W}x${H} gradient:'#3a2618'-'#0b0c10' "$TMP/base.png"

# Warm lamp glow up left and a fainter gold glow down right (radial gradients, placed on black).
convert -size ${W}x${H} xc:black \
  \( -size 760x760 radial-gradient:'#c5a880'-black \) -geometry -120-230 -compose lighten -composite \
  \( -size 520x520 radial-gradient:'#6e5433'-black \) -geometry +600+230 -compose lighten -composite \
  "$TMP/glow.png"

# Wood panelling: stretched noise gives vertical grain.
convert -size ${W}x${H} xc: +noise Random -colorspace gray \
  -resize 4%x100%\! -resize ${W}x${H}\! -blur 0x2 \
  -level 35%,65% "$TMP/grain.png"

# Barber-pole stripes, very faint, on the right.
convert -size ${W}x${H} xc:none -stroke '#7a1f1f' -strokewidth 18 \
  -draw "line 880,-40 1080,600" -draw "line 940,-40 1140,600" \
  -blur 0x6 "$TMP/stripes.png"

convert "$TMP/base.png" \
  \( "$TMP/glow.png" -gamma 1.5 -evaluate multiply 0.8 \) -compose screen -composite \
  \( "$TMP/grain.png" -evaluate multiply 0.18 \) -compose overlay -composite \
  \( "$TMP/stripes.png" -channel A -evaluate multiply 0.35 +channel \) -compose over -composite \
  -attenuate 0.35 +noise Gaussian \
  \( -size ${W}x${H} radial-gradient:white-black +level 45%,100% \) -compose multiply -composite \
  -level 0%,65% -modulate 100,90 -strip -sampling-factor 4:2:0 -quality 86 -interlace JPEG "$OUT"

identify "$OUT"
