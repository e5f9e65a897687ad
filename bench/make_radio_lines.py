#!/usr/bin/env python3
"""Writes the radio-style evaluation lines: bench/sentences/radio_dev.txt (the
set tuned on) and radio_test.txt (held out), the kinds of transmissions
heard on the amateur bands, with callsigns, signal reports, serial numbers,
names, places, Q-codes, abbreviations and procedural signs. Drawn with
fixed seeds, so the files come out the same every run.

usage: python3 bench/make_radio_lines.py
"""
import os
import random

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PREFIXES = ["k", "w", "n", "aa", "kb", "kd", "wa", "ve", "va", "g", "m", "2e", "gm", "ei", "dl", "dk", "dj", "f",
            "i", "ea", "ct", "on", "pa", "hb", "oe", "ok", "sp", "ha", "yo", "lz", "9a", "s5", "oh", "sm", "la", "oz",
            "ly", "ur", "ua", "ja", "jh", "bg", "hl", "vk", "zl", "zs", "lu", "py", "xe", "vu", "4x", "5b", "kh6"]
NAMES = ["john", "bob", "bill", "mike", "tom", "jim", "dave", "hans", "klaus", "pierre", "jean", "luigi", "marco",
         "jose", "yuki", "taro", "olga", "ivan", "sven", "lars", "piotr", "jan", "ana", "maria", "pete", "al", "ed",
         "fred", "guy", "wolfgang", "dieter", "kowalski", "reto", "henk", "joop", "andrzej", "zoltan", "mirko"]
PLACES = ["boston", "denver", "austin", "ohio", "texas", "london", "paris", "munich", "berlin", "hamburg", "rome",
          "milan", "madrid", "lisbon", "vienna", "prague", "warsaw", "budapest", "osaka", "tokyo", "sydney",
          "toronto", "quebec", "zurich", "oslo", "helsinki", "dublin", "leeds", "york", "lyon", "gdansk", "brno"]
RIGS = ["ic7300", "ft991", "k3", "ts590", "ft817", "kx3", "ic705"]


def call(rng):
    prefix = rng.choice(PREFIXES)
    sign = prefix + ("" if prefix[-1].isdigit() else str(rng.randrange(10)))
    sign += "".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(1, 3)))
    return sign + ("/" + rng.choice(["p", "m", "qrp"]) if rng.random() < 0.1 else "")


def rst(rng):
    return rng.choice(["599", "579", "559", "449", "589", "569", "5nn", "339"])


def serial(rng):
    return f"{rng.randrange(1, 999):03d}"


def line(rng):
    a, b = call(rng), call(rng)
    kind = rng.randrange(8)
    if kind == 0:
        return f"cq cq cq de {a} {a} k"
    if kind == 1:
        return f"{b} de {a} gm om tnx fer call ur rst {rst(rng)} {rst(rng)} <bt> name {rng.choice(NAMES)} " \
               f"qth {rng.choice(PLACES)} <bt> hw cpy? {b} de {a} <kn>"
    if kind == 2:
        return f"{b} de {a} r r fb {rng.choice(NAMES)} tnx fer rpt <bt> rig {rng.choice(RIGS)} es pwr " \
               f"{rng.choice(['5', '10', '50', '100'])}w ant dipole <bt> wx sunny temp {rng.randrange(-5, 35)}c <ar> {b} de {a} k"
    if kind == 3:
        return f"{a} 5nn {serial(rng)}"
    if kind == 4:
        return f"tu {a} test"
    if kind == 5:
        return f"{b} de {a} tnx fer nice qso {rng.choice(NAMES)} hpe cuagn 73 <sk> {b} de {a} ee"
    if kind == 6:
        return f"qrz? de {a}"
    return f"{b} de {a} qsl ur {rng.choice(['qrm', 'qrn', 'qsb'])} hr pse qrs qrs <ar> {b} de {a} <kn>"


def main():
    for name, seed, count in (("radio_dev", 1961, 60), ("radio_test", 2026, 100)):
        rng = random.Random(seed)
        with open(os.path.join(ROOT, "bench", "sentences", name + ".txt"), "w") as out:
            for _ in range(count):
                out.write(line(rng) + "\n")


if __name__ == "__main__":
    main()
