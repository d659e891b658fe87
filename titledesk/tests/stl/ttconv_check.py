#!/usr/bin/env python3
"""Reads the subtitle files the writer makes with the outside converter and checks
what it makes of them: TTML with one div per group, one paragraph per subtitle and
one break per line break; SRT with the subtitles' times (a 25-frame file at 25, a
30-frame file as the converter takes it: 29.97 frames per second, drop-frame).

Usage: ttconv_check.py <stl_samples program> <ttconv>"""
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

TT = "{http://www.w3.org/ns/ttml}"

# What stl_samples writes: (group, lines, in time, out time) per subtitle.
TIMED = [
    (1, ["HELLO", "WORLD"], (10, 0, 1, 12), (10, 0, 3, 0)),
    (1, ["ONE", "TWO", "THREE"], (10, 0, 4, 0), (10, 0, 6, 0)),
    (2, ["SECOND GROUP"], (10, 0, 7, 5), (10, 0, 9, 0)),
    (3, ["LAST"], (10, 0, 10, 24), (10, 0, 12, 0)),
]
EXPORTED = [(1, ["HELLO", "WORLD"]), (2, ["HELLO", "WORLD"]), (2, ["A", "B", "C"])]

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def convert(ttconv, source, target):
    done = subprocess.run([ttconv, "convert", "-i", str(source), "-o", str(target)],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0 or not target.exists():
        sys.exit(f"ttconv could not convert {source.name}:\n{done.stdout}")


def check_ttml(path, expected):
    """expected: (group, lines) per subtitle in file order."""
    body = ET.parse(path).getroot().find(TT + "body")
    divs = body.findall(TT + "div")
    groups = []
    for group, lines in expected:
        if not groups or groups[-1][0] != group:
            groups.append((group, []))
        groups[-1][1].append(lines)
    check(len(divs) == len(groups), f"{path.name}: {len(divs)} divs for {len(groups)} groups")
    for div, (group, subtitles) in zip(divs, groups):
        paragraphs = div.findall(TT + "p")
        check(len(paragraphs) == len(subtitles),
              f"{path.name}: group {group} has {len(paragraphs)} paragraphs, not {len(subtitles)}")
        for p, lines in zip(paragraphs, subtitles):
            breaks = p.findall(".//" + TT + "br")
            check(len(breaks) == len(lines) - 1,
                  f"{path.name}: {lines} read with {len(breaks)} breaks")
            texts = [s.text or "" for s in p.iter(TT + "span")]
            check(texts == lines, f"{path.name}: {lines} read as {texts}")


def srt_times(path):
    times = []
    for line in path.read_text().splitlines():
        if "-->" in line:
            a, b = (t.strip() for t in line.split("-->"))
            times.append((seconds(a), seconds(b)))
    return times


def seconds(text):
    hms, ms = text.split(",")
    h, m, s = (int(x) for x in hms.split(":"))
    return h * 3600 + m * 60 + s + int(ms) / 1000


def at25(tc):
    h, m, s, f = tc
    return h * 3600 + m * 60 + s + f / 25


def at2997_drop_frame(tc):
    h, m, s, f = tc
    minutes = h * 60 + m
    frame = (h * 3600 + m * 60 + s) * 30 + f - 2 * (minutes - minutes // 10)
    return frame * 1001 / 30000


def check_srt(path, to_seconds):
    times = srt_times(path)
    check(len(times) == len(TIMED), f"{path.name}: {len(times)} subtitles, not {len(TIMED)}")
    for (begin, end), (_, lines, tci, tco) in zip(times, TIMED):
        check(abs(begin - to_seconds(tci)) < 0.002 and abs(end - to_seconds(tco)) < 0.002,
              f"{path.name}: {lines} at {begin}-{end}, not {to_seconds(tci)}-{to_seconds(tco)}")


def main():
    samples, ttconv = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        out = Path(folder)
        subprocess.run([samples, folder], check=True)
        for name in ("times25", "times30", "export30"):
            convert(ttconv, out / f"{name}.stl", out / f"{name}.ttml")
        check_ttml(out / "times25.ttml", [(g, lines) for g, lines, _, _ in TIMED])
        check_ttml(out / "times30.ttml", [(g, lines) for g, lines, _, _ in TIMED])
        check_ttml(out / "export30.ttml", EXPORTED)
        convert(ttconv, out / "times25.stl", out / "times25.srt")
        convert(ttconv, out / "times30.stl", out / "times30.srt")
        check_srt(out / "times25.srt", at25)
        check_srt(out / "times30.srt", at2997_drop_frame)
    for f in failures:
        print("FAILED:", f)
    print(f"{'FAILED' if failures else 'passed'}: ttconv read the written subtitle files")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
