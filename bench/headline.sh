#!/usr/bin/env bash
# The headline figures in one table, with the machine they were measured on:
#   - a photo mosaic next to metapixel, cold (no caches) and warm (caches present), at 2,000
#     and 10,000 cell pictures (bench/compare_metapixel.sh),
#   - a zoom pyramid of a 20000 x 20000 JPEG next to `vips dzsave`, and the peak memory of a
#     30000 x 20000 mosaic rendered with its pyramid (bench/zoom_vs_vips.sh).
# The full outputs of both scripts are kept beside the table in WORK_DIR.
#
# Needs metapixel (apt-get install metapixel; used for measuring only), libvips-tools and
# mate-backgrounds (the last two installed by scripts/setup.sh).
#   [RUNS=3] [SIZES="2000 10000"] bench/headline.sh [BIN_DIR] [WORK_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build/bin}")
work=${2:-out/headline}
mkdir -p "$work"
work=$(realpath "$work")

RUNS=${RUNS:-3} SIZES=${SIZES:-2000 10000} bench/compare_metapixel.sh "$bin" "$work/compare" | tee "$work/compare.txt" >&2
RUNS=${RUNS:-3} bench/zoom_vs_vips.sh "$bin/tessarion-cli" "$work/zoom" | tee "$work/zoom.txt" >&2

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

def runs(label):
    rows = [re.split(r"\s+", l[len(label):].strip()) for l in zoom.splitlines() if l.startswith(label)]
    return [(float(r[0]), int(r[2])) for r in rows]

ours, vips = runs("tessarion-cli zoom"), runs("vips dzsave")
if ours and vips:
    o = statistics.median(s for s, _ in ours)
    v = statistics.median(s for s, _ in vips)
    print(f"| zoom pyramid of a 20000 x 20000 JPEG | vips dzsave {v:.2f} s, {max(m for _, m in vips)} MB "
          f"| {o:.2f} s, {max(m for _, m in ours)} MB | {v / o:.2f}x the speed |")
for label in ("render 30000x20000 --zoom", "render 30000x20000 alone"):
    r = runs(label)
    if r:
        print(f"| {label.replace('render ', 'mosaic of ')} | | {r[-1][0]:.2f} s, peak {r[-1][1]} MB | |")
EOF
