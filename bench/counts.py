#!/usr/bin/env python3
"""Measures `--count` of both decoders on large inputs, printing one Markdown
table: wall time (median of 3 runs), peak memory and the size of the answer.

usage: python3 bench/counts.py
The dictionary is Debian's wamerican-insane (663,473 words).
"""
import os
import random
import statistics
import subprocess
import tempfile
import time

from common import BUILD, WORD_LIST, build, code


def signal_from(words, length, rng):
    """Codes of random plain words run together, cut to exactly `length` symbols at a word end."""
    plain = [w for w in words if w.isalpha() and w.islower() and w.isascii()]
    parts, size = [], 0
    while size < length:
        c = code(rng.choice(plain))
        parts.append(c)
        size += len(c)
    return "".join(parts)[:length]


def run(program, directory):
    """Median wall seconds of 3 runs, peak KiB (GNU time), and the answer."""
    times, peak, out = [], 0, b""
    for _ in range(3):
        start = time.perf_counter()
        out = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", "peak", program, "--count"], cwd=directory,
                             stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, check=True).stdout
        times.append(time.perf_counter() - start)
        with open(os.path.join(directory, "peak")) as f:
            peak = max(peak, int(f.read().split()[-1]))
    return statistics.median(times), peak, out.strip()


def main():
    build()
    rng = random.Random(11)
    with open(WORD_LIST, encoding="utf-8", errors="replace") as f:
        words = f.read().split()
    word_decoder = os.path.join(BUILD, "word_decoder", "word_decoder")
    letter_decoder = os.path.join(BUILD, "letter_decoder", "letter_decoder")
    sample = rng.sample(words, 100000)
    cases = [
        ("word_decoder --count", "100,000 words", sample, 100000),
        ("word_decoder --count", "663,473 words", words, 10000),
        ("letter_decoder --count", "letters a-z", None, 100000),
    ]
    print("| program | dictionary | signal | time | peak memory | answer |")
    print("|---|---|---|---|---|---|")
    for name, label, dictionary, length in cases:
        with tempfile.TemporaryDirectory() as directory:
            if dictionary is None:
                signal = "".join(rng.choice(".-") for _ in range(length))
                program = letter_decoder
            else:
                signal = signal_from(dictionary, length, rng)
                program = word_decoder
                with open(os.path.join(directory, "wordsFiltered2.txt"), "w") as f:
                    f.write("\n".join(dictionary) + "\n")
                with open(os.path.join(directory, "wordsFiltered2_morse.txt"), "w") as f:
                    f.write("\n".join(code(w) for w in dictionary) + "\n")
            with open(os.path.join(directory, "signs.txt"), "w") as f:
                f.write(signal + "\n")
            seconds, peak, answer = run(program, directory)
            print(f"| `{name}` | {label} | {length:,} symbols | {1000 * seconds:.0f} ms | {peak / 1024:.1f} MB "
                  f"| {len(answer):,} digits |", flush=True)


if __name__ == "__main__":
    main()
