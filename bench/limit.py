#!/usr/bin/env python3
"""Measures how deep in noise morse_listen copies, beside what physics
allows: a genie-synchronised maximum-likelihood detector, and the peers
multimon-ng (-a MORSE_CW) and, when installed, fldigi (headless, through
../shared/tools/fldigi_rx.py), on the same recordings in one run.

Each radio line (bench/sentences/radio_test.txt, held out; radio_dev.txt
with `dev`) is keyed by a generator that is not ours: Debian's ebook2cw, and
unixcw's cw (its sound written to a file through ALSA's file plugin) with a
keyer weighting (-k: 40 and 45 light, 60 heavy) or extra letter spacing (-g). The keyed envelope is
taken from the clean keying and the recording made again from it at 1 kHz,
8 kHz, with white noise: SNR is the key-down tone's power over the noise's
power in 2.4 kHz.

The genie is told the tone's frequency and level, the noise's level, the dot
length and where the keying's grid starts (read off the clean keying), and
nothing of the text: each dot-long slot's sum at the tone (a matched
filter) gives the Rician-against-Rayleigh log likelihood ratio of key down,
and a Viterbi search over every keying the code allows (elements of 1 and
3 dots, gaps of 1, 3 and 7 or more, every character alike, no language)
reads the line. It is meaningful where the sender keys the standard grid
(ebook2cw, cw at weighting 50 without -g); elsewhere its column is empty.

Per generator, speed and SNR: the character error rate (edit distance over
the line's characters, blanks included, a procedural sign one character)
and lines exactly right, for morse_listen's first sentence, its --signal,
its --live copy, its --all copy (the station's line), the genie and the peers;
then the SNR at which each crosses 5%.

usage: python3 bench/limit.py [dev] [--limit N] [--no-fldigi] [--snr A,B,...]
                              [--senders NAME,...] [--decoders NAME,...]
                              [--against PATH]
(--senders takes the senders whose names start so; the names hold commas,
so with a semicolon in the list it is split at semicolons instead:
--senders "cw 20 wpm, letter gap +3;ebook2cw 20".)
(MORSE_LISTEN=PATH measures another build of morse_listen; --against PATH
adds a second build's first sentence, --signal, --live and --all, as "against" columns,
read from the same recordings in the same run: the noise and unixcw's cw
keying differ from run to run, so two runs compare only in the large.)
"""
import math
import os
import random
import struct
import subprocess
import sys
import tempfile

from common import build
import hearing
import radio

RATE, CARRIER = 8000, 1000
SNRS = (0, -3, -6, -8, -9, -10, -11, -12)
# name, generator, wpm, options
SENDERS = (
    ("ebook2cw 20 wpm", "ebook2cw", 20, []),
    ("ebook2cw 15 wpm", "ebook2cw", 15, []),
    ("ebook2cw 30 wpm", "ebook2cw", 30, []),
    ("cw 20 wpm", "cw", 20, []),
    ("cw 20 wpm, weighting 40", "cw", 20, ["-k", "40"]),
    ("cw 16 wpm, weighting 45", "cw", 16, ["-k", "45"]),
    ("cw 20 wpm, letter gap +3", "cw", 20, ["-g", "3"]),
    ("cw 20 wpm, weighting 60", "cw", 20, ["-k", "60"]),
)
GRIDDED = {"ebook2cw 20 wpm", "ebook2cw 15 wpm", "ebook2cw 30 wpm", "cw 20 wpm"}
CROSSING = 5.0  # % CER


def cw_samples(line, wpm, options, directory):
    """unixcw's cw keying `line` at 1 kHz, as float samples at RATE: its ALSA
    output goes to a raw file (S16, 44.1 kHz) through the file plugin."""
    out = os.path.join(directory, "cw.raw")
    if os.path.exists(out):
        os.remove(out)
    with open(os.path.join(directory, ".asoundrc"), "w") as f:
        f.write('pcm.!default { type file slave.pcm "null" file "%s" format "raw" }\n' % out)
    text = line.upper()
    for sign in radio.SIGNS:  # cw keys a procedural sign as its letters in brackets, run together
        text = text.replace(sign.upper(), "[" + sign[1:-1].upper() + "]")
    subprocess.run(["cw", "-s", "alsa", "-w", str(wpm), "-t", str(CARRIER), "-e", "-m", *options],
                   input=(text + "\n").encode(), check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, env={**os.environ, "HOME": directory}, timeout=600)
    raw = subprocess.run(["sox", "-t", "raw", "-r", "44100", "-e", "signed", "-b", "16", "-c", "1", out,
                          "-t", "raw", "-r", str(RATE), "-e", "float", "-b", "32", "-c", "1", "-"],
                         capture_output=True, check=True).stdout
    return struct.unpack(f"{len(raw) // 4}f", raw)


def envelope(line, sender, directory):
    """The sender's clean keying of `line` as an envelope from 0 to 1, with
    half a second of quiet before and after (a 1 kHz tone at 8 kHz has its
    quadrature two samples back)."""
    _, generator, wpm, options = sender
    x = hearing.keyed_samples(line, wpm, directory) if generator == "ebook2cw" else cw_samples(line, wpm, options,
                                                                                                   directory)
    env = [math.hypot(x[i], x[i - 2]) for i in range(2, len(x))]
    top = max(env) or 1
    quiet = [0.0] * (RATE // 2)
    return quiet + [e / top for e in env] + quiet


def multimon(path):
    """multimon-ng's copy of `path`, its level raised to full scale first (the
    recordings keep the tone low, clear of clipping; multimon-ng wants it loud)."""
    raw = subprocess.run(["sox", path, "-t", "raw", "-r", "22050", "-e", "signed", "-b", "16", "-c", "1", "-",
                          "gain", "-n", "-1"], capture_output=True, check=True).stdout
    run = subprocess.run(["multimon-ng", "-q", "-a", "MORSE_CW", "-t", "raw", "-"], input=raw, capture_output=True,
                         check=True)
    return run.stdout.decode("utf-8", "replace").replace("MORSE_CW:", " ")


def grid_of(env, wpm):
    """The keying's grid read off the clean envelope: (first key-down sample,
    dot length in samples), the dot fitted to every edge."""
    edges = [i for i in range(1, len(env)) if (env[i] >= 0.5) != (env[i - 1] >= 0.5)]
    nominal = 1.2 / wpm * RATE
    first = edges[0]
    slots = [round((e - first) / nominal) for e in edges]
    dot = sum((e - first) * k for e, k in zip(edges, slots)) / max(1, sum(k * k for k in slots)) or nominal
    return first, dot


def slot_ratios(samples, first, dot, sigma):
    """Per dot-long slot from `first`: the log likelihood ratio of key down
    (tone of amplitude LEVEL at CARRIER) against key up (white noise of
    standard deviation `sigma` per sample)."""
    ratios = []
    w = 2 * math.pi * CARRIER / RATE
    k = 0
    while first + (k + 1) * dot <= len(samples):
        a, b = int(round(first + k * dot)), int(round(first + (k + 1) * dot))
        re = sum(samples[n] * math.cos(w * n) for n in range(a, b))
        im = sum(samples[n] * math.sin(w * n) for n in range(a, b))
        n = b - a
        mean, variance = LEVEL * n / 2, n * sigma * sigma / 2  # |S| of the tone; variance of each of re, im
        x = mean * math.hypot(re, im) / variance
        log_i0 = x - 0.5 * math.log(2 * math.pi * x) if x > 50 else math.log(sum((x / 2) ** (2 * j) / math.factorial(j) ** 2 for j in range(60)))
        ratios.append(log_i0 - mean * mean / (2 * variance))
        k += 1
    return ratios


def code_tree():
    """The code as a tree: node 0 the root; children[node][0/1] by dot/dash;
    text[node] the character (or sign) a node's code spells, if any."""
    children, text = [[None, None]], [None]
    table = dict(radio.CODES)
    table.update({sign: code for sign, code in radio.SIGNS.items() if sign not in ("<ve>",)})
    for char, code in table.items():
        node = 0
        for element in code:
            e = element == "-"
            if children[node][e] is None:
                children[node][e] = len(children)
                children.append([None, None])
                text.append(None)
            node = children[node][e]
        text[node] = char
    return children, text


TREE = code_tree()


def genie(ratios):
    """The likeliest text behind the slots' log likelihood ratios under the
    code's keying (see the module's note)."""
    children, text = TREE
    slots = len(ratios)
    prefix = [0.0]
    for r in ratios:
        prefix.append(prefix[-1] + r)
    none = -1e300
    char_cost = -math.log(sum(1 for t in text if t))
    chars = [n for n, t in enumerate(text) if t]
    # element[t][node]: (score, back) with an element of `node` ending at slot t;
    # back ("first", ready slot) or ("inner", t', node') after a one-slot gap.
    # idle[t], letter[t]: between characters at t, ready for a first element:
    # idle after quiet from the start or a word gap (7 slots or more), letter
    # after a 3-slot gap; back ("start",), ("idle", t - 1), ("word" or
    # "letter", t', node').
    element = [dict() for _ in range(slots + 1)]
    idle = [(none, None)] * (slots + 1)
    letter = [(none, None)] * (slots + 1)
    for t in range(slots + 1):
        best_idle = (0.0, ("start",)) if t == 0 else (idle[t - 1][0], ("idle", t - 1))
        if best_idle[0] < 0.0:
            best_idle = (0.0, ("start",))
        if t >= 7:
            for n in chars:
                if n in element[t - 7] and element[t - 7][n][0] + char_cost > best_idle[0]:
                    best_idle = (element[t - 7][n][0] + char_cost, ("word", t - 7, n))
        idle[t] = best_idle
        if t >= 3:
            for n in chars:
                if n in element[t - 3] and element[t - 3][n][0] + char_cost > letter[t][0]:
                    letter[t] = (element[t - 3][n][0] + char_cost, ("letter", t - 3, n))
        ready = max(idle[t][0], letter[t][0])
        starts = [(ready, 0, t, ("first", t))]
        starts += [(score, n, t + 1, ("inner", t, n)) for n, (score, _) in element[t].items()]
        for score, node, start, back in starts:
            for e, length in ((0, 1), (1, 3)):
                child = children[node][e]
                end = start + length
                if child is None or end > slots:
                    continue
                s = score + prefix[end] - prefix[start]
                if s > element[end].get(child, (none, None))[0]:
                    element[end][child] = (s, back)
    best, at = none, None
    for t in range(slots + 1):
        for n in chars:
            if n in element[t] and element[t][n][0] + char_cost > best:
                best, at = element[t][n][0] + char_cost, (t, n)
    out = []
    while at is not None:
        t, node = at
        out.append(text[node])
        back = element[t][node][1]
        while back[0] == "inner":
            back = element[back[1]][back[2]][1]
        r = back[1]
        entry = letter[r][1] if letter[r][0] > idle[r][0] else idle[r][1]
        while entry[0] == "idle":
            entry = idle[entry[1]][1]
        if entry[0] == "start":
            at = None
        else:
            if entry[0] == "word":
                out.append(" ")
            at = (entry[1], entry[2])
    return "".join(reversed(out))


# The tone's amplitude (full scale 1): low enough that the noise at the
# lowest SNR measured stays clear of clipping (at -14 dB its standard
# deviation is 0.18).
LEVEL = 0.04


def noisy(env, snr, rng):
    """The recording of `env` at 1 kHz, amplitude LEVEL, with white noise for
    `snr` dB in 2.4 kHz, as the 16-bit WAV will hold it; and the noise's
    standard deviation."""
    sigma = math.sqrt(0.5 * LEVEL * LEVEL / (10 ** (snr / 10) * 2400 / (RATE / 2)))
    w = 2 * math.pi * CARRIER / RATE
    samples = [round(max(-1.0, min(1.0, LEVEL * e * math.sin(w * i) + rng.gauss(0, sigma))) * 32767) / 32767
               for i, e in enumerate(env)]
    return samples, sigma


def with_build(program, read):
    """`read()` with MORSE_LISTEN set to `program` meanwhile."""
    before = os.environ.get("MORSE_LISTEN")
    os.environ["MORSE_LISTEN"] = program
    try:
        return read()
    finally:
        if before is None:
            del os.environ["MORSE_LISTEN"]
        else:
            os.environ["MORSE_LISTEN"] = before


def crossing(points):
    """The SNR (dB) where a CER curve [(snr, cer%)] first rises through CROSSING
    going down in SNR, by linear interpolation; '> top' or '< bottom' otherwise."""
    points = sorted(points, reverse=True)
    if points[0][1] > CROSSING:
        return f"above {points[0][0]} dB"
    for (s1, c1), (s2, c2) in zip(points, points[1:]):
        if c2 > CROSSING:
            return f"{s1 + (s2 - s1) * (CROSSING - c1) / (c2 - c1):.1f} dB"
    return f"below {points[-1][0]} dB"


def main():
    which, lines = radio.radio_lines(10)
    snrs = SNRS
    if "--snr" in sys.argv:
        snrs = tuple(float(x) for x in sys.argv[sys.argv.index("--snr") + 1].split(","))
    senders = SENDERS
    if "--senders" in sys.argv:
        names = sys.argv[sys.argv.index("--senders") + 1]
        chosen = [c for c in names.split(";" if ";" in names else ",") if c]
        senders = tuple(s for s in SENDERS if any(s[0].startswith(c) for c in chosen))
    build()
    fldigi = radio.fldigi_unless_refused()
    decoders = ["morse_listen", "morse_listen --signal", "morse_listen --live", "morse_listen --all", "genie",
                "multimon-ng"] + (
        ["fldigi"] if fldigi else [])
    against = sys.argv[sys.argv.index("--against") + 1] if "--against" in sys.argv else None
    if against:
        decoders += ["against", "against --signal", "against --live", "against --all"]
    if "--decoders" in sys.argv:
        chosen = sys.argv[sys.argv.index("--decoders") + 1].split(",")
        decoders = [d for d in decoders if d in chosen]
    print(f"{len(lines)} lines of bench/sentences/radio_{which}.txt; white noise, SNR in 2.4 kHz; "
          "character error rate (lines exactly right)\n")
    rng = random.Random(38)
    with tempfile.TemporaryDirectory() as directory:
        server = fldigi.Fldigi(os.path.join(directory, "fl"), instances=1) if fldigi and "fldigi" in decoders else None
        try:
            for sender in senders:
                names = [d for d in decoders if d != "genie" or sender[0] in GRIDDED]
                print(f"\n{sender[0]}\n\n| SNR | " + " | ".join(names) + " |")
                print("|---" * (len(names) + 1) + "|", flush=True)
                envelopes = [envelope(line, sender, directory) for line in lines]
                curves = {name: [] for name in names}
                for snr in snrs:
                    tallies = {name: radio.Tally() for name in names}
                    for n, (line, env) in enumerate(zip(lines, envelopes)):
                        samples, sigma = noisy(env, snr, rng)
                        path = os.path.join(directory, f"l{n}.wav")
                        hearing.write_wav(path, samples)
                        if "morse_listen" in names:
                            tallies["morse_listen"].add(line, radio.morse_listen(path))
                        if "morse_listen --signal" in names:
                            tallies["morse_listen --signal"].add(
                                line, radio.signal_text(radio.morse_listen(path, ["--signal"])))
                        if "against" in names:
                            tallies["against"].add(line, with_build(against, lambda: radio.morse_listen(path)))
                        if "against --signal" in names:
                            tallies["against --signal"].add(line, radio.signal_text(
                                with_build(against, lambda: radio.morse_listen(path, ["--signal"]))))
                        if "morse_listen --live" in names:
                            tallies["morse_listen --live"].add(line, radio.live_copy(path))
                        if "morse_listen --all" in names:
                            tallies["morse_listen --all"].add(line, radio.skimmed_copy(path, CARRIER))
                        if "against --all" in names:
                            tallies["against --all"].add(
                                line, with_build(against, lambda: radio.skimmed_copy(path, CARRIER)))
                        if "against --live" in names:
                            tallies["against --live"].add(line, with_build(against, lambda: radio.live_copy(path)))
                        if "genie" in names:
                            first, dot = grid_of(env, sender[2])
                            tallies["genie"].add(line, genie(slot_ratios(samples, first, dot, sigma)))
                        if "multimon-ng" in names:
                            tallies["multimon-ng"].add(line, multimon(path))
                        if server:
                            tallies["fldigi"].add(line, server.decode(0, path, CARRIER)[0])
                    for name in names:
                        curves[name].append((snr, 100 * tallies[name].errors / tallies[name].chars))
                    print(f"| {snr:g} dB | " + " | ".join(tallies[name].cell() for name in names) + " |", flush=True)
                print(f"| {CROSSING:g}% crossed | " + " | ".join(crossing(curves[name]) for name in names) + " |",
                      flush=True)
        finally:
            if server:
                server.close()


if __name__ == "__main__":
    main()
