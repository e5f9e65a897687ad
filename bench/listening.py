#!/usr/bin/env python3
"""Measures morse_listen on recordings made from the evaluation sentences,
side by side with Debian's multimon-ng (-a MORSE_CW) on the same files.

Each sentence is keyed by bench's key_text (a sine tone of 500 to 900 Hz,
15 to 35 words per minute, raised-cosine edges, 8 kHz), drawn at random per
sentence with a fixed seed, under each condition below: the spacing
(standard: 3 and 7 dots; compressed: letter gaps of 1 to 1.5 dots and word
gaps of 1.5 to 3), the timing jitter and the signal-to-noise ratio of white
noise in a 500 Hz band.

Per condition: sentence top-1 (the first line, or multimon-ng's text with
its blanks evened out, equal to the sentence; for multimon-ng also with the
first word left out, as it learns the speed from the first marks), the character error rate
(edit distance over the sentence's characters, blanks included), and the
median real-time factor of morse_listen (its time over the recording's;
the model's loading included). A last line times one recording of about a
minute (the sentences run together).

usage: python3 bench/listening.py [test|dev] [--limit N] [--slips K] [--only WORDS]
(MORSE_LISTEN=PATH measures another build of morse_listen.)
"""
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

from common import BUILD, build, edit_distance, evaluation_sentences, morse_listen_program

# --slips K: passed on to morse_listen.
EXTRA = ["--slips", sys.argv[sys.argv.index("--slips") + 1]] if "--slips" in sys.argv else []

CONDITIONS = (  # label, spacing, jitter, SNR (dB)
    ("standard spacing, 20 dB", "standard", 0.0, 20),
    ("standard spacing, 10% jitter, 10 dB", "standard", 0.10, 10),
    ("standard spacing, 10% jitter, 6 dB", "standard", 0.10, 6),
    ("standard spacing, 10% jitter, 3 dB", "standard", 0.10, 3),
    ("compressed spacing, 15% jitter, 10 dB", "compressed", 0.15, 10),
    ("compressed spacing, 25% jitter, 10 dB", "compressed", 0.25, 10),
    ("compressed spacing, 15% jitter, 6 dB", "compressed", 0.15, 6),
    ("compressed spacing, 15% jitter, 3 dB", "compressed", 0.15, 3),
)


def key(sentence, path, spacing, jitter, snr, rng):
    letter, word = (3, 7) if spacing == "standard" else (rng.uniform(1, 1.5), rng.uniform(1.5, 3))
    arguments = [os.path.join(BUILD, "bench", "key_text"), sentence, path, "--frequency", str(rng.uniform(500, 900)),
                 "--wpm", str(rng.uniform(15, 35)), "--letter-gap", str(letter), "--word-gap", str(word),
                 "--jitter", str(jitter), "--snr", str(snr), "--seed", str(rng.randrange(1 << 30))]
    subprocess.run(arguments, check=True, stdout=subprocess.DEVNULL)


def listen(path):
    """(morse_listen's first line, seconds taken)."""
    start = time.perf_counter()
    program = morse_listen_program()
    done = subprocess.run([program, "--best", "10"] + EXTRA + [path],
                          capture_output=True, text=True)
    taken = time.perf_counter() - start
    # 1 is a recording it cannot hear, an answer like any other; anything else is a fault.
    if done.returncode not in (0, 1):
        raise SystemExit(f"morse_listen failed with status {done.returncode} on {path}: {done.stderr}")
    lines = done.stdout.splitlines()
    return (lines[0] if lines else ""), taken


def multimon(path):
    done = subprocess.run(["multimon-ng", "-q", "-a", "MORSE_CW", "-t", "wav", path], capture_output=True, text=True)
    text = "".join(line for line in done.stdout.splitlines() if not line.startswith("MORSE_CW"))
    return " ".join(text.lower().split())


def seconds_of(path):
    return (os.path.getsize(path) - 44) / 2 / 8000


def main():
    which, sentences = evaluation_sentences(sys.argv)
    build()
    print(f"{len(sentences)} sentences of bench/sentences/{which}.txt\n")
    print("| condition | morse_listen top-1 | character errors | multimon-ng top-1 | (past the first word) "
          "| character errors | real-time factor (median) |")
    print("|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "copy.wav")
        only = sys.argv[sys.argv.index("--only") + 1] if "--only" in sys.argv else ""
        for label, spacing, jitter, snr in CONDITIONS:
            if only not in label:
                continue
            rng = random.Random(f"{label} {which}")
            ours = theirs = theirs_past_first = 0
            our_errors = their_errors = characters = 0
            factors = []
            for sentence in sentences:
                key(sentence, path, spacing, jitter, snr, rng)
                line, taken = listen(path)
                heard = multimon(path)
                ours += line == sentence
                theirs += heard == sentence
                theirs_past_first += heard.split()[1:] == sentence.split()[1:]
                our_errors += edit_distance(line, sentence)
                their_errors += edit_distance(heard, sentence)
                characters += len(sentence)
                factors.append(taken / seconds_of(path))
            n = len(sentences)
            print(f"| {label} | {100 * ours / n:.1f}% | {100 * our_errors / characters:.1f}% "
                  f"| {100 * theirs / n:.1f}% | {100 * theirs_past_first / n:.1f}% | {100 * their_errors / characters:.1f}% "
                  f"| {statistics.median(factors):.3f} |", flush=True)
        if only:
            return
        # About a minute of Morse: the sentences run together at 20 words per minute.
        text, rng = "", random.Random(1)
        for sentence in sentences:
            if len(text) > 240:
                break
            text += (" " if text else "") + sentence
        subprocess.run([os.path.join(BUILD, "bench", "key_text"), text, path, "--wpm", "20", "--snr", "10",
                        "--jitter", "0.1"], check=True, stdout=subprocess.DEVNULL)
        line, taken = listen(path)
        words = text.split()
        right = sum(1 for a, b in zip(line.split(), words) if a == b)
        print(f"\nOne recording of {seconds_of(path):.0f} s ({len(words)} words, 20 wpm, 10% jitter, 10 dB): "
              f"{taken:.2f} s, real-time factor {taken / seconds_of(path):.3f}; first line equal to the text: "
              f"{line == text}.")


if __name__ == "__main__":
    main()
