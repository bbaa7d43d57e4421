#!/usr/bin/env bash
# The headline figures in one table, with the machine they were measured on:
#   - a photo mosaic next to metapixel, cold (no caches) and warm (caches present), at 2,000
#     and 10,000 cell pictures (bench/compare_metapixel.sh),
#   - a zoom pyramid of a 20000 x 20000 JPEG next to `vips dzsave`, and the peak memory of a
#     30000 x 20000 mosaic rendered with its pyramid (bench/zoom_vs_vips.sh).
# FULL=1 adds a library of 100,000 pictures (measuring against the decode floor, a warm render),
# the mosaic as a PNG target next to the JPEG one, and PNG zoom tiles next to vips' (it takes
# about a quarter of an hour more).
# The full outputs of both scripts are kept beside the table in WORK_DIR.
#
# Needs metapixel (apt-get install metapixel; used for measuring only), libvips-tools and
# mate-backgrounds (the last two installed by scripts/setup.sh).
#   [RUNS=3] [SIZES="2000 10000"] [FULL=1] bench/headline.sh [BIN_DIR] [WORK_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build/bin}")
work=${2:-out/headline}
mkdir -p "$work"
work=$(realpath "$work")

full=${FULL:-0}
RUNS=${RUNS:-3} SIZES=${SIZES:-2000 10000} HUGE=$full PNG=$full bench/compare_metapixel.sh "$bin" "$work/compare" |
  tee "$work/compare.txt" >&2
RUNS=${RUNS:-3} PNG=$full bench/zoom_vs_vips.sh "$bin/tessarion-cli" "$work/zoom" | tee "$work/zoom.txt" >&2

cpu=$(lscpu | sed -n 's/^Model name: *//p' | head -1)
echo
echo "Machine: ${cpu:-unknown processor}, $(nproc) cores, $(free -g | awk '/^Mem:/ {print $2}') GB memory," \
  "$(. /etc/os-release && echo "$PRETTY_NAME"); $(date -u +%Y-%m-%d)"
echo
python3 - "$work/compare.txt" "$work/zoom.txt" <<'EOF'
import re, statistics, sys

compare, zoom = (open(p).read() for p in sys.argv[1:3])
print("| comparison | reference | Tessarion | Tessarion is |")
print("|---|---|---|---|")
for line in compare.splitlines():
    m = re.match(r"(\d+)\s+([\d.]+) s\s+([\d.]+) s = ([\d.]+)x, (\d+) MB.*?\s+([\d.]+) s = ([\d.]+)x, (\d+) MB", line)
    if not m:
        continue
    n, mp, cold, cold_x, cold_mb, warm, warm_x, warm_mb = m.groups()
    pictures = f"{int(n):,}"
    print(f"| photo mosaic, {pictures} pictures, cold | metapixel {mp} s | {cold} s, {cold_mb} MB | {cold_x}x faster |")
    print(f"| photo mosaic, {pictures} pictures, warm | metapixel {mp} s | {warm} s, {warm_mb} MB | {warm_x}x faster |")
floor = re.search(r"JpegScaledDecodeFloor\S*\s+(\d+) ms", compare)
cold = re.search(r"^\s+Cold/threads:2\S*\s+(\d+) ms", compare, re.M)
if floor and cold:
    f, c = int(floor.group(1)) / 1000, int(cold.group(1)) / 1000
    print(f"| measuring 100,000 pictures (2 threads) | libjpeg's scaled decode alone {f:.2f} s | {c:.2f} s | {c / f:.2f}x the floor |")
huge = re.search(r"render cold ([\d.]+) s \((\d+) MB.*warm median ([\d.]+) s \((\d+) MB", compare)
if huge:
    print(f"| photo mosaic, 100,000 pictures, cold | | {huge.group(1)} s, {huge.group(2)} MB | |")
    print(f"| photo mosaic, 100,000 pictures, warm | | {huge.group(3)} s, {huge.group(4)} MB | |")
png = re.search(r"target 3200x2400: jpg ([\d.]+) s, png ([\d.]+) s", compare)
if png:
    j, p = float(png.group(1)), float(png.group(2))
    print(f"| the 2,000-picture mosaic as PNG (warm) | the same as JPEG {j:.2f} s | {p:.2f} s | {p / j:.1f}x the JPEG time |")

def runs(label):
    # Each line is the label padded to 28 columns, then the figures.
    rows = [re.split(r"\s+", l[28:].strip()) for l in zoom.splitlines() if l[:28].rstrip() == label]
    return [(float(r[0]), int(r[2])) for r in rows]

ours, vips = runs("tessarion-cli zoom"), runs("vips dzsave")
if ours and vips:
    o = statistics.median(s for s, _ in ours)
    v = statistics.median(s for s, _ in vips)
    print(f"| zoom pyramid of a 20000 x 20000 JPEG | vips dzsave {v:.2f} s, {max(m for _, m in vips)} MB "
          f"| {o:.2f} s, {max(m for _, m in ours)} MB | {v / o:.2f}x the speed |")
ours_png, vips_png = runs("tessarion-cli zoom --png"), runs("vips dzsave .png")
if ours_png and vips_png:
    o, v = ours_png[0][0], vips_png[0][0]
    print(f"| zoom pyramid with PNG tiles | vips dzsave {v:.2f} s, {vips_png[0][1]} MB | {o:.2f} s, {ours_png[0][1]} MB | {v / o:.2f}x the speed |")
for label in ("render 30000x20000 --zoom", "render 30000x20000 alone"):
    r = runs(label)
    if r:
        print(f"| {label.replace('render ', 'mosaic of ')} | | {r[-1][0]:.2f} s, peak {r[-1][1]} MB | |")
EOF
