#!/usr/bin/env python3
"""How long tessarion-cli takes to stop when Ctrl-C comes while it encodes a large PNG.

A 6000 x 6000 target is assembled in memory and encoded after the drawing (the progress reaches
98 % when the encoding starts). The script times one whole render, then starts it again five
times and sends SIGINT at 5 %, 20 %, 40 %, 60 % and 80 % of the encoding, printing how long the
program took to exit and whether it left anything beside the target.

    bench/stop_latency.py [build/bin/tessarion-cli]
"""
import glob, os, signal, subprocess, sys, tempfile, time

cli = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/tessarion-cli")
work = tempfile.mkdtemp()
env = dict(os.environ, TMPDIR=os.path.join(work, "tmp"), TESSARION_HOME=os.path.join(work, "home") + "/")
os.makedirs(env["TMPDIR"]); os.makedirs(env["TESSARION_HOME"])
photos = sorted(glob.glob("/usr/share/backgrounds/mate/nature/*.jpg"))
cells = os.path.join(work, "cells")
subprocess.run([cli, "crops", "--out", cells, "--count", "40", "--size", "32", "--seed", "3"] + photos,
               check=True, stdout=subprocess.DEVNULL, env=env)
target = os.path.join(work, "big.png")
args = [cli, "render", "--source", photos[0], "--cells", cells, "--target", target,
        "--set", "CellCountX=150", "--set", "CellCountY=150", "--set", "CellWidth=40", "--set", "CellHeight=40",
        "--set", "UseBorders=False"]

def start():
    p = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, bufsize=1, env=env)
    for line in p.stderr:
        if "98%" in line:
            return p, time.monotonic()
    return p, None

p, t = start(); p.stderr.read(); p.wait()
encoding = time.monotonic() - t
print(f"encoding: {encoding:.2f} s")
worst = 0.0
for fraction in (0.05, 0.2, 0.4, 0.6, 0.8):
    p, t = start()
    time.sleep(fraction * encoding)
    if p.poll() is not None:
        print(f"{fraction:.0%}: finished before the stop"); continue
    t1 = time.monotonic(); p.send_signal(signal.SIGINT); p.stderr.read(); status = p.wait()
    latency = time.monotonic() - t1
    worst = max(worst, latency)
    left = glob.glob(os.path.join(work, ".big.png.*"))
    print(f"stop {fraction * encoding:5.2f} s into the encoding: exit {status} after {latency * 1000:.0f} ms; left over: {left}")
print(f"worst: {worst * 1000:.0f} ms")
subprocess.run(["rm", "-rf", work])
