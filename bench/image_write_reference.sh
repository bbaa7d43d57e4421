#!/usr/bin/env bash
# The reference beside bench_image_write: the same 20000 x 20000 picture encoded whole by
# the command-line encoders of the same libraries (cjpeg of libjpeg-turbo, pnmtopng of
# netpbm over libpng, ppm2tiff of libtiff), each with its time and peak memory.
#
#   TESS_BENCH_PPM=/tmp/target.ppm build-img/bin/bench_image_write   # writes the PPM too
#   bench/image_write_reference.sh /tmp/target.ppm
#
# Needs libjpeg-turbo-progs, netpbm and libtiff-tools (measurement only).
set -euo pipefail
ppm=${1:?usage: image_write_reference.sh PICTURE.ppm}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
run() {
  local label=$1 file=$2
  shift 2
  local log="$out/time.txt"
  /usr/bin/time -v "$@" 2>"$log" >/dev/null || { echo "$label: failed"; cat "$log"; return; }
  local secs rss size
  secs=$(awk -F': ' '/Elapsed \(wall clock\)/{print $2}' "$log")
  rss=$(awk -F': ' '/Maximum resident set size/{printf "%.0f", $2/1024}' "$log")
  size=$(du -m "$file" | cut -f1)
  printf '%-28s wall %-9s peak %6s MB  file %6s MB\n' "$label" "$secs" "$rss" "$size"
  rm -f "$file"
}
run "cjpeg -quality 100 progressive" "$out/a.jpg" cjpeg -quality 100 -progressive -outfile "$out/a.jpg" "$ppm"
run "cjpeg -quality 100 baseline" "$out/b.jpg" cjpeg -quality 100 -outfile "$out/b.jpg" "$ppm"
run "pnmtopng -compression 9" "$out/c.png" sh -c "pnmtopng -compression 9 '$ppm' > '$out/c.png'"
run "ppm2tiff -c packbits" "$out/d.tif" ppm2tiff -c packbits -r 16 "$ppm" "$out/d.tif"
run "ppm2tiff -c zip" "$out/e.tif" ppm2tiff -c zip -r 16 "$ppm" "$out/e.tif"
run "ppm2tiff -c jpeg" "$out/f.tif" ppm2tiff -c jpeg -r 8 "$ppm" "$out/f.tif"
run "ppm2tiff -c none" "$out/g.tif" ppm2tiff -c none -r 16 "$ppm" "$out/g.tif"
