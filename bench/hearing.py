#!/usr/bin/env python3
"""Measures how morse_listen's hearing holds up where recordings are hard:
noise after the message, long silence, fading, a drifting tone, fast
keying and deep noise; side by side with multimon-ng (-a MORSE_CW) and,
when installed, fldigi (headless, through ../shared/tools/fldigi_rx.py) on
the same files in one run.

Each radio line (bench/sentences/radio_test.txt, or radio_dev.txt with
`dev`) is keyed by a generator that is not ours, Debian's ebook2cw (1 kHz,
8 kHz, clean); its envelope is taken (a 1 kHz tone sampled at 8 kHz has its
quadrature two samples back) and the recording made again from it with the
condition's fading, drift and white noise (signal-to-noise ratio of the
steady tone in 2.4 kHz). Per condition and decoder: the character error
rate as bench/radio.py counts it (lines exactly right).

usage: python3 bench/hearing.py [dev] [--limit N] [--no-fldigi] [--only WORD]
"""
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import wave

from common import build
import radio

RATE, CARRIER = 8000, 1000
# label, wpm, SNR (dB; None: clean), fading (period s, depth dB), drift (Hz a word), hiss after (s), silence after (s)
CONDITIONS = (
    ("20 wpm, 10 dB, then 6 s of fainter hiss", 20, 10, None, 0, 6, 0),
    ("20 wpm, 10 dB, then 300 s of silence", 20, 10, None, 0, 0, 300),
    ("20 wpm, fading every 10 s to -14 dB, +10 dB at the top", 20, 10, (10, 14), 0, 0, 0),
    ("20 wpm, drift 4 Hz a word, 0 dB", 20, 0, None, 4, 0, 0),
    ("20 wpm, fading 10 dB at 0.1 Hz, clean", 20, None, (10, 10), 0, 0, 0),
    ("20 wpm, fading 10 dB at 0.3 Hz, clean", 20, None, (10 / 3, 10), 0, 0, 0),
    ("20 wpm, fading 10 dB at 0.5 Hz, clean", 20, None, (2, 10), 0, 0, 0),
    ("20 wpm, fading 10 dB at 0.5 Hz, 3 dB", 20, 3, (2, 10), 0, 0, 0),
    ("40 wpm, clean", 40, None, None, 0, 0, 0),
    ("50 wpm, clean", 50, None, None, 0, 0, 0),
    ("20 wpm, -3 dB", 20, -3, None, 0, 0, 0),
    ("20 wpm, -6 dB", 20, -6, None, 0, 0, 0),
    ("20 wpm, -9 dB", 20, -9, None, 0, 0, 0),
)


def keyed_samples(line, wpm, directory, frequency=CARRIER):
    """ebook2cw's keying of `line` at `frequency`, as float samples at 8 kHz."""
    base = os.path.join(directory, "clean")
    for old in os.listdir(directory):
        if old.startswith("clean"):
            os.remove(os.path.join(directory, old))
    subprocess.run(["ebook2cw", "-O", "-p", "-f", str(frequency), "-s", str(RATE), "-w", str(wpm), "-o", base],
                   input=(line.upper() + "\n").encode(), check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    ogg = [f for f in os.listdir(directory) if f.startswith("clean") and f.endswith(".ogg")][0]
    raw = subprocess.run(["sox", os.path.join(directory, ogg), "-t", "raw", "-r", str(RATE), "-e", "float",
                          "-b", "32", "-c", "1", "-"], capture_output=True, check=True).stdout
    return struct.unpack(f"{len(raw) // 4}f", raw)


def envelope(line, wpm, directory):
    """ebook2cw's keying of `line` as an envelope (0 to 1), 8 kHz."""
    x = keyed_samples(line, wpm, directory)
    env = [math.hypot(x[i], x[i - 2]) for i in range(2, len(x))]
    top = max(env) or 1
    return [e / top for e in env]


# The steady tone's amplitude (full scale 1). At 0.5, the noise of -9 dB
# (standard deviation 1.3) clipped the recording at full scale: what was
# measured there was not -9 dB. At 0.1 the noise of -9 dB stays under
# full scale to four standard deviations.
LEVEL = 0.1


def recording(env, condition, path, rng):
    """The recording of `env` under `condition`, written to `path` (16-bit WAV)."""
    _, wpm, snr, fading, drift, hiss, silence = condition
    sigma = 0.0 if snr is None else math.sqrt(0.5 * LEVEL * LEVEL / (10 ** (snr / 10) * 2400 / (RATE / 2)))
    word = 60.0 / wpm  # seconds a PARIS word takes
    phase, samples = 0.0, []
    for i, e in enumerate(env):
        t = i / RATE
        level = LEVEL * e
        if fading:
            period, depth = fading
            level *= 10 ** (-depth / 20 * 0.5 * (1 - math.cos(2 * math.pi * t / period)))
        phase += 2 * math.pi * (CARRIER + drift * t / word) / RATE
        samples.append(level * math.sin(phase) + (rng.gauss(0, sigma) if sigma else 0))
    samples += [rng.gauss(0, 0.7 * sigma if sigma else 0.001) for _ in range(int(hiss * RATE))]
    samples += [0.0] * int(silence * RATE)
    write_wav(path, samples)


def write_wav(path, samples):
    """`samples` (floats, full scale 1) as a 16-bit mono WAV at RATE."""
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(s * 32767)))) for s in samples))


def main():
    which, lines = radio.radio_lines(10)
    only = sys.argv[sys.argv.index("--only") + 1] if "--only" in sys.argv else ""
    build()
    fldigi = radio.fldigi_unless_refused()
    decoders = ["morse_listen", "morse_listen --signal", "multimon-ng"] + (["fldigi"] if fldigi else [])
    print(f"{len(lines)} lines of bench/sentences/radio_{which}.txt keyed by ebook2cw; "
          "character error rate (lines exactly right)\n")
    print("| condition | " + " | ".join(decoders) + " |")
    print("|---" * (len(decoders) + 1) + "|")
    rng = random.Random(27)
    with tempfile.TemporaryDirectory() as directory:
        server = fldigi.Fldigi(os.path.join(directory, "fl"), instances=1) if fldigi else None
        try:
            for c, condition in enumerate(CONDITIONS):
                if only not in condition[0]:
                    continue
                tallies = {name: radio.Tally() for name in decoders}
                for n, line in enumerate(lines):
                    path = os.path.join(directory, f"c{c}_{n}.wav")
                    recording(envelope(line, condition[1], directory), condition, path, rng)
                    tallies["morse_listen"].add(line, radio.morse_listen(path))
                    tallies["morse_listen --signal"].add(line, radio.signal_text(radio.morse_listen(path, ["--signal"])))
                    tallies["multimon-ng"].add(line, radio.multimon(path))
                    if server and not condition[6]:  # fldigi listens in real time: not 5 minutes of silence
                        tallies["fldigi"].add(line, server.decode(0, path, CARRIER)[0])
                print(f"| {condition[0]} | " + " | ".join(tallies[name].cell() if tallies[name].lines else "–"
                                                         for name in decoders) + " |",
                      flush=True)
        finally:
            if server:
                server.close()


if __name__ == "__main__":
    main()
