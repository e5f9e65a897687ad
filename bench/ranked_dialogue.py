#!/usr/bin/env python3
"""Measures the ranked dialogue with a simulated judge who knows the true
sentence: it answers y exactly when the question shows the next true word,
n otherwise, and ends the input once the sentence is complete.

Sentences: the held-out set (bench/sentences/test.txt) restricted to those
whose words are all in the dictionary, Debian's wamerican-insane (663,473
words) as "wordsFiltered2.txt" with its code list made by word_codes.

Prints one Markdown table: questions per word, the median and 90th
percentile time from an answer to the next question, and the median time to
the first question, for `word_decoder --ranked` and for dictionary order.

A last row runs one dialogue on the held-out sentences run together into a
text of about 350 words (--long-only: that row alone).

--dev measures on the development set instead (for tuning).

usage: python3 bench/ranked_dialogue.py [--dev] [--limit N] [--plain-limit N] [--long-only]
"""
import os
import select
import statistics
import subprocess
import sys
import tempfile
import time

from common import BUILD, ROOT, WORD_LIST, build, code
MAX_QUESTIONS = 20000
LONG_TEXT_WORDS = 350


def read_until_prompt(process, buffer):
    """Reads standard output until the next "> " prompt or the end; returns (question or None, rest)."""
    while True:
        at = buffer.find(b"valid?\n> ")
        if at >= 0:
            start = buffer.rfind(b'Is "', 0, at)
            question = buffer[start + 4:at - 2].decode()
            return question, buffer[at + 9:]
        ready, _, _ = select.select([process.stdout], [], [], 60)
        chunk = os.read(process.stdout.fileno(), 65536) if ready else b""
        if not chunk:
            return None, buffer
        buffer += chunk


def judge(arguments, directory, sentence):
    """Runs one dialogue; returns (questions, answer-to-question latencies, time to first question, found)."""
    truth = sentence.split()
    start = time.perf_counter()
    process = subprocess.Popen([os.path.join(BUILD, "word_decoder", "word_decoder")] + arguments, cwd=directory,
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    questions, latencies, accepted, buffer = 0, [], 0, b""
    question, buffer = read_until_prompt(process, buffer)
    first = time.perf_counter() - start
    found = False
    while question is not None and questions < MAX_QUESTIONS:
        questions += 1
        right = question == " ".join(truth[:accepted + 1])
        process.stdin.write(b"y\n" if right else b"n\n")
        process.stdin.flush()
        if right:
            accepted += 1
            if accepted == len(truth):
                found = True
                break
        asked = time.perf_counter()
        question, buffer = read_until_prompt(process, buffer)
        latencies.append(time.perf_counter() - asked)
    process.stdin.close()
    process.kill()
    process.wait()
    return questions, latencies, first, found


def main():
    limit = int(sys.argv[sys.argv.index("--limit") + 1]) if "--limit" in sys.argv else None
    plain_limit = int(sys.argv[sys.argv.index("--plain-limit") + 1]) if "--plain-limit" in sys.argv else 20
    build()
    with open(WORD_LIST, encoding="utf-8", errors="replace") as f:
        words = f.read().split()
    known = set(words)
    which = "dev.txt" if "--dev" in sys.argv else "test.txt"
    with open(os.path.join(ROOT, "bench", "sentences", which)) as f:
        sentences = [s.strip() for s in f if s.strip() and all(w in known for w in s.split())][:limit]
    with tempfile.TemporaryDirectory() as directory:
        with open(os.path.join(directory, "wordsFiltered2.txt"), "w") as f:
            f.write("\n".join(words) + "\n")
        subprocess.run([os.path.join(BUILD, "word_codes", "word_codes")],
                       stdin=open(os.path.join(directory, "wordsFiltered2.txt")),
                       stdout=open(os.path.join(directory, "wordsFiltered2_morse.txt"), "w"), check=True)
        print("| order | sentences | questions per word | completed | answer to next question (median) "
              "| (90th percentile) | first question (median) |")
        print("|---|---|---|---|---|---|---|")
        def run(sentence):
            with open(os.path.join(directory, "signs.txt"), "w") as f:
                f.write("".join(code(word) for word in sentence.split()) + "\n")
        if "--long-only" not in sys.argv:
            for label, arguments, chosen in (("`--ranked`", ["--ranked"], sentences),
                                             ("dictionary order", [], sentences[:plain_limit])):
                measure_with_signs(label, arguments, directory, chosen, run)
        # One long text: the held-out sentences run together up to 350 words.
        text = []
        for sentence in sentences:
            if len(text) >= LONG_TEXT_WORDS:
                break
            text += sentence.split()
        measure_with_signs(f"`--ranked`, one {len(text)}-word text", ["--ranked"], directory, [" ".join(text)], run)


def measure_with_signs(label, arguments, directory, sentences, write_signal):
    questions = words = found = 0
    latencies, firsts = [], []
    for sentence in sentences:
        write_signal(sentence)
        asked, waits, first, complete = judge(arguments, directory, sentence)
        questions += asked
        words += len(sentence.split())
        found += complete
        latencies += waits
        firsts.append(first)
    latencies.sort()
    p90 = latencies[int(0.9 * (len(latencies) - 1))] if latencies else 0
    print(f"| {label} | {len(sentences)} | {questions / words:.2f} | {found}/{len(sentences)} "
          f"| {1000 * statistics.median(latencies):.1f} ms | {1000 * p90:.1f} ms "
          f"| {1000 * statistics.median(firsts):.0f} ms |", flush=True)


if __name__ == "__main__":
    main()
