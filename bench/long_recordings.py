#!/usr/bin/env python3
"""Measures morse_listen on long recordings: wall time and peak memory (GNU
time) of `--signal` and of the whole decoding, for a call keyed by Debian's
ebook2cw (20 wpm, 700 Hz, 8 kHz, 16 bits, then 2 s of quiet) repeated to
15 minutes, 1 hour and 2 hours, read from a WAV file and, as FLAC, from a
pipe; plus an hour of digital silence after the call. Checks that the
whole decoding gives back every repeat of the call.

usage: python3 bench/long_recordings.py
"""
import os
import subprocess
import tempfile
import time

from common import BUILD, build, morse_listen_program

CALL = "CQ CQ DE K1ABC K1ABC K"
LISTEN = morse_listen_program()


def timed(arguments, stdin=None):
    """(wall seconds, peak MB, standard output) of one run, which must succeed."""
    with tempfile.NamedTemporaryFile("r") as memory:
        start = time.perf_counter()
        done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", memory.name] + arguments, stdin=stdin,
                              capture_output=True)
        elapsed = time.perf_counter() - start
        peak_kb = int(memory.read().split()[-1])
    if done.returncode != 0:
        raise SystemExit(f"{' '.join(arguments)} failed with status {done.returncode}: {done.stderr.decode()}")
    return elapsed, peak_kb / 1024, done.stdout.decode()


def make_call(directory):
    """The call once, with 2 s of quiet after it, as call.wav."""
    subprocess.run(["ebook2cw", "-O", "-p", "-f", "700", "-s", "8000", "-w", "20", "-o",
                    os.path.join(directory, "key")], input=(CALL + "\n").encode(), check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ogg = [f for f in os.listdir(directory) if f.startswith("key") and f.endswith(".ogg")][0]
    call = os.path.join(directory, "call.wav")
    subprocess.run(["sox", os.path.join(directory, ogg), "-r", "8000", "-b", "16", "-c", "1", call, "pad", "0", "2"],
                   check=True)
    return call


def seconds_of(path):
    return float(subprocess.run(["soxi", "-D", path], capture_output=True, check=True).stdout)


def main():
    build()
    print("| recording | read from | `--signal`: time | peak | whole decoding: time | peak | calls back |")
    print("|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as directory:
        call = make_call(directory)
        once = seconds_of(call)
        for label, seconds in (("15 minutes", 900), ("1 hour", 3600), ("2 hours", 7200)):
            repeats = round(seconds / once)
            path = os.path.join(directory, "long.wav")
            subprocess.run(["sox", call, path, "repeat", str(repeats - 1)], check=True)
            for source in ("WAV file", "FLAC pipe"):
                if source == "WAV file":
                    signal = timed([LISTEN, "--signal", path])
                    whole = timed([LISTEN, "--best", "1", path])
                else:
                    flac = os.path.join(directory, "long.flac")
                    subprocess.run(["sox", path, flac], check=True)
                    with open(flac, "rb") as f:
                        signal = timed([LISTEN, "--signal", "-"], stdin=f)
                    with open(flac, "rb") as f:
                        whole = timed([LISTEN, "--best", "1", "-"], stdin=f)
                back = whole[2].count(CALL.lower())
                print(f"| {label} ({repeats} calls) | {source} | {signal[0]:.1f} s | {signal[1]:.0f} MB "
                      f"| {whole[0]:.1f} s | {whole[1]:.0f} MB | {back}/{repeats} |", flush=True)
        quiet = os.path.join(directory, "quiet.flac")
        subprocess.run(["sox", "-D", call, quiet, "pad", "0", "3600"], check=True)
        signal = timed([LISTEN, "--signal", quiet])
        whole = timed([LISTEN, "--best", "1", quiet])
        print(f"| the call, then 1 hour of silence | FLAC file | {signal[0]:.1f} s | {signal[1]:.0f} MB "
              f"| {whole[0]:.1f} s | {whole[1]:.0f} MB | {whole[2].count(CALL.lower())}/1 |")


if __name__ == "__main__":
    main()
