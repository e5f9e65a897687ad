#!/usr/bin/env python3
"""Builds the sentence evaluation sets from packaged English text.

  test.txt  held out, never tuned on: sentences of Debian's `fortunes` package
  dev.txt   for tuning the scoring settings: sentences of Debian's `doc-debian`

A sentence is kept when it has 4 to 12 plain words (letters only; a comma,
semicolon or colon may follow a word, the sentence ends in . ! or ?) and the
language model knows every word. Words are lowercased; duplicates dropped.

  test_unknown.txt, dev_unknown.txt   the same sources, sentences with at
      least one word the model lacks and every word in Debian's
      wamerican-insane list (for sentence_decoder --words)

usage: python3 bench/make_sentences.py VOCABULARY   (one word per line, from
       build/release/bench/model_vocabulary)
"""
import glob
import gzip
import os
import random
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
WORD_LIST = "/usr/share/dict/american-english-insane"
FORTUNES = ["literature", "humorists", "wisdom", "people", "platitudes", "miscellaneous",
            "education", "work", "love", "men-women", "politics", "science", "fortunes"]
WORD = re.compile(r"^[A-Za-z]+[,;:]?$")
LAST = re.compile(r"^[A-Za-z]+[.!?]$")
ABBREVIATIONS = {"mr.", "mrs.", "ms.", "dr.", "st.", "jr.", "sr.", "vs.", "etc.", "no.", "prof.", "gen.", "mt."}


def read(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt", encoding="utf-8", errors="replace") as f:
        return f.read()


def fortune_texts():
    for name in FORTUNES:
        for entry in read(f"/usr/share/games/fortunes/{name}").split("\n%\n"):
            yield "\n".join(line for line in entry.splitlines() if not line.strip().startswith("--"))


def debian_texts():
    for path in sorted(glob.glob("/usr/share/doc/debian/*.txt*") + glob.glob("/usr/share/doc/debian/FAQ/*")
                       + ["/usr/share/doc/debian/debian-manifesto.gz"]):
        if os.path.isfile(path) and (path.endswith(".gz") or path.endswith(".txt") or "FAQ" in path):
            try:
                yield read(path)
            except (OSError, EOFError):
                pass


def sentences(texts, vocabulary, unknown_in=None):
    seen = set()
    for text in texts:
        for piece in re.split(r"(?<=[.!?])\s+", " ".join(text.split())):
            tokens = piece.split()
            if not 4 <= len(tokens) <= 12:
                continue
            if not all(WORD.match(t) for t in tokens[:-1]) or not LAST.match(tokens[-1]):
                continue
            if tokens[-1].lower() in ABBREVIATIONS:
                continue
            words = [re.sub(r"[^a-z]", "", t.lower()) for t in tokens]
            if unknown_in is None and not all(w in vocabulary for w in words):
                continue
            if unknown_in is not None and (all(w in vocabulary for w in words)
                                           or not all(w in unknown_in for w in words)):
                continue
            sentence = " ".join(words)
            if sentence not in seen:
                seen.add(sentence)
                yield sentence


def write(name, found, count):
    chosen = random.Random(20261211).sample(found, min(count, len(found)))
    with open(os.path.join(HERE, "sentences", name), "w") as f:
        f.write("\n".join(chosen) + "\n")
    print(f"{name}: {len(chosen)} of {len(found)} candidate sentences")


def main():
    with open(sys.argv[1]) as f:
        vocabulary = set(f.read().split())
    write("test.txt", list(sentences(fortune_texts(), vocabulary)), 200)
    write("dev.txt", list(sentences(debian_texts(), vocabulary)), 150)
    with open(WORD_LIST, encoding="utf-8", errors="replace") as f:
        listed = {w.lower() for w in f.read().split()}
    write("test_unknown.txt", list(sentences(fortune_texts(), vocabulary, listed)), 200)
    write("dev_unknown.txt", list(sentences(debian_texts(), vocabulary, listed)), 150)


if __name__ == "__main__":
    main()
