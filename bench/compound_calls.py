#!/usr/bin/env python3
"""Measures how long tokens and compound callsigns come back: radio lines
holding calls with a prefix or a mark (EA5/OK1FRJ, HB9/DL4MZK/P,
VE3JSN/QRP/MM), long serials and 10-digit numbers, drawn here with a fixed
seed (nothing was tuned on them).

1. sentence_decoder on each line's fully spaced copy (word_codes --signal
   --spaced): how many come back literally.
2. Each line keyed by Debian's ebook2cw at 22 wpm, 800 Hz, 6 dB in its
   500 Hz noise: the character error rate of morse_listen's first sentence
   and of its --signal read with the code table, how many lines the first
   sentence gets no worse than --signal, with multimon-ng (-a MORSE_CW)
   side by side on the same files.

usage: python3 bench/compound_calls.py [--limit N]
(MORSE_BUILD=DIR measures another build's programs; by default the release
preset is built and used.)
"""
import os
import random
import subprocess
import sys
import tempfile

from common import BUILD, ROOT, build
from radio import Tally, keyed, multimon, signal_text, units
from common import edit_distance

PREFIXES = ["k1", "w4", "n0", "ve3", "g4", "dl4", "ok1", "ea5", "hb9", "f5", "i2", "sp9", "oh2", "ja1", "vk2", "zl1",
            "lu7", "py2", "9a3", "s57", "yb0", "ti2", "hk3", "9m2", "v51", "e73", "4z5", "cn8", "a61", "up0"]
COUNTRY = ["ea5", "hb9", "f", "dl", "oh0", "sv9", "kh6", "vp2e", "pj4", "9h", "5b4", "ei", "gm", "tf", "ct3"]
MARKS = ["p", "qrp", "mm", "m", "a", "am"]


def call(rng):
    return rng.choice(PREFIXES) + "".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(1, 3)))


def compound(rng):
    """A call with a prefix before it, a mark after it, or both."""
    kind = rng.randrange(3)
    text = call(rng)
    if kind != 1:
        text = rng.choice(COUNTRY) + "/" + text
    if kind != 0:
        text += "/" + rng.choice(MARKS)
    return text


def digits(rng, count):
    return "".join(str(rng.randrange(10)) for _ in range(count))


def line(rng):
    shapes = [
        lambda: f"cq de {compound(rng)} {compound(rng)} k",
        lambda: f"{call(rng)} de {compound(rng)} 5nn {digits(rng, 4)} tu",
        lambda: f"nr {digits(rng, 10)} {rng.choice(['599', '5nn', '579'])} tu",
        lambda: f"qsl {compound(rng)} tnx fer {digits(rng, rng.randint(5, 7))} 73",
        lambda: f"cq test {compound(rng)} test",
        lambda: f"{call(rng)} {compound(rng)} ur nr {digits(rng, 10)} bk",
    ]
    return rng.choice(shapes)()


def program(name):
    return os.path.join(os.environ.get("MORSE_BUILD", BUILD), name, name)


def checked(run, what):
    """The run, stopping the benchmark on any status but 0 or 1 (no decoding, nothing heard)."""
    if run.returncode not in (0, 1):
        raise SystemExit(f"{what} failed with status {run.returncode}: {run.stderr}")
    return run


def spaced_literal(text, directory):
    signal = subprocess.run([program("word_codes"), "--signal", "--spaced"], input=text, capture_output=True,
                            text=True, check=True).stdout
    path = os.path.join(directory, "copy.txt")
    with open(path, "w") as f:
        f.write(signal)
    run = checked(subprocess.run([program("sentence_decoder"), "--best", "1", path], capture_output=True, text=True),
                  "sentence_decoder")
    return run.stdout.strip() == text


def listened(path, extra=()):
    run = checked(subprocess.run([program("morse_listen"), "--best", "1", *extra, path], capture_output=True,
                                 text=True), "morse_listen")
    return run.stdout.splitlines()[0] if run.returncode == 0 and run.stdout else ""


def main():
    limit = int(sys.argv[sys.argv.index("--limit") + 1]) if "--limit" in sys.argv else 100
    rng = random.Random(3737)
    lines = [line(rng) for _ in range(limit)]
    if "MORSE_BUILD" not in os.environ:
        build()
    literal = 0
    tallies = {name: Tally() for name in ("morse_listen", "morse_listen --signal", "multimon-ng")}
    no_worse = 0
    with tempfile.TemporaryDirectory() as directory:
        for n, text in enumerate(lines):
            literal += spaced_literal(text, directory)
            path = keyed(text, ["-w", "22", "-N", "6", "-B", "500", "-C", "800"], directory, f"l{n}_")
            first, heard = listened(path), signal_text(listened(path, ["--signal"]))
            tallies["morse_listen"].add(text, first)
            tallies["morse_listen --signal"].add(text, heard)
            tallies["multimon-ng"].add(text, multimon(path))
            truth = units(text)
            no_worse += edit_distance(truth, units(first)) <= edit_distance(truth, units(heard))
    print(f"{len(lines)} lines with compound calls, long serials and 10-digit numbers\n")
    print(f"sentence_decoder, fully spaced copies: {literal}/{len(lines)} literal\n")
    print("ebook2cw 22 wpm, 800 Hz, 6 dB: character error rate (lines exactly right)\n")
    print("| " + " | ".join(tallies) + " |")
    print("|---" * len(tallies) + "|")
    print("| " + " | ".join(t.cell() for t in tallies.values()) + " |")
    print(f"\nfirst sentence no worse than --signal: {no_worse}/{len(lines)}")


if __name__ == "__main__":
    main()
