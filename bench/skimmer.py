#!/usr/bin/env python3
"""Measures morse_listen --all on a band of several stations.

Each band: N stations (default 8), each a held-out radio line
(bench/sentences/radio_test.txt, or radio_dev.txt with `dev`) keyed by
Debian's ebook2cw at a random speed (15-35 wpm) and a random frequency
(300-2,700 Hz, no two closer than 150 Hz), at a random level that puts it
0 to 20 dB over white noise in 2.4 kHz (`--levels LOW,HIGH` for another
range), mixed into one recording. With --pairs N, N more stations each
keyed 60-150 Hz from one of those (and no nearer any other): a close
pair, whose stations are also reported apart. Reported: stations found (a line within
30 Hz of the station's frequency), the character error rate of each found
station's line against the same station read alone by morse_listen --all,
callsigns copied right, lines of no station (false finds), the run's
real-time factor, and how far the SNR the band's lines print lies from the
level each station was made at (the median and worst distance, and the
share within 2 dB). With --levels reaching below -6 dB, the stations at
-6 dB or more are also reported apart.

With --live, the band is read as a stream (morse_listen --live --all) and
each station's lines are joined; each alone is still read from the file.
With --picture FILE.png, the waterfall (morse_listen --all --waterfall) of
the first band's first PICTURE_SECONDS is kept there. With --keep DIR,
each band's recording is kept in DIR.

usage: python3 bench/skimmer.py [dev] [--bands N] [--stations N] [--pairs N] [--levels LOW,HIGH] [--live]
                                [--picture FILE.png] [--keep DIR]
"""
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

from common import build, edit_distance
import hearing
import radio

RATE = 8000
PICTURE_SECONDS = 24
# The level from which every station of a band is to be read as if alone (the band's targets: found,
# CER <= 5% and <= 1.5 times alone, 95% of callsigns); with --levels below it, those stations
# are also reported apart.
STRONG_DB = -6.0
PROGRAM = radio.morse_listen_program()


def keyed_tone(line, wpm, frequency, directory):
    """ebook2cw's keying of `line` at `frequency`: floats, peak 1."""
    x = hearing.keyed_samples(line, wpm, directory, frequency)
    top = max(abs(v) for v in x) or 1
    return [v / top for v in x]


def skim(path, picture=None, live=False):
    """(frequency, copy, SNR of its first line) of each station morse_listen
    --all finds; live, the lines of one channel joined in their order."""
    run = subprocess.run([PROGRAM, "--all"] + (["--live"] if live else []) + [path] +
                         (["--waterfall", picture] if picture else []), capture_output=True, text=True)
    if run.returncode not in (0, 1):
        raise SystemExit(f"morse_listen --all failed with status {run.returncode}: {run.stderr}")
    found, snr = {}, {}
    for line in run.stdout.splitlines():
        m = re.match(r"\s*(?:[\d.]+ s\s+)?(\d+) Hz\s+(\d+) wpm\s+(-?\d+) dB  (.*)$", line)
        if m:
            frequency = float(m.group(1))
            found[frequency] = (found[frequency] + " " if frequency in found else "") + m.group(4)
            snr.setdefault(frequency, float(m.group(3)))
    return [(f, text, snr[f]) for f, text in found.items()]



def close_partners(frequencies, pairs, rng):
    """`pairs` frequencies, each 60-150 Hz from one of `frequencies` (a
    different one each) and at least 60 Hz from every other."""
    partners = []
    for near in frequencies[:pairs]:
        while True:
            g = near + rng.choice((-1, 1)) * rng.randrange(60, 151)
            if 300 <= g <= 2700 and all(abs(g - h) >= 60 for h in frequencies + partners):
                partners.append(g)
                break
    return partners


def main():
    which = "dev" if "dev" in sys.argv[1:] else "test"
    bands = int(sys.argv[sys.argv.index("--bands") + 1]) if "--bands" in sys.argv else 3
    count = int(sys.argv[sys.argv.index("--stations") + 1]) if "--stations" in sys.argv else 8
    pairs = int(sys.argv[sys.argv.index("--pairs") + 1]) if "--pairs" in sys.argv else 0
    low, high = (map(float, sys.argv[sys.argv.index("--levels") + 1].split(","))
                 if "--levels" in sys.argv else (0.0, 20.0))
    with open(os.path.join(radio.ROOT, "bench", "sentences", f"radio_{which}.txt")) as f:
        lines = [l.strip() for l in f if l.strip()]
    build()
    rng = random.Random(31)
    sigma = 0.05  # the noise; each station's level is set against it
    totals = dict(stations=0, found=0, errors=0, alone_errors=0, chars=0, calls=0, calls_right=0, false=0,
                  seconds=0.0, wall=0.0)
    paired = dict(stations=0, found=0, errors=0, alone_errors=0, chars=0, calls=0, calls_right=0)
    strong = dict(paired)  # the stations at STRONG_DB or more, where the band's targets hold
    snr_misses = []  # the SNR printed minus the level made, of each station found
    with tempfile.TemporaryDirectory() as directory:
        for band in range(bands):
            frequencies = []
            while len(frequencies) < count:
                f = rng.randrange(300, 2700)
                if all(abs(f - g) >= 150 for g in frequencies):
                    frequencies.append(f)
            close = set(frequencies[:pairs])
            close.update(close_partners(frequencies, pairs, rng))
            frequencies += sorted(close - set(frequencies))
            stations = []
            for f in frequencies:
                line = lines[rng.randrange(len(lines))]
                wpm = rng.randrange(15, 36)
                snr = rng.uniform(low, high)
                # A steady tone of amplitude a has power a^2/2; the noise in 2.4 kHz is sigma^2 * 2400 / 4000.
                amplitude = math.sqrt(2 * sigma ** 2 * 2400 / (RATE / 2) * 10 ** (snr / 10))
                tone = [amplitude * v for v in keyed_tone(line, wpm, f, directory)]
                stations.append((f, line, wpm, snr, tone))
            length = max(len(s[4]) for s in stations) + RATE
            noise = [rng.gauss(0, sigma) for _ in range(length)]
            mix = noise[:]
            for f, line, wpm, snr, tone in stations:
                start = rng.randrange(0, length - len(tone))
                for i, v in enumerate(tone):
                    mix[start + i] += v
                alone = noise[:]
                for i, v in enumerate(tone):
                    alone[start + i] += v
                hearing.write_wav(os.path.join(directory, f"alone{f}.wav"), alone)
            path = os.path.join(directory, f"band{band}.wav")
            hearing.write_wav(path, mix)
            if "--keep" in sys.argv:
                keep = sys.argv[sys.argv.index("--keep") + 1]
                os.makedirs(keep, exist_ok=True)
                shutil.copy(path, keep)
            clock = time.monotonic()
            if "--picture" in sys.argv and band == 0:
                start = os.path.join(directory, "start.wav")
                hearing.write_wav(start, mix[:PICTURE_SECONDS * RATE])
                skim(start, os.path.abspath(sys.argv[sys.argv.index("--picture") + 1]))
            found = skim(path, live="--live" in sys.argv)
            totals["wall"] += time.monotonic() - clock
            totals["seconds"] += length / RATE
            used = set()
            for f, line, wpm, snr, tone in stations:
                tallies = [totals] + ([paired] if f in close else []) + ([strong] if snr >= STRONG_DB else [])
                def add(key, value):
                    for tally in tallies:
                        tally[key] += value
                add("stations", 1)
                near = [i for i, (g, _, _) in enumerate(found) if abs(g - f) <= 30]
                alone = [t for g, t, _ in skim(os.path.join(directory, f"alone{f}.wav")) if abs(g - f) <= 30]
                truth = radio.units(line)
                alone_text = alone[0] if alone else ""
                add("alone_errors", edit_distance(truth, radio.units(alone_text)))
                add("chars", len(truth))
                calls = radio.callsigns(line)
                add("calls", len(calls))
                if not near:
                    add("errors", len(truth))
                    print(f"  missed: {f} Hz {wpm} wpm {snr:.0f} dB: {line}")
                    continue
                add("found", 1)
                used.update(near)
                text = found[near[0]][1]
                snr_misses.append(found[near[0]][2] - snr)
                if "--verbose" in sys.argv:
                    print(f"  {f} Hz {wpm} wpm made {snr:.1f} dB, printed {found[near[0]][2]:.0f} dB")
                add("errors", edit_distance(truth, radio.units(text)))
                if "--verbose" in sys.argv and radio.units(text) != truth:
                    print(f"  {f} Hz {wpm} wpm {snr:.0f} dB\n    sent  {line}\n    band  {text}\n    alone {alone_text}")
                add("calls_right", len(calls & radio.callsigns(text)))
            totals["false"] += len([i for i in range(len(found)) if i not in used])
    t = totals
    mode = "live, " if "--live" in sys.argv else ""
    with_pairs = f" and {pairs} close partners" if pairs else ""
    print(f"{bands} bands of {count} stations{with_pairs} ({mode}radio_{which}.txt, ebook2cw, 15-35 wpm, "
          f"{low:g} to {high:g} dB)\n")
    print("| stations found | CER in the band | CER of each alone | callsigns right | lines of no station | real-time factor |")
    print("|---|---|---|---|---|---|")
    print(f"| {t['found']} of {t['stations']} | {100 * t['errors'] / t['chars']:.1f}% | "
          f"{100 * t['alone_errors'] / t['chars']:.1f}% | {t['calls_right']} of {t['calls']} | {t['false']} | "
          f"{t['wall'] / t['seconds']:.3f} |")
    if pairs:
        p = paired
        print("\n| the stations of close pairs (60-150 Hz apart) | found | CER in the band | CER of each alone | callsigns right |")
        print("|---|---|---|---|---|")
        print(f"| {p['stations']} | {p['found']} | {100 * p['errors'] / p['chars']:.1f}% | "
              f"{100 * p['alone_errors'] / p['chars']:.1f}% | {p['calls_right']} of {p['calls']} |")
    if low < STRONG_DB:
        p = strong
        print(f"\n| the stations at {STRONG_DB:g} dB or more | found | CER in the band | CER of each alone | callsigns right |")
        print("|---|---|---|---|---|")
        print(f"| {p['stations']} | {p['found']} | {100 * p['errors'] / max(1, p['chars']):.1f}% | "
              f"{100 * p['alone_errors'] / max(1, p['chars']):.1f}% | {p['calls_right']} of {p['calls']} |")
    if snr_misses:
        distances = sorted(abs(m) for m in snr_misses)
        within = sum(d <= 2 for d in distances)
        print("\n| SNR printed: median distance from the level made | worst | mean (printed - made) | within 2 dB |")
        print("|---|---|---|---|")
        print(f"| {distances[len(distances) // 2]:.1f} dB | {distances[-1]:.1f} dB | "
              f"{sum(snr_misses) / len(snr_misses):+.1f} dB | {within} of {len(distances)} |")


if __name__ == "__main__":
    main()
