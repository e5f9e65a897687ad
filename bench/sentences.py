#!/usr/bin/env python3
"""Measures sentence_decoder against the plain-beam yardstick on an
evaluation set: each sentence is encoded without gaps into "signs.txt" in a
scratch directory and both programs run on it as a user would run them.

Prints one Markdown table: top-1 (the sentence is the first line), top-10
(among the lines), word accuracy of the first line (words matched in order,
over all words), median wall time per sentence (model load included) and
peak memory.

usage: python3 bench/sentences.py [test|dev] [--limit N]
  test (default) is the held-out set; dev is the set the settings were tuned on.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

from common import BUILD, Accuracy, build, code, evaluation_sentences
PROGRAMS = {"sentence_decoder": os.path.join(BUILD, "sentence_decoder", "sentence_decoder"),
            "plain beam (yardstick)": os.path.join(BUILD, "bench", "yardstick_plain_beam")}


def encode(sentence):
    return "".join(code(word) for word in sentence.split())


def run(path, directory):
    """Runs a program in `directory`; returns its output lines, wall seconds and peak KiB."""
    start = time.perf_counter()
    process = subprocess.Popen([path], cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               stdin=subprocess.DEVNULL)
    out = process.stdout.read()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    # 1 is "no decoding", an answer like any other; anything else is a fault.
    if process.returncode not in (0, 1) or (process.returncode == 1 and out):
        raise SystemExit(f"{path} failed with status {process.returncode} in {directory}")
    return out.decode().splitlines(), time.perf_counter() - start, usage.ru_maxrss


def measure(path, sentences):
    accuracy = Accuracy()
    times, peaks = [], []
    with tempfile.TemporaryDirectory() as directory:
        for sentence in sentences:
            with open(os.path.join(directory, "signs.txt"), "w") as f:
                f.write(encode(sentence) + "\n")
            lines, seconds, peak = run(path, directory)
            times.append(seconds)
            peaks.append(peak)
            accuracy.add(sentence, lines)
    return accuracy.cells() + f" {1000 * statistics.median(times):.0f} ms | {max(peaks) / 1024:.0f} MiB |"


def main():
    which, sentences = evaluation_sentences(sys.argv)
    build()
    print(f"{len(sentences)} sentences of bench/sentences/{which}.txt\n")
    print("| program | top-1 | top-10 | word accuracy | median time | peak memory |")
    print("|---|---|---|---|---|---|")
    for name, path in PROGRAMS.items():
        print(f"| {name} " + measure(path, sentences), flush=True)


if __name__ == "__main__":
    main()
