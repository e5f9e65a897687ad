#!/usr/bin/env python3
"""Measures whether silence before a station changes its copy: a squelched
receiver, or a capture started before the station keys, gives digital
silence and then the station in its noise.

Each radio line (bench/sentences/radio_test.txt, or radio_dev.txt with
`dev`) is keyed by Debian's ebook2cw at 20 wpm and recorded at 1 kHz, 8 kHz,
in white noise at each SNR (in 2.4 kHz, as bench/hearing.py makes it); the
same recording is then read again with 1.5, 2, 10 and 60 s of silence in
front of it. Per reading (morse_listen's first sentence from the whole
file, --live, and the station's line of --all) and length of silence: the
character error rate (lines exactly right) and how many lines read other
than without the silence.

usage: python3 bench/leading_silence.py [dev] [--limit N] [--snr A,B,...] [-v]
(-v prints each copy that changed under the table's row)
"""
import os
import random
import sys
import tempfile
import wave

from common import build
import hearing
import radio

SNRS = (0, -6)
LEADS = (0, 1.5, 2, 10, 60)
READINGS = {
    "morse_listen": radio.morse_listen,
    "morse_listen --live": radio.live_copy,
    "morse_listen --all": lambda path: radio.skimmed_copy(path, hearing.CARRIER),
}


def padded(path, seconds, out):
    """`path` (a 16-bit mono WAV) with `seconds` of silence in front, as `out`."""
    with wave.open(path) as w:
        params, frames = w.getparams(), w.readframes(w.getnframes())
    with wave.open(out, "wb") as o:
        o.setparams(params)
        o.writeframes(b"\0" * (int(seconds * params.framerate) * params.sampwidth) + frames)
    return out


def main():
    which, lines = radio.radio_lines(10)
    snrs = SNRS
    if "--snr" in sys.argv:
        snrs = tuple(float(x) for x in sys.argv[sys.argv.index("--snr") + 1].split(","))
    build()
    print(f"{len(lines)} lines of bench/sentences/radio_{which}.txt keyed by ebook2cw at 20 wpm; character error "
          "rate (lines exactly right), and the lines read otherwise than without the silence\n")
    print("| SNR | silence before | " + " | ".join(READINGS) + " |")
    print("|---" * (len(READINGS) + 2) + "|")
    rng = random.Random(61)
    with tempfile.TemporaryDirectory() as directory:
        envelopes = [hearing.envelope(line, 20, directory) for line in lines]
        for snr in snrs:
            recordings = []
            for n, env in enumerate(envelopes):
                path = os.path.join(directory, f"l{n}.wav")
                hearing.recording(env, ("", 20, snr, None, 0, 0, 0), path, rng)
                recordings.append(path)
            without = {}
            for lead in LEADS:
                cells, shown = [], []
                for name, read in READINGS.items():
                    tally, changed = radio.Tally(), []
                    for n, (line, path) in enumerate(zip(lines, recordings)):
                        copy = read(padded(path, lead, os.path.join(directory, "padded.wav")))
                        tally.add(line, copy)
                        if lead == 0:
                            without[name, n] = copy
                        if copy != without[name, n]:
                            changed.append(f"    {name}: {without[name, n]}\n      now: {copy}")
                    cells.append(f"{tally.cell()}, {len(changed)} changed" if lead else tally.cell())
                    shown += changed
                print(f"| {snr:g} dB | {lead:g} s | " + " | ".join(cells) + " |", flush=True)
                if "-v" in sys.argv:
                    print("\n".join(shown), flush=True)


if __name__ == "__main__":
    main()
