#!/usr/bin/env python3
"""Compares the first lines of two builds of morse_listen on bench/listening.py's
recordings (its conditions and seeds): how many differ, and how many each
gets right. For changes meant to keep the answers (a search's beam, say).

usage: python3 bench/first_lines.py OLD NEW [test|dev] [--limit N]
"""
import os
import random
import subprocess
import sys
import tempfile

from common import evaluation_sentences
import listening


def first_line(program, path):
    done = subprocess.run([program, "--best", "10", path], capture_output=True, text=True)
    if done.returncode not in (0, 1):
        raise SystemExit(f"{program} failed with status {done.returncode} on {path}: {done.stderr}")
    lines = done.stdout.splitlines()
    return lines[0] if lines else ""


def main():
    old, new = sys.argv[1], sys.argv[2]
    which, sentences = evaluation_sentences(sys.argv[2:])
    print(f"{len(sentences)} sentences of bench/sentences/{which}.txt; OLD {old}, NEW {new}\n")
    print("| condition | first lines that differ | OLD right | NEW right |")
    print("|---|---|---|---|")
    differ_all = 0
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "copy.wav")
        for label, spacing, jitter, snr in listening.CONDITIONS:
            rng = random.Random(f"{label} {which}")
            differ = old_right = new_right = 0
            for sentence in sentences:
                listening.key(sentence, path, spacing, jitter, snr, rng)
                a, b = first_line(old, path), first_line(new, path)
                differ += a != b
                old_right += a == sentence
                new_right += b == sentence
                if a != b:
                    print(f"  differs: {sentence!r}: OLD {a!r}, NEW {b!r}", file=sys.stderr)
            differ_all += differ
            print(f"| {label} | {differ} | {old_right} | {new_right} |", flush=True)
    print(f"\n{differ_all} first lines differ in all.")


if __name__ == "__main__":
    main()
