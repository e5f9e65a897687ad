#!/usr/bin/env python3
"""Measures morse_listen --all --iq on band segments of a software-defined
radio's I/Q.

Each segment: 96 kHz of I/Q (cs16) centred on 14,050 kHz, 30 stations at
random offsets (no two within 1 kHz, except five pairs 60-150 Hz apart),
each a held-out radio line (bench/sentences/radio_test.txt; radio_dev.txt
with `dev`) keyed by a generator that is not ours, in turn Debian's
ebook2cw and unixcw's cw (at its own weighting and spacing), 15-40
wpm, at a level 6 dB under to 20 dB over white noise in 2.4 kHz, starting
within the first 10 s. The keying's envelope is placed at its offset by
bench/make_iq. Read twice by morse_listen: its lines (--all --iq), and its
spots (--spots --format json).

Reported: stations found (a line within 50 Hz of the station's frequency
on the air), at 0 dB or more and under; the character error rate of each
found station's lines; callsigns copied right (of those each line holds);
spots: right (the line's sender, after DE, CQ or TEST, or sent twice),
busted (a call the station at that frequency never sent, or no station
there), each spot's frequency error and how far its SNR lies from the
level its station was made at; lines of no station; the
real-time factor of reading the file (both cores). Then 10 minutes of the
segment's noise alone, read as it comes: its lines and spots (target 0).

With --picture FILE.png, the first segment is read a third time with
--waterfall FILE.png: that run's real-time factor and peak memory are
reported beside the plain reading's.

With --keep DIR, each segment's I/Q and its stations (JSON) are kept in
DIR, to be read again.

usage: python3 bench/iq_band.py [dev] [--segments N] [--noise-minutes M] [--picture FILE.png] [--keep DIR]
                                [--verbose]
"""
import json
import math
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from common import build, edit_distance
import limit
import radio

RATE = 96000
CENTRE_KHZ = 14050
STATIONS = 30
CLOSE_PAIRS = 5
SIGMA = 0.02  # the noise in each of I and Q; each station's level is set against it
PROGRAM = radio.morse_listen_program()
MAKE_IQ = os.path.join(radio.BUILD, "bench", "make_iq")



def senders(line):
    """The calls a line's station sends as its own: after DE, CQ or TEST,
    or twice, never the one before DE."""
    words = radio.normalised(line).split()
    sent, seen = set(), set()
    for i, w in enumerate(words):
        if not radio.CALLSIGN.match(w) or (i + 1 < len(words) and words[i + 1] == "de"):
            continue
        if (i > 0 and words[i - 1] in ("de", "cq", "test")) or w in seen:
            sent.add(w)
        seen.add(w)
    return sent


def offsets(rng):
    chosen = []
    while len(chosen) < STATIONS - CLOSE_PAIRS:
        f = rng.uniform(-45000, 45000)
        if all(abs(f - g) >= 1000 for g in chosen):
            chosen.append(f)
    for f in chosen[:CLOSE_PAIRS]:
        chosen.append(f + rng.choice((-1, 1)) * rng.uniform(60, 150))
    return chosen


def envelope_file(line, wpm, generator, directory, name):
    sender = (name, generator, wpm, [])
    env = limit.envelope(line, sender, directory)
    path = os.path.join(directory, name + ".f32")
    with open(path, "wb") as f:
        f.write(struct.pack(f"{len(env)}f", *env))
    return path, len(env) / 8000


def read_lines(path, extra=()):
    run = subprocess.run([PROGRAM, "--all", "--iq", "cs16", "--rate", str(RATE), "--center", str(CENTRE_KHZ),
                          *extra, path], capture_output=True, text=True)
    if run.returncode not in (0, 1):
        raise SystemExit(f"morse_listen --iq failed with status {run.returncode}: {run.stderr}")
    return run.stdout


def peak_and_time(path, extra):
    """(peak memory in MB, real-time factor) of reading the segment `path`
    (length from its size) with `extra` options."""
    seconds = os.path.getsize(path) / 4 / RATE
    clock = time.monotonic()
    run = subprocess.run(["/usr/bin/time", "-f", "%M", PROGRAM, "--all", "--iq", "cs16", "--rate", str(RATE),
                          "--center", str(CENTRE_KHZ), *extra, path], capture_output=True, text=True)
    wall = time.monotonic() - clock
    if run.returncode not in (0, 1):
        raise SystemExit(f"morse_listen --iq failed with status {run.returncode}: {run.stderr}")
    return int(run.stderr.strip().splitlines()[-1]) / 1024, wall / seconds


def main():
    which = "dev" if "dev" in sys.argv[1:] else "test"
    segments = int(sys.argv[sys.argv.index("--segments") + 1]) if "--segments" in sys.argv else 1
    noise_minutes = float(sys.argv[sys.argv.index("--noise-minutes") + 1]) if "--noise-minutes" in sys.argv else 10
    with open(os.path.join(radio.ROOT, "bench", "sentences", f"radio_{which}.txt")) as f:
        lines = [l.strip() for l in f if l.strip()]
    build()
    rng = random.Random(41)
    t = dict(stations=0, found=0, strong=0, strong_found=0, errors=0, chars=0, calls=0, calls_right=0,
             strong_calls=0, strong_calls_right=0, expected_spots=0, right_spots=0, busted=0, spots=0,
             false_lines=0, seconds=0.0, wall=0.0, worst_hz=0.0)
    snr_misses = []  # each right spot's SNR less the level its station was made at
    with tempfile.TemporaryDirectory() as directory:
        for segment in range(segments):
            stations = []
            for i, offset in enumerate(offsets(rng)):
                line = lines[rng.randrange(len(lines))]
                wpm = rng.randrange(15, 41)
                generator = "ebook2cw" if i % 2 == 0 else "cw"
                snr = rng.uniform(-6, 20)
                path, seconds = envelope_file(line, wpm, generator, directory, f"s{segment}_{i}")
                # Tone power A^2 over the noise's power in 2.4 kHz, 2 sigma^2 * 2400 / RATE.
                amplitude = math.sqrt(10 ** (snr / 10) * 2 * SIGMA ** 2 * 2400 / RATE)
                start = rng.uniform(0, 10)
                stations.append(dict(offset=offset, line=line, wpm=wpm, generator=generator, snr=snr,
                                     path=path, start=start, seconds=seconds, amplitude=amplitude))
            length = max(s["start"] + s["seconds"] for s in stations) + 2
            listing = os.path.join(directory, "stations.txt")
            with open(listing, "w") as f:
                for s in stations:
                    f.write(f"{s['path']} {s['offset']} {s['start']} {s['amplitude']}\n")
            iq = os.path.join(directory, f"segment{segment}.iq")
            subprocess.run([MAKE_IQ, listing, iq, str(RATE), str(length), str(SIGMA), str(segment + 1)], check=True)
            if "--keep" in sys.argv:
                keep = sys.argv[sys.argv.index("--keep") + 1]
                os.makedirs(keep, exist_ok=True)
                shutil.copy(iq, keep)
                with open(os.path.join(keep, f"segment{segment}.json"), "w") as f:
                    json.dump([{k: v for k, v in s.items() if k != "path"} for s in stations], f, indent=1)
            clock = time.monotonic()
            copy = read_lines(iq)
            t["wall"] += time.monotonic() - clock
            t["seconds"] += length
            if "--picture" in sys.argv and segment == 0:
                picture = os.path.abspath(sys.argv[sys.argv.index("--picture") + 1])
                pictures = [peak_and_time(iq, ()), peak_and_time(iq, ("--waterfall", picture))]
            found = {}
            for row in copy.splitlines():
                m = re.match(r"\s*[\d.]+ s\s+([\d.]+) kHz\s+\d+ wpm\s+-?\d+ dB  (.*)$", row)
                if m:
                    hz = float(m.group(1)) * 1000
                    found.setdefault(hz, []).append(m.group(2))
            used = set()
            for s in stations:
                rf = CENTRE_KHZ * 1000 + s["offset"]
                near = sorted((abs(hz - rf), hz) for hz in found if abs(hz - rf) <= 50)
                t["stations"] += 1
                strong = s["snr"] >= 0
                t["strong"] += strong
                truth = radio.units(s["line"])
                t["chars"] += len(truth)
                calls = radio.callsigns(s["line"])
                t["calls"] += len(calls)
                t["strong_calls"] += len(calls) if strong else 0
                if not near:
                    t["errors"] += len(truth)
                    print(f"  missed: {s['offset']:+.0f} Hz {s['generator']} {s['wpm']} wpm {s['snr']:.1f} dB")
                    continue
                hz = near[0][1]
                used.add(hz)
                text = " ".join(found[hz])
                t["found"] += 1
                t["strong_found"] += strong
                errors = edit_distance(truth, radio.units(text))
                t["errors"] += errors
                if "--verbose" in sys.argv and errors:
                    print(f"  {s['offset']:+.0f} Hz {s['generator']} {s['wpm']} wpm {s['snr']:.1f} dB "
                          f"{100 * errors / len(truth):.0f}%\n    sent {s['line']}\n    read {text}")
                right = len(calls & radio.callsigns(text))
                t["calls_right"] += right
                t["strong_calls_right"] += right if strong else 0
            t["false_lines"] += len([hz for hz in found if hz not in used and
                                     all(abs(hz - u) > 50 for u in used)])
            spots = [json.loads(l) for l in read_lines(iq, ("--spots", "--format", "json")).splitlines() if l]
            expected = set()
            for s in stations:
                for call in senders(s["line"]):
                    expected.add((call, s["offset"]))
            t["expected_spots"] += len(expected)
            got = set()
            for spot in spots:
                t["spots"] += 1
                hz = spot["frequency_khz"] * 1000 - CENTRE_KHZ * 1000
                near = [s for s in stations if abs(s["offset"] - hz) <= 50 and
                        spot["call"].lower() in radio.callsigns(s["line"])]
                if not near:
                    t["busted"] += 1
                    print(f"  busted spot: {spot['call']} at {hz:+.0f} Hz, from \"{spot['line']}\"")
                    continue
                station = min(near, key=lambda s: abs(s["offset"] - hz))
                t["worst_hz"] = max(t["worst_hz"], abs(station["offset"] - hz))
                snr_misses.append(spot["snr_db"] - station["snr"])
                if (spot["call"].lower(), station["offset"]) in expected:
                    got.add((spot["call"].lower(), station["offset"]))
            t["right_spots"] += len(got)
        noise_seconds = noise_minutes * 60
        empty = os.path.join(directory, "none.txt")
        open(empty, "w").close()
        maker = subprocess.Popen([MAKE_IQ, empty, "-", str(RATE), str(noise_seconds), str(SIGMA), "99"],
                                 stdout=subprocess.PIPE)
        run = subprocess.run([PROGRAM, "--all", "--iq", "cs16", "--rate", str(RATE), "--spots", "-"],
                             stdin=maker.stdout, capture_output=True, text=True)
        maker.wait()
        if run.returncode not in (0, 1) or maker.returncode != 0:
            raise SystemExit(f"the noise run failed: morse_listen {run.returncode}, make_iq {maker.returncode}: "
                             f"{run.stderr}")
        noise_spots = len([l for l in run.stdout.splitlines() if l.strip()])
        run = subprocess.run([MAKE_IQ, empty, os.path.join(directory, "noise.iq"), str(RATE), "60", str(SIGMA), "98"],
                             check=True)
        noise_lines = len([l for l in read_lines(os.path.join(directory, "noise.iq")).splitlines() if l.strip()])
    print(f"{segments} segment(s) of {STATIONS} stations, {RATE // 1000} kHz of I/Q (radio_{which}.txt, "
          f"ebook2cw and cw, 15-40 wpm, -6 to 20 dB)\n")
    print("| | measured | target |\n|---|---|---|")
    print(f"| stations at 0 dB or more found | {t['strong_found']}/{t['strong']} | all |")
    print(f"| stations under 0 dB found | {t['found'] - t['strong_found']}/{t['stations'] - t['strong']} | |")
    print(f"| character errors of the stations' lines | {100 * t['errors'] / max(1, t['chars']):.1f}% | |")
    print(f"| callsigns right, stations at 0 dB or more | "
          f"{100 * t['strong_calls_right'] / max(1, t['strong_calls']):.1f}% | >= 95% |")
    print(f"| callsigns right, all | {100 * t['calls_right'] / max(1, t['calls']):.1f}% | |")
    print(f"| spots of the senders | {t['right_spots']}/{t['expected_spots']} | |")
    print(f"| busted spots | {t['busted']} of {t['spots']} ({100 * t['busted'] / max(1, t['spots']):.1f} per 100) "
          f"| <= 1 per 100 |")
    print(f"| worst spot frequency error | {t['worst_hz']:.0f} Hz | <= 50 Hz |")
    if snr_misses:
        distances = sorted(abs(m) for m in snr_misses)
        print(f"| spot SNR: median distance from the level made, worst | {distances[len(distances) // 2]:.1f} dB, "
              f"{distances[-1]:.1f} dB | |")
        print(f"| spot SNR within 2 dB of the level made | {sum(d <= 2 for d in distances)} of {len(distances)} "
              f"| all (within 2 dB) |")
    print(f"| lines at no station | {t['false_lines']} | |")
    print(f"| real-time factor (a file, both cores) | {t['wall'] / t['seconds']:.2f} | <= 0.5 |")
    print(f"| spots from {noise_minutes:g} minutes of noise alone | {noise_spots} | 0 |")
    print(f"| lines from 1 minute of noise alone | {noise_lines} | |")
    if "--picture" in sys.argv:
        (plain_mb, plain_rtf), (picture_mb, picture_rtf) = pictures
        print(f"\nThe first segment with --waterfall: peak {picture_mb:.0f} MB, real-time factor {picture_rtf:.2f} "
              f"(without: {plain_mb:.0f} MB, {plain_rtf:.2f}).")


if __name__ == "__main__":
    main()
