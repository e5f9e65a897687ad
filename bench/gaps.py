#!/usr/bin/env python3
"""Measures sentence_decoder --gaps on copies that keep some of their gaps:
each held-out sentence is written as a spaced copy and decoded as a user
would decode it, `sentence_decoder --gaps --best 10 COPY`.

Conditions: every letter gap known (a blank between all letters, word gaps
not marked: a blank too); every word gap known (letters run together, " / "
between words); half the letter gaps known, at random (the other letters
run together, word gaps a blank or nothing alike); and the gapless copy
without --gaps, for comparison.

Prints one Markdown table: top-1, top-10 and word accuracy of the first line.

usage: python3 bench/gaps.py [test|dev] [--limit N]
"""
import os
import random
import subprocess
import sys
import tempfile

from common import BUILD, ROOT, build, code

PROGRAM = os.path.join(BUILD, "sentence_decoder", "sentence_decoder")


def letters(word):
    return [code(c) for c in word]


def every_letter_gap(sentence, rng):
    return " ".join(" ".join(letters(word)) for word in sentence.split())


def every_word_gap(sentence, rng):
    return " / ".join(code(word) for word in sentence.split())


def half_letter_gaps(sentence, rng):
    pieces = []
    for word in sentence.split():
        for letter in letters(word):
            if pieces and rng.random() < 0.5:
                pieces.append(" ")
            pieces.append(letter)
    return "".join(pieces)


def gapless(sentence, rng):
    return "".join(code(word) for word in sentence.split())


CONDITIONS = [("every letter gap known", every_letter_gap, ["--gaps"]),
              ("every word gap known", every_word_gap, ["--gaps"]),
              ("half the letter gaps known", half_letter_gaps, ["--gaps"]),
              ("gapless copy, no --gaps", gapless, [])]


def words_in_order(truth, guess):
    table = [[0] * (len(guess) + 1) for _ in range(len(truth) + 1)]
    for i, t in enumerate(truth, 1):
        for j, g in enumerate(guess, 1):
            table[i][j] = table[i - 1][j - 1] + 1 if t == g else max(table[i - 1][j], table[i][j - 1])
    return table[-1][-1]


def measure(sentences, write, options):
    rng = random.Random(7)
    first = among = matched = words = 0
    with tempfile.TemporaryDirectory() as directory:
        copy = os.path.join(directory, "copy.txt")
        for sentence in sentences:
            with open(copy, "w") as f:
                f.write(write(sentence, rng) + "\n")
            done = subprocess.run([PROGRAM, "--best", "10", *options, copy], cwd=directory,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
            if done.returncode not in (0, 1):
                raise SystemExit(f"sentence_decoder failed with status {done.returncode} on: {sentence}")
            lines = done.stdout.decode().splitlines()
            truth = sentence.split()
            words += len(truth)
            if lines:
                matched += words_in_order(truth, lines[0].split())
                first += lines[0] == sentence
            among += sentence in lines[:10]
    n = len(sentences)
    return f"| {100 * first / n:.1f}% | {100 * among / n:.1f}% | {100 * matched / words:.1f}% |"


def main():
    which = "dev" if "dev" in sys.argv[1:] else "test"
    limit = int(sys.argv[sys.argv.index("--limit") + 1]) if "--limit" in sys.argv else None
    with open(os.path.join(ROOT, "bench", "sentences", which + ".txt")) as f:
        sentences = [line.strip() for line in f if line.strip()][:limit]
    build()
    print(f"{len(sentences)} sentences of bench/sentences/{which}.txt\n")
    print("| copy | top-1 | top-10 | word accuracy |")
    print("|---|---|---|---|")
    for name, write, options in CONDITIONS:
        print(f"| {name} " + measure(sentences, write, options), flush=True)


if __name__ == "__main__":
    main()
