#!/usr/bin/env python3
"""Measures sentence_decoder --slips on copies with slipped symbols: each
held-out sentence's gapless signal gets one or two random slips (a symbol
flipped, dropped or added, each kind alike likely, at a random place) and
is decoded as a user would, `sentence_decoder --slips K --best 10 SIGNAL`.

Prints one Markdown table: top-1, top-10, word accuracy of the first line,
median time and peak memory of a whole run (model reading included).

usage: python3 bench/slips.py [test|dev] [--limit N]
       python3 bench/slips.py [test|dev] --write-signals SLIPS FILE [--limit N]
         (writes "sentence<TAB>signal" lines for bench/tune_sentences)
"""
import os
import random
import statistics
import subprocess
import sys
import tempfile

from common import BUILD, Accuracy, build, code, evaluation_sentences

PROGRAM = os.path.join(BUILD, "sentence_decoder", "sentence_decoder")


def slipped(signal, slips, rng):
    """`signal` with `slips` random slips, each flipping, dropping or adding one symbol."""
    symbols = list(signal)
    for _ in range(slips):
        kind = rng.choice(("flip", "drop", "add"))
        if kind == "add":
            symbols.insert(rng.randrange(len(symbols) + 1), rng.choice(".-"))
        else:
            at = rng.randrange(len(symbols))
            if kind == "flip":
                symbols[at] = "-" if symbols[at] == "." else "."
            else:
                del symbols[at]
    return "".join(symbols)


def signals(sentences, slips, seed):
    rng = random.Random(seed)
    return [(sentence, slipped("".join(code(w) for w in sentence.split()), slips, rng)) for sentence in sentences]


# (name, slips in the copy, --slips)
CONDITIONS = [("clean", 0, 0), ("clean", 0, 1), ("one slip", 1, 0), ("one slip", 1, 1),
              ("two slips", 2, 1), ("two slips", 2, 2)]


def measure(cases, allowed):
    accuracy = Accuracy()
    seconds, kilobytes = [], []
    with tempfile.TemporaryDirectory() as directory:
        copy = os.path.join(directory, "signal.txt")
        for sentence, signal in cases:
            with open(copy, "w") as f:
                f.write(signal + "\n")
            done = subprocess.run(["/usr/bin/time", "-f", "%e %M", PROGRAM, "--best", "10", "--slips", str(allowed),
                                   copy], cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  stdin=subprocess.DEVNULL)
            if done.returncode not in (0, 1):
                raise SystemExit(f"sentence_decoder failed with status {done.returncode} on: {sentence}")
            time_line = done.stderr.decode().strip().splitlines()[-1].split()
            seconds.append(float(time_line[0]))
            kilobytes.append(int(time_line[1]))
            accuracy.add(sentence, done.stdout.decode().splitlines())
    return accuracy.cells() + f" {1000 * statistics.median(seconds):.0f} ms | {max(kilobytes) / 1024:.0f} MiB |"


def main():
    which, sentences = evaluation_sentences(sys.argv)
    if "--write-signals" in sys.argv:
        at = sys.argv.index("--write-signals")
        slips, path = int(sys.argv[at + 1]), sys.argv[at + 2]
        with open(path, "w") as f:
            for sentence, signal in signals(sentences, slips, 100 + slips):
                f.write(f"{sentence}\t{signal}\n")
        return
    build()
    print(f"{len(sentences)} sentences of bench/sentences/{which}.txt\n")
    print("| copy | --slips | top-1 | top-10 | word accuracy | median time | peak memory |")
    print("|---|---|---|---|---|---|---|")
    for name, slips, allowed in CONDITIONS:
        print(f"| {name} | {allowed} " + measure(signals(sentences, slips, 100 + slips), allowed), flush=True)


if __name__ == "__main__":
    main()
