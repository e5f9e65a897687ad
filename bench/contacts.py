#!/usr/bin/env python3
"""Measures morse_listen on contacts: two stations keying in turn on one
frequency, each at its own speed and level, as a call, its answer and the
caller's report follow each other on the air; side by side with multimon-ng
and, when installed, fldigi (headless) on the same files.

Each contact takes three radio lines in turn (bench/sentences/radio_test.txt,
or radio_dev.txt with `dev`): the caller's, keyed by Debian's ebook2cw, the
answer, keyed by unixcw's cw, and the caller's again, a quiet of 1.5 s
between them. Each is keyed clean, its envelope taken (as bench/limit.py
takes it) and put on its own tone near 1 kHz, over white noise: the SNR is
the weaker station's, in 2.4 kHz.

Decoders: morse_listen's first sentence (whole file), --live, --all and
--live --all (the lines within 30 Hz of 1 kHz, joined), multimon-ng, fldigi
(told 1 kHz). Character error rate over the contact's three lines as
bench/radio.py counts it (lines: contacts exactly right).

usage: python3 bench/contacts.py [dev] [--contacts N] [--no-fldigi] [--against PATH]
(--contacts: contacts per condition, 8 unless given; --against PATH adds a
second build's four readings of the same recordings, as "against" columns.)
"""
import math
import os
import random
import sys
import tempfile

from common import build
import hearing
import limit
import radio

RATE, CARRIER = hearing.RATE, 1000
PAUSE_SECONDS = 1.5
# name, caller's wpm, answer's wpm, answer's offset (Hz), answer's level
# over the caller's (dB), the weaker's SNR (dB)
CONDITIONS = (
    ("caller 18 wpm, answer 30 wpm 10 dB louder 12 Hz up, 6 dB", 18, 30, 12, 10, 6),
    ("the same at 0 dB", 18, 30, 12, 10, 0),
    ("caller 30 wpm, answer 16 wpm 10 dB weaker 15 Hz down, 6 dB", 30, 16, -15, -10, 6),
    ("caller 22 wpm, answer 25 wpm 6 dB louder 5 Hz up, 6 dB", 22, 25, 5, 6, 6),
)


def keyed(env, carrier, level, rng):
    """`env` on a tone of `carrier` Hz, amplitude `level`, its phase at random."""
    phase, w = rng.uniform(0, 2 * math.pi), 2 * math.pi * carrier / RATE
    return [level * e * math.sin(phase + w * i) for i, e in enumerate(env)]


def contact(lines, condition, directory, rng, path):
    """The contact of `lines` (caller, answer, report) under `condition`, written to `path`."""
    _, caller_wpm, answer_wpm, offset, louder, snr = condition
    caller = ("ebook2cw", "ebook2cw", caller_wpm, [])
    answer = ("cw", "cw", answer_wpm, [])
    base = 0.1
    caller_level, answer_level = base, base * 10 ** (louder / 20)
    weaker = min(caller_level, answer_level)
    sigma = math.sqrt(0.5 * weaker ** 2 / (10 ** (snr / 10) * 2400 / (RATE / 2)))
    pause = [0.0] * int(PAUSE_SECONDS * RATE)
    samples = []
    for n, (line, sender, carrier, level) in enumerate(
            zip(lines, (caller, answer, caller), (CARRIER, CARRIER + offset, CARRIER),
                (caller_level, answer_level, caller_level))):
        if n > 0:
            samples += pause
        samples += keyed(limit.envelope(line, sender, directory), carrier, level, rng)
    hearing.write_wav(path, [max(-1.0, min(1.0, s + rng.gauss(0, sigma))) for s in samples])


def readings(path):
    """morse_listen's four readings of `path`."""
    return {"": radio.morse_listen(path),
            " --live": radio.live_copy(path),
            " --all": radio.skimmed_copy(path, CARRIER),
            " --live --all": radio.skimmed_copy(path, CARRIER, ("--live",))}


def main():
    which, lines = radio.radio_lines(10 ** 9)
    count = int(sys.argv[sys.argv.index("--contacts") + 1]) if "--contacts" in sys.argv else 8
    against = sys.argv[sys.argv.index("--against") + 1] if "--against" in sys.argv else None
    build()
    fldigi = radio.fldigi_unless_refused()
    modes = ["", " --live", " --all", " --live --all"]
    decoders = [f"morse_listen{m}" for m in modes] + ([f"against{m}" for m in modes] if against else []) + [
        "multimon-ng"] + (["fldigi"] if fldigi else [])
    print(f"{count} contacts a condition, three lines of bench/sentences/radio_{which}.txt each (ebook2cw, "
          f"then unixcw's cw, then ebook2cw), {PAUSE_SECONDS} s apart; character error rate (contacts exactly "
          "right)\n")
    print("| condition | " + " | ".join(decoders) + " |")
    print("|---" * (len(decoders) + 1) + "|")
    rng = random.Random(71)
    with tempfile.TemporaryDirectory() as directory:
        server = fldigi.Fldigi(os.path.join(directory, "fl"), instances=1) if fldigi else None
        try:
            for c, condition in enumerate(CONDITIONS):
                tallies = {name: radio.Tally() for name in decoders}
                for n in range(count):
                    three = [lines[(3 * n + k) % len(lines)] for k in range(3)]
                    truth = " ".join(three)
                    path = os.path.join(directory, f"c{c}_{n}.wav")
                    contact(three, condition, directory, rng, path)
                    for mode, copy in readings(path).items():
                        tallies[f"morse_listen{mode}"].add(truth, copy)
                    if against:
                        for mode, copy in limit.with_build(against, lambda: readings(path)).items():
                            tallies[f"against{mode}"].add(truth, copy)
                    tallies["multimon-ng"].add(truth, limit.multimon(path))
                    if server:
                        tallies["fldigi"].add(truth, server.decode(0, path, CARRIER)[0])
                print(f"| {condition[0]} | " + " | ".join(tallies[name].cell() for name in decoders) + " |",
                      flush=True)
        finally:
            if server:
                server.close()


if __name__ == "__main__":
    main()
