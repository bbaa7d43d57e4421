#!/usr/bin/env bash
# Movie sequences end to end, read back by ffmpeg.
#
#   bench/movie.sh pan   [build/bin/tessarion-cli]   100 frames at 640 x 480 and a contact sheet
#   bench/movie.sh large [build/bin/tessarion-cli]   180 frames at 1920 x 1080: a movie past 1 GB
#   bench/movie.sh autoresize [build/bin/tessarion-cli]  the pan's frames with the filling grid
#                                                      fitted to each frame
#
# "pan": 100 frames panning across a photograph of Debian's mate-backgrounds package (made by
# ffmpeg), cell images cut from that package's photographs, rendered into an AVI with a sound
# track; ffprobe reports the streams, ffmpeg decodes every frame and tiles every tenth frame into
# out/bench-movie/sheet.png. Cells should keep their image where the picture changes little:
# the share of cells unchanged from one frame to the next is printed, with and without frame
# locking.
# "large": the same frames over and over at 1920 x 1080, uncompressed: 1.12 GB in two RIFF
# parts; ffprobe counts every frame and ffmpeg decodes the last one (out/bench-movie/last.png).
# Both print the render time per frame. Needs ffmpeg (scripts/setup.sh installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-pan}
cli=$(realpath "${2:-build/bin/tessarion-cli}")
out=$(realpath -m out/bench-movie)
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work/tmp" TESSARION_HOME="$work/home/"
mkdir -p "$TMPDIR" "$TESSARION_HOME"
photos=/usr/share/backgrounds/mate/nature

"$cli" crops --out "$work/cells" --count 400 --size 32 --seed 7 "$photos"/*.jpg > /dev/null
mkdir -p "$work/frames"
# A 1280 x 960 window moving 12.8 pixels a frame across a 2560 x 1600 photograph, scaled to
# 640 x 480.
ffmpeg -v error -loop 1 -i "$photos/Garden.jpg" -vf "crop=1280:960:'n*12.8':320,scale=640:480" \
  -frames:v 100 -q:v 2 "$work/frames/pan_%03d.jpg"
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=4" -ar 22050 "$work/sound.wav"

probe() {
  ffprobe -v error -count_frames -show_entries \
    stream=codec_type,codec_name,width,height,r_frame_rate,nb_read_frames,sample_rate,channels -of csv=p=0 "$1"
}

case "$what" in
pan)
  rm -f "$out/pan.avi"
  /usr/bin/time -f "%e s wall, %M KB peak" "$cli" movie --frames "$work/frames" --cells "$work/cells" \
    --out "$out/pan.avi" --fps 29.97 --size 640x480 --wav "$work/sound.wav" -q \
    --set CellCountX=40 --set CellCountY=30 --set CellWidth=16 --set CellHeight=16 --set UseBorders=False
  probe "$out/pan.avi"
  ffmpeg -v error -i "$out/pan.avi" -f null - && echo "ffmpeg decodes every frame"
  python3 bench/movie_stability.py "$out/pan.avi"
  # The same frames with every cell free to change, for comparison.
  rm -f "$out/pan-free.avi"
  "$cli" movie --frames "$work/frames" --cells "$work/cells" --out "$out/pan-free.avi" --fps 29.97 --size 640x480 \
    -q --no-threshold \
    --set CellCountX=40 --set CellCountY=30 --set CellWidth=16 --set CellHeight=16 --set UseBorders=False
  echo -n "without frame locking: "
  python3 bench/movie_stability.py "$out/pan-free.avi"
  ffmpeg -v error -y -i "$out/pan.avi" -vf "select=not(mod(n\,10)),scale=320:-1,tile=5x2" -frames:v 1 "$out/sheet.png"
  echo "contact sheet: $out/sheet.png"
  ;;
autoresize)
  # The grid is fitted anew for every frame: large cells on the sky, small ones on detail.
  rm -f "$out/pan-autoresize.avi"
  /usr/bin/time -f "%e s wall, %M KB peak" "$cli" movie --frames "$work/frames" --cells "$work/cells" \
    --out "$out/pan-autoresize.avi" --fps 29.97 --size 640x480 -q --autoresize \
    --set CellCountX=40 --set CellCountY=30 --set CellWidth=16 --set CellHeight=16 --set UseBorders=False
  probe "$out/pan-autoresize.avi"
  ffmpeg -v error -y -i "$out/pan-autoresize.avi" -vf "select=not(mod(n\,10)),scale=320:-1,tile=5x2" -frames:v 1 \
    "$out/sheet-autoresize.png"
  echo "contact sheet: $out/sheet-autoresize.png"
  ;;
large)
  for i in $(seq 0 179); do printf '%s\n' "$work/frames/pan_$(printf %03d $((i % 100 + 1))).jpg"; done > "$work/list.txt"
  rm -f "$out/large.avi"
  /usr/bin/time -f "%e s wall, %M KB peak" "$cli" movie --frames "$work/list.txt" --cells "$work/cells" \
    --out "$out/large.avi" --fps 25 --size 1920x1080 -q \
    --set CellCountX=48 --set CellCountY=27 --set CellWidth=40 --set CellHeight=40 --set UseBorders=False
  ls -l "$out/large.avi"
  probe "$out/large.avi"
  ffmpeg -v error -y -i "$out/large.avi" -vf "select=eq(n\,179),scale=480:-1" -frames:v 1 "$out/last.png"
  echo "last frame: $out/last.png"
  rm -f "$out/large.avi"
  ;;
*)
  echo "usage: bench/movie.sh pan|large|autoresize [tessarion-cli]" >&2
  exit 2
  ;;
esac
