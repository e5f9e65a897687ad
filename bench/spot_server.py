#!/usr/bin/env python3
"""Measures morse_listen --all --serve: a band played in real time, its
spots served to many clients at once.

The band: MINUTES minutes (default 11), each a new band of 8 stations,
each a held-out radio line (bench/sentences/radio_test.txt) keyed by
Debian's ebook2cw at 15-35 wpm, 300-2,700 Hz (no two closer than 150 Hz),
0-20 dB over white noise in 2.4 kHz; its 16-bit samples written to
morse_listen's standard input at the pace of the sound. Connected: 20
clients speaking the protocol (log in with a call, then read every line),
Debian's telnet as a person would run it, one client that logs in and then
never reads again, and one that logs in, sends 1,000 malformed lines
(binary junk, telnet negotiation, lines of 4 KB, empty lines) and then
reads.

Reported: spots written on standard output; for each reading client, the
spots it got and the worst delay after the same spot's line on standard
output (target: every spot within 1 s, for all 20); what telnet showed;
whether the stalled client was dropped and when; the flooder's spots; the
program's peak memory (target: bounded however long the stall).

(MORSE_LISTEN=PATH measures another build of morse_listen.)

usage: python3 bench/spot_server.py [--minutes M]
"""
import math
import os
import random
import re
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

from common import build
import hearing
import radio

RATE = 8000
CLIENTS = 20
PROGRAM = radio.morse_listen_program()


def band_minutes(lines, minutes, directory, rng):
    """`minutes` bands of a minute each, 8 new stations in each, as floats."""
    sigma = 0.05
    sound = []
    for _ in range(minutes):
        frequencies = []
        while len(frequencies) < 8:
            f = rng.randrange(300, 2700)
            if all(abs(f - g) >= 150 for g in frequencies):
                frequencies.append(f)
        mix = [rng.gauss(0, sigma) for _ in range(60 * RATE)]
        for f in frequencies:
            wpm = rng.randrange(15, 36)
            snr = rng.uniform(0, 20)
            amplitude = math.sqrt(2 * sigma ** 2 * 2400 / (RATE / 2) * 10 ** (snr / 10))
            x = hearing.keyed_samples(lines[rng.randrange(len(lines))], wpm, directory, f)
            top = max(abs(v) for v in x) or 1
            start = rng.randrange(0, max(1, len(mix) - len(x)))
            for i, v in enumerate(x[:len(mix) - start]):
                mix[start + i] += amplitude * v / top
        sound += mix
    return sound


class Client(threading.Thread):
    """A client that logs in with `call` and reads every line, noting when."""

    def __init__(self, port, call, reads=True, flood=False):
        super().__init__(daemon=True)
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.call, self.reads, self.flood = call, reads, flood
        self.spots = []  # (time received, call)
        self.closed_at = None
        self.buffer = b""

    def until(self, text):
        while text not in self.buffer:
            got = self.sock.recv(4096)
            if not got:
                return False
            self.buffer += got
        return True

    def run(self):
        self.until(b"call: ")
        self.sock.sendall(self.call.encode() + b"\r\n")
        self.until(b" >\r\n")
        if self.flood:
            rng = random.Random(7)
            for i in range(1000):
                kind = i % 4
                junk = (bytes(rng.randrange(256) for _ in range(40)) + b"\n" if kind == 0 else
                        b"\xff\xfb\x01\xff\xfa" + bytes(100) + b"\n" if kind == 1 else
                        b"x" * 4096 + b"\n" if kind == 2 else b"\n")
                self.sock.sendall(junk)
        if not self.reads:
            return
        self.buffer = b""
        while True:
            got = self.sock.recv(65536)
            if not got:
                self.closed_at = time.monotonic()
                return
            now = time.monotonic()
            self.buffer += got
            while b"\r\n" in self.buffer:
                line, self.buffer = self.buffer.split(b"\r\n", 1)
                m = re.match(rb"DX de \S+\s+[\d.]+\s+(\S+)", line)
                if m:
                    self.spots.append((now, m.group(1).decode()))


def main():
    minutes = int(sys.argv[sys.argv.index("--minutes") + 1]) if "--minutes" in sys.argv else 11
    with open(os.path.join(radio.ROOT, "bench", "sentences", "radio_test.txt")) as f:
        lines = [l.strip() for l in f if l.strip()]
    build()
    rng = random.Random(53)
    with tempfile.TemporaryDirectory() as directory:
        sound = band_minutes(lines, minutes, directory, rng)
        samples = struct.pack(f"<{len(sound)}h", *(max(-32767, min(32767, int(v * 32767))) for v in sound))
        program = subprocess.Popen([PROGRAM, "--all", "--spots", "--serve", "127.0.0.1:0", "--spotter", "n0call",
                                    "--rate", str(RATE), "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        port = int(re.search(rb":(\d+)\s*$", program.stderr.readline()).group(1))
        stderr = []
        threading.Thread(target=lambda: stderr.extend(program.stderr.readlines()), daemon=True).start()
        clients = [Client(port, f"k{i}bench") for i in range(CLIENTS)]
        stalled = Client(port, "w1stall", reads=False)
        flooder = Client(port, "w2flood", flood=True)
        for c in clients + [stalled, flooder]:
            c.start()
        telnet = subprocess.Popen(["telnet", "127.0.0.1", str(port)], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        time.sleep(1)
        telnet.stdin.write(b"k9tel\r\n")
        telnet.stdin.flush()
        telnet_out = []
        threading.Thread(target=lambda: telnet_out.extend(telnet.stdout.readlines()), daemon=True).start()
        written = []  # (time, call) of each spot on standard output
        threading.Thread(target=lambda: [written.append((time.monotonic(), l.split()[4].decode()))
                                         for l in program.stdout if len(l.split()) > 4], daemon=True).start()
        peak = 0
        start = time.monotonic()
        block = RATE // 10 * 2
        for at in range(0, len(samples), block):
            program.stdin.write(samples[at:at + block])
            program.stdin.flush()
            wait = start + (at + block) / 2 / RATE - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            with open(f"/proc/{program.pid}/status") as f:
                peak = max(peak, int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1)))
        program.stdin.close()
        status = program.wait()
        if status != 0:
            raise SystemExit(f"morse_listen --serve failed with status {status}: {b''.join(stderr).decode()}")
        time.sleep(1)
        telnet.stdin.close()
        telnet.wait(timeout=10)
    print(f"{minutes} minutes of band (8 stations a minute, radio_test.txt, ebook2cw), played in real time; "
          f"exit status {status}\n")
    print(f"spots on standard output: {len(written)}\n")
    worst, missing = 0.0, 0
    for c in clients:
        for when, call in written:
            got = [t for t, k in c.spots if k == call]
            if not got:
                missing += 1
            else:
                worst = max(worst, min(got, key=lambda t: abs(t - when)) - when)
    print("| | measured | target |\n|---|---|---|")
    print(f"| spots each of {CLIENTS} clients missed | {missing} of {len(written) * CLIENTS} | 0 |")
    print(f"| worst delay after standard output | {worst:.2f} s | <= 1 s |")
    telnet_spots = len([l for l in telnet_out if l.startswith(b"DX de")])
    print(f"| telnet: spots shown | {telnet_spots} of {len(written)} | all |")
    notes = [l.decode().strip() for l in stderr if b"dropped" in l]
    print(f"| the client that stopped reading | {'dropped: ' + notes[0] if notes else 'kept: what it left unread fits its queue'} "
          f"| costs the others nothing |")
    print(f"| the flooder (1,000 bad lines after logging in): spots | {len(flooder.spots)} of {len(written)} | all |")
    print(f"| peak memory | {peak / 1024:.0f} MB | bounded |")


if __name__ == "__main__":
    main()
