# Share of 16 x 16 cells of a 640 x 480 AVI identical to the previous frame (python3 and ffmpeg):
#   python3 bench/movie_stability.py movie.avi
import subprocess, sys
f, w, h, c = sys.argv[1], 640, 480, 16
raw = subprocess.run(["ffmpeg", "-v", "error", "-i", f, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True).stdout
n = len(raw) // (w * h * 3)
frames = [raw[i * w * h * 3:(i + 1) * w * h * 3] for i in range(n)]
def cells(fr):
    out = []
    for by in range(h // c):
        for bx in range(w // c):
            out.append(b"".join(fr[((by * c + y) * w + bx * c) * 3:((by * c + y) * w + bx * c + c) * 3] for y in range(c)))
    return out
prev = cells(frames[0]); shares = []
for i in range(1, n):
    cur = cells(frames[i]); shares.append(sum(a == b for a, b in zip(prev, cur)) / len(cur)); prev = cur
print(f"{n} frames: cells unchanged from the previous frame: mean {100*sum(shares)/len(shares):.1f} %, min {100*min(shares):.1f} %, max {100*max(shares):.1f} %")
