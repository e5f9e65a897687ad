#!/usr/bin/env python3
"""Measures morse_listen --live: how soon characters show, how the live copy
compares with the whole-file reading and with the peers, and its memory and
CPU over a long stream.

1. Copy (held-out radio lines, bench/sentences/radio_test.txt, or
   radio_dev.txt with `dev`): the lines keyed one after another by Debian's
   ebook2cw (minutes of sound, so the live reading runs on its window, not
   on the whole) and made again under each condition as bench/hearing.py
   makes them (noise, fading, drift); character error rate of the live
   copy, of the whole-file reading (its first line, and --signal read with
   the code table), and of multimon-ng and fldigi (headless) on the same
   files in one run.
2. Delay: the first lines keyed one after the other (about a minute) are
   fed to `morse_listen --live --rate 8000 -` at real-time pace through a
   pipe; for every character written, the time from the end of its letter
   gap in the sound (its last mark's end plus three dots) to the moment it
   reached standard output. Median, 90th percentile, and the first
   character's. Before it, each line on its own from the start of its own
   stream (all lines at once, each at real-time pace; clean, 0 dB and
   -6 dB): the first character's delay, median and slowest. Then the same
   with --revise, for every word: from its last character's letter gap to
   the word's commitment.
3. A two-hour stream (the lines repeated) piped as fast as it is read:
   peak memory (max RSS), CPU time per second of sound, and whether the
   copy still comes back whole at the end.

(MORSE_LISTEN=PATH measures another build of morse_listen.)

usage: python3 bench/live.py [dev] [--limit N] [--no-fldigi] [--only WORD]
       [--skip-copy] [--skip-first] [--skip-delay] [--skip-long]
"""
import math
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import random

from common import build, edit_distance
import hearing
import radio

RATE = hearing.RATE
PROGRAM = radio.morse_listen_program()
CONDITIONS = (
    ("20 wpm, clean", 20, None, None, 0, 0, 0),
    ("20 wpm, 10 dB", 20, 10, None, 0, 0, 0),
    ("20 wpm, 3 dB", 20, 3, None, 0, 0, 0),
    ("20 wpm, 0 dB", 20, 0, None, 0, 0, 0),
    ("20 wpm, -3 dB", 20, -3, None, 0, 0, 0),
    ("20 wpm, -6 dB", 20, -6, None, 0, 0, 0),
    ("20 wpm, fading every 10 s to -14 dB, +10 dB at the top", 20, 10, (10, 14), 0, 0, 0),
    ("20 wpm, drift 4 Hz a word, 0 dB", 20, 0, None, 4, 0, 0),
    ("35 wpm, 10 dB", 35, 10, None, 0, 0, 0),
)


def live(path_or_stdin, extra=(), stdin=None):
    """morse_listen --live's line; stops on any status but 0 and 1."""
    run = subprocess.run([PROGRAM, "--live", *extra, path_or_stdin], input=stdin, capture_output=True)
    if run.returncode not in (0, 1):
        raise SystemExit(f"morse_listen --live failed with status {run.returncode}: {run.stderr.decode()}")
    return run.stdout.decode().strip()


def copy_table(lines, which, only, fldigi):
    decoders = ["morse_listen --live", "morse_listen --live --revise", "morse_listen (whole file)", "morse_listen --signal (whole file)",
                "multimon-ng"] + (["fldigi"] if fldigi else [])
    text = " ".join(lines)
    print(f"### Copy: the {len(lines)} lines of bench/sentences/radio_{which}.txt keyed one after another by "
          "ebook2cw, one recording per condition; character error rate\n")
    print("| condition | " + " | ".join(decoders) + " |")
    print("|---" * (len(decoders) + 1) + "|")
    with tempfile.TemporaryDirectory() as directory:
        server = fldigi.Fldigi(os.path.join(directory, "fl"), instances=1) if fldigi else None
        try:
            envelopes = {}
            for c, condition in enumerate(CONDITIONS):
                if only not in condition[0]:
                    continue
                wpm = condition[1]
                if wpm not in envelopes:
                    envelopes[wpm] = hearing.envelope(text, wpm, directory)
                path = os.path.join(directory, f"c{c}.wav")
                hearing.recording(envelopes[wpm], condition, path, random.Random(29 + c))
                got = {"morse_listen --live": live(path),
                       "morse_listen --live --revise": live(path, ["--revise"]),
                       "morse_listen (whole file)": radio.morse_listen(path),
                       "morse_listen --signal (whole file)": radio.signal_text(radio.morse_listen(path, ["--signal"])),
                       "multimon-ng": radio.multimon(path)}
                if server:
                    got["fldigi"] = server.decode(0, path, hearing.CARRIER)[0]
                cells = []
                for name in decoders:
                    tally = radio.Tally()
                    tally.add(text, got[name])
                    cells.append(f"{100 * tally.errors / tally.chars:.1f}%")
                print(f"| {condition[0]} | " + " | ".join(cells) + " |", flush=True)
        finally:
            if server:
                server.close()
    print()


def marks_of(env):
    """(start, end) in seconds of every mark of an envelope."""
    marks, start = [], None
    for i, e in enumerate(env):
        if e > 0.5 and start is None:
            start = i
        elif e <= 0.5 and start is not None:
            marks.append((start / RATE, i / RATE))
            start = None
    if start is not None:
        marks.append((start / RATE, len(env) / RATE))
    return marks


def letter_gap_ends(marks, dot):
    """When each character's letter gap ends: its last mark's end plus three
    dots. Characters are the runs of marks closer than two dots (the
    envelope's ripple may split a mark, never a letter gap)."""
    ends = [marks[0][1]]
    for before, mark in zip(marks, marks[1:]):
        if mark[0] - before[1] > 2 * dot:
            ends.append(mark[1])
        else:
            ends[-1] = mark[1]
    return [end + 3 * dot for end in ends]


def pcm16(env, wpm, snr=None):
    """The envelope as a 1 kHz tone, 16-bit samples, clean or with white
    noise at `snr` dB (as the copy's conditions)."""
    condition = ("", wpm, snr, None, 0, 0, 0)
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "x.wav")
        hearing.recording(env, condition, path, random.Random(1))
        with open(path, "rb") as f:
            return f.read()[44:]


def fed_live(samples, extra=()):
    """Feeds 16-bit samples to `morse_listen --live` at real-time pace, 20 ms
    at a time: when the sound started, every byte written with its arrival
    (time.monotonic()), and how many arrived before the sound ended."""
    process = subprocess.Popen([PROGRAM, "--live", *extra, "--rate", str(RATE), "-"], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    arrivals = []

    def read():
        while True:
            byte = process.stdout.read(1)
            if not byte:
                return
            arrivals.append((time.monotonic(), byte.decode("latin-1")))

    reader = threading.Thread(target=read)
    reader.start()
    time.sleep(1.0)  # the model is read before the sound is
    start = time.monotonic()
    block = RATE // 50 * 2  # 20 ms
    for at in range(0, len(samples), block):
        wait = start + at / 2 / RATE - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        process.stdin.write(samples[at:at + block])
        process.stdin.flush()
    wait = start + len(samples) / 2 / RATE - time.monotonic()
    if wait > 0:
        time.sleep(wait)
    arrived_before_end = len(arrivals)
    process.stdin.close()
    reader.join()
    process.wait()
    return start, arrivals, arrived_before_end


def unit_arrivals(arrivals):
    """When each character (a procedural sign whole) was written."""
    times, inside = [], False
    for t, c in arrivals:
        if c == "<":
            inside = True
        elif inside:
            if c == ">":
                inside = False
                times.append(t)
        elif c not in " \n":
            times.append(t)
    return times


FIRST_CONDITIONS = (("clean", None), ("0 dB", 0), ("-6 dB", -6))


def first_table(lines):
    """Each line on its own, from the start of a stream (all at once, each
    fed at real-time pace): from the first character's letter gap to its
    arrival, and whether it and the line came back right."""
    print(f"### The first character: {len(lines)} lines keyed by ebook2cw at 20 wpm, each from the start of its "
          "own stream, fed in real time\n")
    print("| condition | first character's delay: median | slowest | first characters right | CER |")
    print("|---|---|---|---|---|")
    for name, snr in FIRST_CONDITIONS:
        first_row(lines, name, snr)
    print()


def first_row(lines, name, snr):
    # The sound is made before any is fed, so that making it holds no
    # feeding back.
    made = []
    for line in lines:
        with tempfile.TemporaryDirectory() as directory:
            env = hearing.envelope(line, 20, directory)
        made.append((letter_gap_ends(marks_of(env), 1.2 / 20)[0], pcm16(env, 20, snr)))
    results = [None] * len(lines)

    def one(i, line):
        first_gap, samples = made[i]
        start, arrivals, _ = fed_live(samples)
        times = unit_arrivals(arrivals)
        got = [u for u in radio.units("".join(c for _, c in arrivals)) if u != " "]
        truth = [u for u in radio.units(line) if u != " "]
        delay = times[0] - start - first_gap if times else float("inf")
        results[i] = (delay, bool(got) and got[0] == truth[0], edit_distance(truth, got), len(truth))

    threads = [threading.Thread(target=one, args=(i, line)) for i, line in enumerate(lines)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    delays = sorted(r[0] for r in results)
    print(f"| {name} | {statistics.median(delays):.2f} s | {delays[-1]:.2f} s | "
          f"{sum(r[1] for r in results)} of {len(lines)} | "
          f"{100 * sum(r[2] for r in results) / sum(r[3] for r in results):.1f}% |", flush=True)


def delay_table(lines, extra=()):
    """With --revise in `extra`, the delay of each word: from its last
    character's letter gap to the word on standard output."""
    revise = "--revise" in extra
    text = " ".join(lines)
    with tempfile.TemporaryDirectory() as directory:
        env = hearing.envelope(text, 20, directory)
    marks = marks_of(env)
    dot = 1.2 / 20
    ends = letter_gap_ends(marks, dot)
    if len(ends) != len([u for u in radio.units(text) if u != " "]):
        raise SystemExit("the keyed text's characters could not be told apart")
    samples = pcm16(env, 20)
    start, arrivals, arrived_before_end = fed_live(samples, extra)
    written = "".join(c for _, c in arrivals)
    truth = [u for u in radio.units(text) if u != " "]
    got = [u for u in radio.units(written) if u != " "]
    unit_times = unit_arrivals(arrivals)
    units = radio.units(text)
    word_ends = [u != " " and (i + 1 == len(units) or units[i + 1] == " ") for i, u in enumerate(units)]
    word_ends = [end for end, u in zip(word_ends, units) if u != " "]
    delays = []
    for k in range(min(len(truth), len(got), len(unit_times), len(ends))):
        if truth[k] != got[k]:
            break
        if not revise or word_ends[k]:
            delays.append(unit_times[k] - start - ends[k])
    errors = edit_distance(truth, got)
    what = "words, from each word's last letter gap" if revise else "characters"
    print(f"### Delay{' with ' + ' '.join(extra) if extra else ''}: {len(text)} characters keyed by ebook2cw at "
          f"20 wpm ({len(samples) / 2 / RATE:.0f} s), fed in real time; {what}\n")
    print(f"| {what.split(',')[0]} matched | median delay | 90th percentile | first | written before the sound ended | CER |")
    print("|---|---|---|---|---|---|")
    print(f"| {len(delays)} of {sum(word_ends) if revise else len(truth)} | {statistics.median(delays):.2f} s | "
          f"{statistics.quantiles(delays, n=10)[-1]:.2f} s | {delays[0]:.2f} s | "
          f"{100 * arrived_before_end / max(1, len(written)):.0f}% of the bytes | {100 * errors / len(truth):.1f}% |")
    print()


def long_table(lines, hours=2.0):
    text = " ".join(lines)
    with tempfile.TemporaryDirectory() as directory:
        env = hearing.envelope(text, 20, directory)
    samples = pcm16(env, 20)
    repeats = max(1, math.ceil(hours * 3600 * RATE * 2 / len(samples)))
    script = ("import sys\nb=open(sys.argv[1],'rb').read()\n"
              f"for _ in range({repeats}):\n sys.stdout.buffer.write(b)\n")
    with tempfile.TemporaryDirectory() as directory:
        one = os.path.join(directory, "one.s16")
        with open(one, "wb") as f:
            f.write(samples)
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        wall = time.monotonic()
        feeder = subprocess.Popen([sys.executable, "-c", script, one], stdout=subprocess.PIPE)
        run = subprocess.run(["/usr/bin/time", "-f", "%M", PROGRAM, "--live", "--rate", str(RATE), "-"],
                             stdin=feeder.stdout, capture_output=True)
        feeder.wait()
        wall = time.monotonic() - wall
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if run.returncode != 0:
        raise SystemExit(f"morse_listen --live failed with status {run.returncode}: {run.stderr.decode()}")
    peak_kb = int(run.stderr.decode().split()[-1])
    seconds = repeats * len(samples) / 2 / RATE
    cpu = (after.ru_utime + after.ru_stime) - (before.ru_utime + before.ru_stime)
    written = run.stdout.decode()
    tail = " ".join(written.split()[-12:])
    expected_tail = " ".join(radio.normalised(text).upper().split()[-12:])
    print(f"### A {seconds / 3600:.1f}-hour stream through a pipe\n")
    print("| sound | peak memory | CPU per second of sound (all processes) | wall time | last words as sent |")
    print("|---|---|---|---|---|")
    print(f"| {seconds / 3600:.1f} h | {peak_kb / 1024:.0f} MiB | {1000 * cpu / seconds:.1f} ms "
          f"({100 * cpu / seconds:.2f}% of a core) | {wall:.0f} s | {'yes' if radio.units(tail) == radio.units(expected_tail) else 'no'} |")
    print()


def main():
    which, lines = radio.radio_lines(10)
    only = sys.argv[sys.argv.index("--only") + 1] if "--only" in sys.argv else ""
    build()
    if "--skip-copy" not in sys.argv:
        copy_table(lines, which, only, radio.fldigi_unless_refused())
    if "--skip-first" not in sys.argv:
        first_table(lines)
    if "--skip-delay" not in sys.argv:
        delay_table(lines)
        delay_table(lines, ["--revise"])
    if "--skip-long" not in sys.argv:
        long_table(lines)


if __name__ == "__main__":
    main()
