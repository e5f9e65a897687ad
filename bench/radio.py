#!/usr/bin/env python3
"""Measures morse_listen on recordings of radio traffic made by a generator
that is not ours (Debian's ebook2cw), side by side with multimon-ng
(-a MORSE_CW) and, when installed, fldigi (headless, through
../shared/tools/fldigi_rx.py), on the same files in one run.

Each held-out radio line (bench/sentences/radio_test.txt: calls, reports,
serials, names, Q-codes, procedural signs) is keyed by ebook2cw at 800 Hz
under each condition below. Per condition and decoder: the character error
rate (edit distance over the line's characters, blanks included, a
procedural sign one character; case, and the punctuation that shares a
procedural sign's code, evened out) and how many lines come back exactly.
morse_listen is read two ways: its first sentence, and its --signal read
with the code table (a run of symbols between sure gaps is one character
when it is one's code, else a wrong one).

usage: python3 bench/radio.py [dev] [--limit N] [--no-fldigi]
(MORSE_LISTEN=PATH measures another build of morse_listen.)
"""
import glob
import os
import re
import subprocess
import sys
import tempfile

from common import BUILD, CODES, ROOT, build, edit_distance, morse_listen_program

sys.path.insert(0, os.path.join(os.path.dirname(ROOT), "shared", "tools"))

CARRIER = 800
CONDITIONS = (  # label, ebook2cw options
    ("20 wpm, clean", ["-w", "20"]),
    ("25 wpm, 3 dB", ["-w", "25", "-N", "3", "-B", "500", "-C", "800"]),
    ("30 wpm, 0 dB", ["-w", "30", "-N", "0", "-B", "500", "-C", "800"]),
    ("18 wpm Farnsworth 10 wpm, 6 dB", ["-w", "18", "-e", "10", "-N", "6", "-B", "500", "-C", "800"]),
    ("35 wpm, clean", ["-w", "35"]),
)
SIGNS = {"<ar>": ".-.-.", "<sk>": "...-.-", "<bt>": "-...-", "<kn>": "-.--.", "<as>": ".-...", "<bk>": "-...-.-",
         "<cl>": "-.-..-..", "<sn>": "...-.", "<ve>": "...-.", "<sos>": "...---...", "<hh>": "........"}
BY_CODE = {code: char for char, code in CODES.items()}
BY_CODE.update({code: sign for sign, code in SIGNS.items()})


def normalised(text):
    """Lowercase, blanks evened out, each procedural sign (however written) one character."""
    text = " ".join(text.lower().split())
    for sign, code in SIGNS.items():
        text = text.replace(sign, BY_CODE[code])
    # characters that share a code with a sign read as the sign
    for char, code in CODES.items():
        if code in SIGNS.values() and char in text:
            text = text.replace(char, BY_CODE[code])
    return re.sub(r"<([a-z]+)>", lambda m: "\x01" + m.group(1) + "\x01", text)


# A callsign's shape: a prefix, a digit, a suffix ending in a letter, maybe
# a country prefix before it and marks after it ("ea5/ok1frj", "kh6o/qrp").
CALLSIGN = re.compile(r"^(?=.*\d)(?=.*[a-z])([a-z0-9]{1,4}/)?[a-z0-9]{1,3}\d[a-z0-9]*[a-z](/[a-z0-9]+)*$")


def callsigns(text):
    """The callsign-shaped tokens of a text."""
    return {t for t in normalised(text).split() if CALLSIGN.match(t)}


def units(text):
    """The characters of a normalised text, a procedural sign one of them."""
    return re.findall(r"\x01[a-z]+\x01|.", normalised(text))


def signal_text(signal):
    """--signal read with the code table."""
    words = []
    for word in signal.split(" / "):
        words.append("".join(BY_CODE.get(run, "#") for run in word.split()))
    return " ".join(words)


def keyed(line, options, directory, name):
    """The line keyed by ebook2cw as an OGG file; its path."""
    base = os.path.join(directory, name)
    text = line.upper() + "\n"  # without a line end, ebook2cw leaves out the last word
    subprocess.run(["ebook2cw", "-O", "-p", "-f", str(CARRIER), "-s", "11025", "-o", base] + options,
                   input=text.encode(), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return glob.glob(base + "*.ogg")[0]


def skimmed_copy(path, carrier, extra=()):
    """The copy of the station within 30 Hz of `carrier`, as morse_listen
    --all writes it (its lines, one a transmission, joined)."""
    run = subprocess.run([morse_listen_program(), "--all", *extra, path], capture_output=True, text=True)
    if run.returncode not in (0, 1):
        raise SystemExit(f"morse_listen --all failed with status {run.returncode} on {path}: {run.stderr}")
    copy = []
    for line in run.stdout.splitlines():
        m = re.match(r"\s*(?:[\d.]+ s\s+)?(\d+) Hz\s+\d+ wpm\s+-?\d+ dB  (.*)$", line)
        if m and abs(float(m.group(1)) - carrier) <= 30:
            copy.append(m.group(2))
    return " ".join(copy)


def live_copy(path):
    """morse_listen --live's copy of `path`, its lines joined."""
    run = subprocess.run([morse_listen_program(), "--live", path], capture_output=True, text=True)
    if run.returncode not in (0, 1):
        raise SystemExit(f"morse_listen --live failed with status {run.returncode} on {path}: {run.stderr}")
    return " ".join(run.stdout.split()) if run.returncode == 0 else ""


def morse_listen(path, extra=()):
    run = subprocess.run([morse_listen_program(), "--best", "1", *extra, path],
                         capture_output=True, text=True)
    if run.returncode not in (0, 1):
        raise SystemExit(f"morse_listen failed with status {run.returncode} on {path}: {run.stderr}")
    return run.stdout.splitlines()[0] if run.returncode == 0 and run.stdout else ""


def multimon(path):
    raw = subprocess.run(["sox", path, "-t", "raw", "-r", "22050", "-e", "signed", "-b", "16", "-c", "1", "-"],
                         capture_output=True, check=True).stdout
    run = subprocess.run(["multimon-ng", "-q", "-a", "MORSE_CW", "-t", "raw", "-"], input=raw, capture_output=True,
                         check=True)
    return run.stdout.decode("utf-8", "replace").replace("MORSE_CW:", " ")


class Tally:
    def __init__(self):
        self.errors = self.chars = self.exact = self.lines = 0

    def add(self, truth, got):
        t, g = units(truth), units(got)
        self.errors += edit_distance(t, g)
        self.chars += len(t)
        self.exact += t == g
        self.lines += 1

    def cell(self):
        return f"{100 * self.errors / self.chars:.1f}% ({self.exact}/{self.lines})"


def radio_lines(default_limit):
    """The radio set the command line names ("dev", else the held-out "test"),
    cut to `--limit N` (else `default_limit`): (its name, its lines)."""
    which = "dev" if "dev" in sys.argv[1:] else "test"
    limit = int(sys.argv[sys.argv.index("--limit") + 1]) if "--limit" in sys.argv else default_limit
    with open(os.path.join(ROOT, "bench", "sentences", f"radio_{which}.txt")) as f:
        return which, [line.strip() for line in f if line.strip()][:limit]


def fldigi_unless_refused():
    """The fldigi_rx module when it runs here and `--no-fldigi` is not given, else None."""
    if "--no-fldigi" in sys.argv:
        return None
    try:
        import fldigi_rx
        return fldigi_rx if fldigi_rx.available() else None
    except ImportError:
        return None


def main():
    which, lines = radio_lines(12)
    build()
    fldigi = fldigi_unless_refused()
    decoders = ["morse_listen", "morse_listen --signal", "multimon-ng"] + (["fldigi"] if fldigi else [])
    print(f"{len(lines)} lines of bench/sentences/radio_{which}.txt keyed by ebook2cw at {CARRIER} Hz; "
          "character error rate (lines exactly right)\n")
    print("| condition | " + " | ".join(decoders) + " |")
    print("|---" * (len(decoders) + 1) + "|")
    with tempfile.TemporaryDirectory() as directory:
        server = fldigi.Fldigi(os.path.join(directory, "fl"), instances=1) if fldigi else None
        try:
            for c, (label, options) in enumerate(CONDITIONS):
                tallies = {name: Tally() for name in decoders}
                for n, line in enumerate(lines):
                    path = keyed(line, options, directory, f"c{c}_{n}_")
                    tallies["morse_listen"].add(line, morse_listen(path))
                    tallies["morse_listen --signal"].add(line, signal_text(morse_listen(path, ["--signal"])))
                    tallies["multimon-ng"].add(line, multimon(path))
                    if server:
                        wav = path[:-4] + ".wav"
                        subprocess.run(["sox", path, wav], check=True)
                        tallies["fldigi"].add(line, server.decode(0, wav, CARRIER)[0])
                print(f"| {label} | " + " | ".join(tallies[name].cell() for name in decoders) + " |", flush=True)
        finally:
            if server:
                server.close()


if __name__ == "__main__":
    main()
