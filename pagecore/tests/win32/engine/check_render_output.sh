#!/bin/sh
# Reads the output render's PNG and BMP with ImageMagick: both open at
# 1920 x 1080 and hold the probed pixels (backdrop, rectangle face, text).
dir=$1
probes=$dir/render_output.txt
[ -f "$probes" ] || { echo "no probes: $probes"; exit 1; }
status=0
for f in "$dir/render_output.png" "$dir/render_output.bmp"; do
  size=$(identify -format '%w %h' "$f") || { echo "cannot open $f"; status=1; continue; }
  [ "$size" = "1920 1080" ] || { echo "$f: $size"; status=1; }
  while read -r x y r g b; do
    got=$(convert "$f" -format "%[fx:int(255*p{$x,$y}.r+0.5)] %[fx:int(255*p{$x,$y}.g+0.5)] %[fx:int(255*p{$x,$y}.b+0.5)]" info:)
    [ "$got" = "$r $g $b" ] || { echo "$f at $x,$y: $got, expected $r $g $b"; status=1; }
  done <<EOF2
$(tr -d '\r' < "$probes")
EOF2
done
[ $status -eq 0 ] && echo "render output: PNG and BMP open at 1920 x 1080 with the probed pixels"
exit $status
