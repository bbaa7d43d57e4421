#!/usr/bin/env python3
"""Runs every shell example of the README and the docs pages as written, on generated data, and
checks that each makes what the text says it makes.

    tests/docs/run_examples.py --bin build/bin --source .

Every fenced ``sh`` block is read; a line (with its continuation lines) that runs
tessarion-cli, or the desktop program with a project and "render", is run in one scratch folder
with a fresh home, in the order the pages give. The scratch folder holds the names the examples
use: photo.jpg, pictures/, cells/, tiles/, frames/, list.txt, sound.wav, in.png, and a project
~/Documents/Tessarion/Data/my.mos. Other lines (setup, packaging, launching the desktop) are
listed as not run. A command fails the test when it exits non-zero or does not leave what its
options name: the target, the pyramid, the gallery, the movie, the reports.
"""
import argparse
import glob
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import wave
import math

PHOTOS = "/usr/share/backgrounds/mate/nature"


def blocks(path):
    """The sh blocks of a markdown file, as (line number, [logical command lines])."""
    out = []
    inside = False
    commands = []
    pending = ""
    start = 0
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        stripped = line.rstrip("\n")
        if not inside and stripped.strip() == "```sh":
            inside, commands, pending, start = True, [], "", number
            continue
        if inside and stripped.strip() == "```":
            inside = False
            out.append((start, commands))
            continue
        if not inside:
            continue
        text = pending + stripped
        if text.endswith("\\"):
            pending = text[:-1] + " "
            continue
        pending = ""
        commands.append(text)
    return out


def words_of(command):
    """The command's words, as the shell splits them, without its trailing comment (a word that
    begins with "#"; "pBack=#FFFFFF" is no comment)."""
    lexer = shlex.shlex(command, posix=True)
    lexer.whitespace_split = True
    lexer.commenters = ""
    words = []
    for word in lexer:
        if word.startswith("#"):
            break
        words.append(word)
    return words


def make_inputs(work, cli):
    """The files and folders the examples name."""
    photos = sorted(glob.glob(os.path.join(PHOTOS, "*.jpg")))
    if not photos:
        sys.exit("run_examples: the mate-backgrounds photographs are missing (scripts/setup.sh installs them)")
    source = os.path.join(PHOTOS, "YellowFlower.jpg")
    for name in ("photo.jpg", "src.jpg", "big.jpg", "picture.jpg"):
        shutil.copy(source, os.path.join(work, name))
    def crops(folder, count, size):
        subprocess.run([cli, "crops", "--out", os.path.join(work, folder), "--count", str(count), "--size",
                        str(size), "--seed", "5"] + photos, check=True, stdout=subprocess.DEVNULL)
    crops("pictures", 120, 40)
    shutil.copytree(os.path.join(work, "pictures"), os.path.join(work, "cells"))
    shutil.copytree(os.path.join(work, "pictures"), os.path.join(work, "tiles"))
    crops("frames", 4, 160)
    os.makedirs(os.path.join(work, "photos"))
    shutil.copy(source, os.path.join(work, "photos", "flower.jpg"))
    with open(os.path.join(work, "list.txt"), "w") as f:
        for name in sorted(os.listdir(os.path.join(work, "frames"))):
            f.write(os.path.join(work, "frames", name) + "\n")
    subprocess.run([cli, "convert", os.path.join(work, "photo.jpg"), os.path.join(work, "in.png")], check=True,
                   stdout=subprocess.DEVNULL)
    with wave.open(os.path.join(work, "sound.wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(22050)
        w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(i * 440 * 2 * math.pi / 22050)))
                               for i in range(22050)))


def make_project(home, work_folder, source_dir):
    """A project as a user saves it: the photo template with a source and cell pictures."""
    template = os.path.join(source_dir, "data", "templates", "Photo mosaics", "Photo mosaic.mot")
    lines = open(template, "rb").read().decode("latin-1").split("\r\n")
    pictures = sorted(glob.glob(os.path.join(home, "pictures", "*.jpg")))
    # 40 x 25 cells of 40 pixels: the photograph's 1.6:1, so the render asks nothing.
    own = {"source": os.path.join(home, "photo.jpg"), "target": "./Out/my.jpg", "eCX": "40", "eCY": "25",
           "eCW": "40", "eCH": "40"}
    lines = [l for l in lines if l and l.split("=")[0] not in own]
    lines += ["%s=%s" % kv for kv in own.items()]
    lines += ["IC%d:=%s" % (i, p) for i, p in enumerate(pictures)]
    os.makedirs(os.path.join(work_folder, "Data"), exist_ok=True)
    with open(os.path.join(work_folder, "Data", "my.mos"), "wb") as f:
        f.write("\r\n".join(lines).encode("latin-1") + b"\r\n")


def option(words, name):
    values = []
    for i, w in enumerate(words):
        if w == name and i + 1 < len(words):
            values.append(words[i + 1])
        elif w.startswith(name + "="):
            values.append(w[len(name) + 1:])
    return values


def set_value(words, key):
    for v in option(words, "--set"):
        if v.startswith(key + "="):
            return v[len(key) + 1:]
    return None


class Checks:
    def __init__(self, cli, cwd, work_folder):
        self.cli, self.cwd, self.work = cli, cwd, work_folder
        self.problems = []

    def path(self, p):
        return os.path.join(self.cwd, os.path.expanduser(p))

    def need(self, ok, what):
        if not ok:
            self.problems.append(what)

    def picture(self, p):
        full = self.path(p)
        if not os.path.isfile(full):
            # A target cut into strips or sheets names its first part.
            stem, ext = os.path.splitext(full)
            for part in (stem + "_part_1" + ext, stem + "_2" + ext):
                if os.path.isfile(part):
                    full = part
                    break
        probe = subprocess.run([self.cli, "probe", full], capture_output=True, text=True)
        self.need(probe.returncode == 0 and re.match(r"^\d+ \d+", probe.stdout),
                  "%s is not a picture (%s)" % (p, probe.stdout.strip() or probe.stderr.strip()))
        return probe.stdout.split()

    def pyramid(self, folder, name, descriptor="dzi"):
        base = os.path.join(self.path(folder), name)
        self.need(os.path.isfile(os.path.join(base, "index.htm")), "%s/%s/index.htm is missing" % (folder, name))
        self.need(os.path.isfile(os.path.join(base, name + "." + descriptor)), "the %s descriptor is missing" % name)

    def render(self, words):
        targets = option(words, "--target") + ([set_value(words, "TargetImageFileName")]
                                               if set_value(words, "TargetImageFileName") else [])
        for t in targets:
            self.picture(t)
        for f in option(words, "--dump-assignments"):
            text = open(self.path(f)).read() if os.path.isfile(self.path(f)) else ""
            self.need(re.search(r"^\d+ -?\d+ \d+", text, re.M), "%s holds no assignments" % f)
        for g in option(words, "--gallery"):
            self.need(os.path.isfile(os.path.join(self.path(g), "thumb.html")), "%s/thumb.html is missing" % g)
        for z in option(words, "--zoom"):
            for t in targets:
                self.pyramid(z, os.path.splitext(os.path.basename(t))[0])
        if "--reports" in words:
            self.need(os.path.isfile(os.path.join(self.work, "Img_Used.txt")), "Img_Used.txt is missing")
            for t in targets:
                self.need(os.path.isfile(self.path(t) + "_mosaic_export.csv"), t + "_mosaic_export.csv is missing")
        if not targets and "--project" in words:
            pass  # the project's own target, checked by the caller

    def movie(self, words):
        for out in option(words, "--out"):
            full = self.path(out)
            if out.endswith(".avi"):
                head = open(full, "rb").read(12) if os.path.isfile(full) else b""
                self.need(head[:4] == b"RIFF" and head[8:12] == b"AVI ", "%s is not an AVI file" % out)
                size = option(words, "--size")
                if shutil.which("ffprobe") and os.path.isfile(full):
                    probe = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                            "-show_entries", "stream=width,height,nb_read_frames", "-of", "csv=p=0",
                                            full], capture_output=True, text=True)
                    fields = probe.stdout.strip().split(",")
                    self.need(probe.returncode == 0 and len(fields) == 3 and int(fields[2] or 0) > 0,
                              "ffprobe reads no frames of %s: %s" % (out, probe.stderr.strip()))
                    if size and len(fields) == 3:
                        self.need("x".join(fields[:2]) == size[0], "%s is %s, not %s" % (out, "x".join(fields[:2]), size[0]))
            else:
                frames = glob.glob(os.path.join(full, "*.jpg"))
                self.need(len(frames) > 0, "no JPEG frames in " + out)

    def command(self, words, output):
        if not words:
            return
        verb = words[1] if len(words) > 1 else ""
        if verb == "render":
            self.render(words)
        elif verb == "movie":
            self.movie(words)
        elif verb == "convert":
            self.picture(words[3])
        elif verb == "probe":
            self.need(re.match(r"^\d+ \d+", output), "probe printed " + output)
        elif verb == "patterns":
            folder = words[2] if len(words) > 2 and not words[2].startswith("-") else "."
            self.need(os.path.isfile(os.path.join(self.path(folder), "HEXAGON.MPD")), "no HEXAGON.MPD in " + folder)
        elif verb == "zoom":
            out = option(words, "--out")[0]
            source = self.path(words[2])
            descriptor = "xml" if "openzoom" in option(words, "--format") else "dzi"
            names = ([os.path.splitext(f)[0] for f in sorted(os.listdir(source))] if os.path.isdir(source)
                     else [os.path.splitext(os.path.basename(source))[0]])
            for n in names:
                self.pyramid(out, n, descriptor)
        elif verb == "html-ascii":
            page = self.path(words[3])
            self.need(os.path.isfile(page) and "<html" in open(page, errors="replace").read().lower(),
                      words[3] + " is not a page")
        elif verb == "tiles" and len(words) > 2 and words[2] == "price":
            for f in option(words, "--csv") + option(words, "--matrix-csv") + option(words, "--report-html"):
                self.need(os.path.isfile(self.path(f)), f + " is missing")
        elif verb in ("properties", "project") or (verb == "tiles" and words[2] == "calc"):
            self.need(len(output.strip()) > 0, "printed nothing")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder")
    a = parser.parse_args()
    bin_dir = os.path.abspath(a.bin)
    source_dir = os.path.abspath(a.source)
    cli = os.path.join(bin_dir, "tessarion-cli")
    desktop = os.path.join(bin_dir, "tessarion")

    pages = [os.path.join(source_dir, "README.md")] + sorted(glob.glob(os.path.join(source_dir, "docs", "*.md")))
    scratch = tempfile.mkdtemp(prefix="tess-examples-")
    home = os.path.join(scratch, "home")
    cwd = os.path.join(scratch, "run")
    os.makedirs(home)
    os.makedirs(cwd)
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_") and k != "TESSARION_HOME"}
    # "build/bin/" in the examples is this build's folder; "tessarion-cli" alone is found on
    # the PATH.
    if os.path.basename(bin_dir) == "bin":
        os.symlink(os.path.dirname(bin_dir), os.path.join(cwd, "build"))
    env.update(HOME=home, TMPDIR=os.path.join(scratch, "tmp"), QT_QPA_PLATFORM="offscreen",
               PATH=bin_dir + os.pathsep + env.get("PATH", ""), TESSARION_LANGUAGE="English")
    os.makedirs(env["TMPDIR"])
    work_folder = os.path.join(home, "Documents", "Tessarion")
    make_inputs(cwd, cli)
    make_project(cwd, work_folder, source_dir)

    checks = Checks(cli, cwd, work_folder)
    ran = skipped = failed = 0
    for page in pages:
        for start, commands in blocks(page):
            for command in commands:
                words = words_of(command)
                if not words:
                    continue
                program = os.path.basename(words[0])
                runnable = program == "tessarion-cli" or (
                    program == "tessarion" and any(w in ("render", "fast") for w in words[1:]))
                where = "%s:%d" % (os.path.relpath(page, source_dir), start)
                if not runnable:
                    skipped += 1
                    print("not run  %s  %s" % (where, command.strip()))
                    continue
                # The shell runs the line as written (quotes, "~"); the checks read its words.
                line = command.strip()
                try:
                    done = subprocess.run(["bash", "-c", line], cwd=cwd, env=env, capture_output=True, text=True,
                                          timeout=300)
                    output = done.stdout
                    status = done.returncode
                    errors = done.stderr
                except subprocess.TimeoutExpired:
                    output, status, errors = "", -1, "timed out"
                ran += 1
                before = len(checks.problems)
                if status != 0:
                    checks.problems.append("exit status %d: %s" % (status, (errors or output).strip()[-400:]))
                else:
                    checks.command([home + w[1:] if w.startswith("~/") else w for w in words], output)
                    if program == "tessarion":
                        checks.picture(os.path.join(work_folder, "Out", "my.jpg"))
                new = checks.problems[before:]
                print("%s  %s  %s" % ("FAILED" if new else "ok    ", where, command.strip()))
                for p in new:
                    print("         " + p)
                failed += bool(new)
    print("%d examples run, %d failed, %d not run" % (ran, failed, skipped))
    if a.keep:
        print("scratch folder: " + scratch)
    else:
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failed or ran == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
