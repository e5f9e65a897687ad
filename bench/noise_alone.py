#!/usr/bin/env python3
"""Measures what morse_listen invents where no Morse can be copied: noise
alone, and a station far under the noise.

Each sound is `--minutes` long (10 unless told), 8 kHz, 16 bits:
- white, pink and brown noise, and white noise through a 300-2,700 Hz
  passband (sox's synth and sinc), at a third of full scale;
- radio lines (bench/sentences/radio_test.txt, or radio_dev.txt with
  `dev`) keyed one after another by Debian's ebook2cw at 20 wpm, 3 s
  apart, their envelope made again at 1 kHz as bench/hearing.py makes it,
  in white noise `--snr` dB (-18 unless told) under the tone in 2.4 kHz.

Per sound and reading (the whole file's first sentence, --live, --all and
--live --all, and multimon-ng beside them): the characters written, blanks
left out, and the same per 10 minutes of sound; for --all, the lines; and
morse_listen's wall time over the sound's length (the file read as fast as
it is read). A reading that runs longer than `--timeout` seconds (600
unless told) is stopped and reported so.

usage: python3 bench/noise_alone.py [dev] [--minutes M] [--snr DB] [--timeout S] [--only WORD] [-v]
(-v prints what each reading wrote)
"""
import os
import random
import re
import subprocess
import sys
import tempfile
import time

from common import build, morse_listen_program
import hearing
import radio

RATE = 8000
NOISES = (  # label, sox effects after the synth
    ("white noise", ["synth", "whitenoise"]),
    ("pink noise", ["synth", "pinknoise"]),
    ("brown noise", ["synth", "brownnoise"]),
    ("white noise in 300-2,700 Hz", ["synth", "whitenoise", "sinc", "300-2700"]),
)
GAP_SECONDS = 3


def argument(name, default):
    return type(default)(sys.argv[sys.argv.index(name) + 1]) if name in sys.argv else default


def noise(path, effects, seconds):
    subprocess.run(["sox", "-n", "-r", str(RATE), "-b", "16", "-c", "1", path, effects[0], str(seconds),
                    *effects[1:], "vol", "0.33"], check=True, stderr=subprocess.DEVNULL)
    return path


def weak_station(path, lines, snr, seconds, directory):
    """The lines keyed one after another, `snr` dB under the noise, cut or
    repeated to `seconds`."""
    envelope, gap, n = [], [0.0] * (GAP_SECONDS * RATE), 0
    while len(envelope) < seconds * RATE:
        envelope += hearing.envelope(lines[n % len(lines)], 20, directory) + gap
        n += 1
    hearing.recording(envelope[:seconds * RATE], ("", 20, snr, None, 0, 0, 0), path, random.Random(18))
    return path


READINGS = {
    "morse_listen": ["--best", "1"],
    "morse_listen --live": ["--live"],
    "morse_listen --all": ["--all"],
    "morse_listen --live --all": ["--live", "--all"],
}


def read(extra, path, timeout):
    """What a reading wrote to standard output (None when it ran out of
    time), and the wall time it took."""
    start = time.monotonic()
    try:
        run = subprocess.run([morse_listen_program(), *extra, path], capture_output=True, text=True,
                             timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, time.monotonic() - start
    if run.returncode not in (0, 1):
        raise SystemExit(f"morse_listen {' '.join(extra)} failed with status {run.returncode} on {path}: "
                         f"{run.stderr}")
    return (run.stdout if run.returncode == 0 else ""), time.monotonic() - start


ALL_LINE = re.compile(r"\s*(?:[\d.]+ s\s+)?\d+ Hz\s+\d+ wpm\s+-?\d+ dB  (.*)$")


def copy_text(extra, output):
    """The copy a reading wrote: the text of each --all line, else all of it."""
    if "--all" not in extra:
        return output
    return "\n".join(m.group(1) if (m := ALL_LINE.match(line)) else line for line in output.splitlines())


def cell(text, minutes, lines=None, took=None):
    if text is None:
        return f"ran out of time ({took:.0f} s)"
    chars = sum(not c.isspace() for c in text)
    shown = f"{chars} ({chars * 10 / minutes:.1f} per 10 min)"
    if lines is not None:
        shown += f", {lines} lines"
    return shown + (f", real-time factor {took / (minutes * 60):.2f}" if took is not None else "")


def main():
    minutes = argument("--minutes", 10.0)
    snr = argument("--snr", -18.0)
    timeout = argument("--timeout", 600.0)
    only = argument("--only", "")
    which, lines = radio.radio_lines(100)
    build()
    seconds = int(minutes * 60)
    print(f"{minutes:g} minutes of each sound, 8 kHz; characters written (blanks left out); the station: "
          f"bench/sentences/radio_{which}.txt keyed by ebook2cw at 20 wpm, {snr:g} dB in 2.4 kHz\n")
    print("| sound | " + " | ".join(READINGS) + " | multimon-ng |")
    print("|---" * (len(READINGS) + 2) + "|")
    with tempfile.TemporaryDirectory() as directory:
        sounds = [(label, lambda p, e=effects: noise(p, e, seconds)) for label, effects in NOISES]
        sounds.append((f"a station at {snr:g} dB", lambda p: weak_station(p, lines, snr, seconds, directory)))
        for label, make in sounds:
            if only and only not in label:
                continue
            path = make(os.path.join(directory, "sound.wav"))
            cells, shown = [], []
            for name, extra in READINGS.items():
                output, took = read(extra, path, timeout)
                text = None if output is None else copy_text(extra, output)
                count = None if output is None or "--all" not in extra else len(output.splitlines())
                cells.append(cell(text, minutes, count, took))
                if text:
                    shown.append(f"    {name}: {' '.join(text.split())[:300]}")
            heard = radio.multimon(path)
            cells.append(cell(heard, minutes))
            print(f"| {label} | " + " | ".join(cells) + " |", flush=True)
            if "-v" in sys.argv and shown:
                print("\n".join(shown), flush=True)


if __name__ == "__main__":
    main()
