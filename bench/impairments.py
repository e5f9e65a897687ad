#!/usr/bin/env python3
"""Measures morse_listen where a single station's signal is impaired: a
drifting tone, fading, and a stronger station beside it, each against the
same station steady at the same signal-to-noise ratio; side by side with
multimon-ng and, when installed, fldigi (headless) on the same files.

Each radio line (bench/sentences/radio_test.txt, or radio_dev.txt with
`dev`) is keyed by Debian's ebook2cw at 20 wpm; its envelope is taken (as
bench/hearing.py takes it) and the recording made again at 1 kHz, 10 dB
over white noise in 2.4 kHz, under each condition:

- steady: the reference;
- drift: the tone moves from 950 Hz to 1,050 Hz across the line (+-50 Hz);
- QSB: the level fades by up to 10 dB 0.3 times a second;
- a neighbour: another line keyed at 25 wpm 150 Hz above, 6 dB stronger,
  over the same stretch of time.

Decoders: morse_listen's first sentence (whole file), --live, --all (the
line of the station within 30 Hz of 1 kHz), multimon-ng, fldigi (told the
carrier). Character error rate as bench/radio.py counts it; the target is
every impaired condition within 2 points of steady.

usage: python3 bench/impairments.py [dev] [--limit N] [--no-fldigi]
"""
import math
import os
import random
import subprocess
import tempfile

from common import build
import hearing
import radio

RATE, CARRIER = hearing.RATE, hearing.CARRIER
SNR = 10
CONDITIONS = ("steady", "drift +-50 Hz", "QSB 0.3 Hz, 10 dB deep", "neighbour 150 Hz up, 6 dB stronger")
PROGRAM = radio.morse_listen_program()


def tone(env, carrier, level, rng, drift=0.0, qsb=None):
    """`env` keyed at `carrier` Hz (moving linearly by `drift` Hz either
    way across the envelope), amplitude `level`, fading by (rate Hz, depth
    dB) `qsb`; the phase starts at random."""
    phase, out = rng.uniform(0, 2 * math.pi), []
    n = len(env)
    for i, e in enumerate(env):
        t = i / RATE
        gain = level * e
        if qsb:
            rate, depth = qsb
            gain *= 10 ** (-depth / 20 * 0.5 * (1 - math.cos(2 * math.pi * rate * t)))
        phase += 2 * math.pi * (carrier + drift * (2 * i / max(n - 1, 1) - 1)) / RATE
        out.append(gain * math.sin(phase))
    return out


def make(condition, env, other, rng, path):
    level = 0.25
    sigma = math.sqrt(0.5 * level ** 2 / (10 ** (SNR / 10) * 2400 / (RATE / 2)))
    if condition.startswith("drift"):
        wanted = tone(env, CARRIER, level, rng, drift=50)
    elif condition.startswith("QSB"):
        wanted = tone(env, CARRIER, level, rng, qsb=(0.3, 10))
    else:
        wanted = tone(env, CARRIER, level, rng)
    lead = [0.0] * RATE
    samples = lead + wanted + lead
    if condition.startswith("neighbour"):
        beside = tone(other, CARRIER + 150, 2 * level, rng)
        for i, v in enumerate(beside[:len(samples)]):
            samples[i] += v
    hearing.write_wav(path, [s + rng.gauss(0, sigma) for s in samples])


def run_listen(options, path):
    """morse_listen's standard output; stops on any status but 0 and 1."""
    run = subprocess.run([PROGRAM, *options, path], capture_output=True, text=True)
    if run.returncode not in (0, 1):
        raise SystemExit(f"morse_listen {' '.join(options)} failed with status {run.returncode}: {run.stderr}")
    return run.stdout


def live(path):
    return run_listen(["--live"], path).strip()


def main():
    which, lines = radio.radio_lines(6)
    build()
    fldigi = radio.fldigi_unless_refused()
    decoders = ["morse_listen", "morse_listen --live", "morse_listen --all", "multimon-ng"] + (
        ["fldigi"] if fldigi else [])
    print(f"{len(lines)} lines of bench/sentences/radio_{which}.txt keyed by ebook2cw at 20 wpm, {SNR} dB; "
          "character error rate (lines exactly right)\n")
    print("| condition | " + " | ".join(decoders) + " |")
    print("|---" * (len(decoders) + 1) + "|")
    rng = random.Random(53)
    with tempfile.TemporaryDirectory() as directory:
        envelopes = [hearing.envelope(line, 20, directory) for line in lines]
        others = [hearing.envelope(lines[(n + 1) % len(lines)], 25, directory) for n in range(len(lines))]
        server = fldigi.Fldigi(os.path.join(directory, "fl"), instances=1) if fldigi else None
        try:
            for c, condition in enumerate(CONDITIONS):
                tallies = {name: radio.Tally() for name in decoders}
                for n, line in enumerate(lines):
                    path = os.path.join(directory, f"c{c}_{n}.wav")
                    make(condition, envelopes[n], others[n], rng, path)
                    tallies["morse_listen"].add(line, radio.morse_listen(path))
                    tallies["morse_listen --live"].add(line, live(path))
                    tallies["morse_listen --all"].add(line, radio.skimmed_copy(path, CARRIER))
                    tallies["multimon-ng"].add(line, radio.multimon(path))
                    if server:
                        tallies["fldigi"].add(line, server.decode(0, path, CARRIER)[0])
                print(f"| {condition} | " + " | ".join(tallies[name].cell() for name in decoders) + " |", flush=True)
        finally:
            if server:
                server.close()


if __name__ == "__main__":
    main()
