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

from common import BUILD, Accuracy, build, code, evaluation_sentences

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


def measure(sentences, write, options):
    rng = random.Random(7)
    accuracy = Accuracy()
    with tempfile.TemporaryDirectory() as directory:
        copy = os.path.join(directory, "copy.txt")
        for sentence in sentences:
            with open(copy, "w") as f:
                f.write(write(sentence, rng) + "\n")
            done = subprocess.run([PROGRAM, "--best", "10", *options, copy], cwd=directory,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
            if done.returncode not in (0, 1):
                raise SystemExit(f"sentence_decoder failed with status {done.returncode} on: {sentence}")
            accuracy.add(sentence, done.stdout.decode().splitlines())
    return accuracy.cells()


def main():
    which, sentences = evaluation_sentences(sys.argv)
    build()
    print(f"{len(sentences)} sentences of bench/sentences/{which}.txt\n")
    print("| copy | top-1 | top-10 | word accuracy |")
    print("|---|---|---|---|")
    for name, write, options in CONDITIONS:
        print(f"| {name} " + measure(sentences, write, options), flush=True)


if __name__ == "__main__":
    main()
