#!/usr/bin/env python3
"""Measures morse_listen --all on close pairs: two stations, one pair to a
recording, the weaker read beside the stronger.

Each pair: two held-out radio lines (bench/sentences/radio_test.txt, or
radio_dev.txt with `dev`) keyed by Debian's ebook2cw at random speeds
(15-35 wpm), the stronger at a random frequency (500-2,400 Hz) and the
weaker a random APART Hz above or below it, each at a random level over
white noise in 2.4 kHz, each starting at a random time, mixed into one
recording (with --live, read by --all --live as a stream; with --pad-to,
each recording goes on with noise to SECONDS, so that one longer than 20
minutes is read a window at a time; with --keep, the recordings are kept
in DIR as pairK.wav). Reported: the character error rate of each station's copy (the
lines morse_listen prints within 30 Hz of it, joined), its callsigns
copied right, and how far the SNR its first line prints lies from the level
it was made at; with --against BUILD, the same for another build of
morse_listen on the same recordings, beside it.

The sets that set the skimmer's close-pair constants (listening/channels.hpp,
listening/edge_clicks.hpp), all with `dev --pairs 16`:
  --seed 5  --apart 60,76  --weak 0,6  --strong 12,20
  --seed 7  --apart 60,76  --weak 0,6  --strong 12,20
  --seed 19 --apart 60,70  --weak 0,6  --strong 4,10
  --seed 17 --apart 75,100 --weak 0,6  --strong 12,20
  --seed 13 --apart 90,140 --weak 0,6  --strong 12,20
  --seed 11 --apart 140,200 --weak -9,-5 --strong 12,20

usage: python3 bench/close_pairs.py [dev] [--pairs N] [--seed S] [--apart LOW,HIGH]
                                    [--weak LOW,HIGH] [--strong LOW,HIGH] [--against BUILD]
                                    [--live] [--pad-to SECONDS] [--verbose] [--keep DIR]
"""
import math
import os
import random
import re
import subprocess
import sys
import tempfile

from common import build, edit_distance
import hearing
import radio

RATE = 8000
PROGRAM = radio.morse_listen_program()


def option(name, default):
    return sys.argv[sys.argv.index(name) + 1] if name in sys.argv else default


def pair_of(text):
    low, high = text.split(",")
    return float(low), float(high)


def keyed(line, wpm, frequency, amplitude, directory):
    x = hearing.keyed_samples(line, wpm, directory, frequency)
    top = max(abs(v) for v in x) or 1
    return [amplitude * v / top for v in x]


def copies(program, path, live):
    """{frequency: (the lines printed there, joined; the SNR its first prints)} of morse_listen --all (--live)."""
    run = subprocess.run([program, "--all"] + (["--live"] if live else []) + [path], capture_output=True, text=True)
    if run.returncode not in (0, 1):
        raise SystemExit(f"{program} --all failed with status {run.returncode}: {run.stderr}")
    found = {}
    for line in run.stdout.splitlines():
        m = re.match(r"\s*(?:[\d.]+ s\s+)?(\d+) Hz\s+(\d+) wpm\s+(-?\d+) dB  (.*)$", line)
        if m:
            found.setdefault(float(m.group(1)), []).append((m.group(4), float(m.group(3))))
    return {f: (" ".join(t for t, _ in lines), lines[0][1]) for f, lines in found.items()}


def main():
    which = "dev" if "dev" in sys.argv[1:] else "test"
    count = int(option("--pairs", "16"))
    rng = random.Random(int(option("--seed", "5")))
    apart_low, apart_high = (int(v) for v in pair_of(option("--apart", "60,76")))
    weak_low, weak_high = pair_of(option("--weak", "0,6"))
    strong_low, strong_high = pair_of(option("--strong", "12,20"))
    pad_to = float(option("--pad-to", "0"))
    programs = [("this build", PROGRAM)] + ([("against", option("--against", ""))] if "--against" in sys.argv else [])
    with open(os.path.join(radio.ROOT, "bench", "sentences", f"radio_{which}.txt")) as f:
        lines = [l.strip() for l in f if l.strip()]
    build()
    sigma = 0.05  # the noise; each station's level is set against it
    tallies = {name: {"weak": [0, 0], "strong": [0, 0], "calls": [0, 0], "snr": {"weak": [], "strong": []}}
               for name, _ in programs}
    with tempfile.TemporaryDirectory() as scratch:
        directory = option("--keep", scratch)
        os.makedirs(directory, exist_ok=True)
        for k in range(count):
            strong_hz = rng.randrange(500, 2400)
            weak_hz = strong_hz + rng.randrange(apart_low, apart_high) * rng.choice((-1, 1))
            strong_db, weak_db = rng.uniform(strong_low, strong_high), rng.uniform(weak_low, weak_high)
            strong_wpm, weak_wpm = rng.randrange(15, 36), rng.randrange(15, 36)
            strong_line, weak_line = lines[rng.randrange(len(lines))], lines[rng.randrange(len(lines))]
            stations = [("strong", strong_hz, strong_db, strong_wpm, strong_line),
                        ("weak", weak_hz, weak_db, weak_wpm, weak_line)]
            tones = []
            for _, hz, db, wpm, line in stations:
                # A steady tone of amplitude a has power a^2/2; the noise in 2.4 kHz is sigma^2 * 2400 / 4000.
                amplitude = math.sqrt(2 * sigma ** 2 * 2400 / (RATE / 2) * 10 ** (db / 10))
                tones.append(keyed(line, wpm, hz, amplitude, directory))
            length = max(len(t) for t in tones) + RATE
            mix = [rng.gauss(0, sigma) for _ in range(length)]
            # The padding's noise comes from a generator of its own, so the pairs are those of the set unpadded.
            padding = random.Random(k)
            mix += [padding.gauss(0, sigma) for _ in range(int(RATE * pad_to) - length)]
            for tone in tones:
                start = rng.randrange(0, length - len(tone))
                for i, v in enumerate(tone):
                    mix[start + i] += v
            path = os.path.join(directory, f"pair{k}.wav")
            hearing.write_wav(path, mix)
            for name, program in programs:
                found = copies(program, path, "--live" in sys.argv)
                for role, hz, db, wpm, line in stations:
                    near = [copy for g, copy in found.items() if abs(g - hz) <= 30]
                    text = near[0][0] if near else ""
                    if near:
                        tallies[name]["snr"][role].append(abs(near[0][1] - db))
                    truth = radio.units(line)
                    errors = edit_distance(truth, radio.units(text))
                    tallies[name][role][0] += errors
                    tallies[name][role][1] += len(truth)
                    calls = radio.callsigns(line)
                    tallies[name]["calls"][0] += len(calls & radio.callsigns(text))
                    tallies[name]["calls"][1] += len(calls)
                    if "--verbose" in sys.argv and errors:
                        print(f"  {name}: pair{k} {role} {hz} Hz {db:.1f} dB {wpm} wpm\n    sent {line}\n    read {text}")
    mode = "--all --live, " if "--live" in sys.argv else ""
    print(f"{mode}{count} close pairs (radio_{which}.txt, ebook2cw, 15-35 wpm), {apart_low}-{apart_high - 1} Hz apart, "
          f"the weaker at {weak_low:g} to {weak_high:g} dB, the stronger at {strong_low:g} to {strong_high:g} dB\n")
    print("| build | CER of the weaker | CER of the stronger | callsigns right "
          "| SNR printed, the weaker: median distance from the level made, worst, within 2 dB | the stronger |")
    print("|---|---|---|---|---|---|")
    for name, _ in programs:
        t = tallies[name]
        print(f"| {name} | {100 * t['weak'][0] / t['weak'][1]:.1f}% | {100 * t['strong'][0] / t['strong'][1]:.1f}% | "
              f"{t['calls'][0]} of {t['calls'][1]} | {snr_summary(t['snr']['weak'])} | {snr_summary(t['snr']['strong'])} |")


def snr_summary(distances):
    """The median and worst of `distances` (dB) and how many lie within 2 dB."""
    if not distances:
        return "-"
    ordered = sorted(distances)
    within = sum(1 for d in ordered if d <= 2)
    return f"{ordered[len(ordered) // 2]:.1f} dB, {ordered[-1]:.1f} dB, {within} of {len(ordered)}"


if __name__ == "__main__":
    main()
