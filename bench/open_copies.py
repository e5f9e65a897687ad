#!/usr/bin/env python3
"""Measures open copies: how often the first line is the sentence, on the
evaluation sets, for three kinds of copy (every letter and word gap
written; every letter gap written as a blank, word gaps not told apart;
no gap at all), decoded with spelled tokens (the default) and with words
only (--words-only), in one process per run (bench's tune_sentences, which
runs the same search as sentence_decoder).

Sets: held-out sentences the model knows (test), held-out sentences with
one word it lacks (test_unknown), held-out radio lines (radio_test: calls,
reports, serials, Q-codes, procedural signs); with "dev", the sets tuned on.

usage: python3 bench/open_copies.py [test|dev]
"""
import os
import subprocess
import sys

from common import BUILD, ROOT, build

COPIES = (("letter and word gaps", "spaced"), ("letter gaps only", "letters"), ("no gaps", "gapless"))


def measure(sentences, copy, open_vocabulary):
    command = [os.path.join(BUILD, "bench", "tune_sentences"), sentences, "--copy", copy]
    if open_vocabulary:
        command.append("--open")
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout.split()
    # "<n> sentences  top-1 X%  top-10 Y%  words Z%"
    return out[3], out[5], out[7]


def main():
    which = "dev" if "dev" in sys.argv[1:] else "test"
    build()
    sets = ((which, "known words"), (which + "_unknown", "one unknown word"), ("radio_" + which, "radio lines"))
    print(f"sets of bench/sentences: {', '.join(name for name, _ in sets)}\n")
    print("| set | copy | top-1 open | top-10 open | words open | top-1 words only | top-10 words only | words words only |")
    print("|---|---|---|---|---|---|---|---|")
    for name, label in sets:
        path = os.path.join(ROOT, "bench", "sentences", name + ".txt")
        for copy_label, copy in COPIES:
            opened = measure(path, copy, True)
            closed = measure(path, copy, False)
            print(f"| {label} | {copy_label} | " + " | ".join(opened + closed) + " |", flush=True)


if __name__ == "__main__":
    main()
