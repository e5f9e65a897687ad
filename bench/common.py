"""What the benchmark scripts share: where things are, the Morse table, and
one way to build the release programs and install what the benchmarks need."""
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "release")
WORD_LIST = "/usr/share/dict/american-english-insane"
CODES = dict(zip("abcdefghijklmnopqrstuvwxyz",
                 ".- -... -.-. -.. . ..-. --. .... .. .--- -.- .-.. -- -. --- .--. --.- .-. ... - ..- ...- .-- -..- -.-- --..".split()))

# What some benchmarks need beyond the build: (a path it provides, the package).
EXTRA_PACKAGES = ((WORD_LIST, "wamerican-insane"), ("/usr/bin/time", "time"))


def code(word):
    """The gapless code of `word`; "?" for each byte that is no letter."""
    return "".join(CODES.get(c, "?") for c in word.lower())


def install_packages():
    """The build's packages (the project's one script), then the benchmarks' own."""
    subprocess.run(["bash", os.path.join(ROOT, "scripts", "install_dependencies"), "build"], check=True)
    missing = [package for path, package in EXTRA_PACKAGES if not os.path.exists(path)]
    if not missing:
        return
    print("installing " + " ".join(missing) + " ...", file=sys.stderr)
    subprocess.run(["apt-get", "update", "-qq"], check=True)
    subprocess.run(["apt-get", "install", "-y", "-qq"] + missing, check=True,
                   env={**os.environ, "DEBIAN_FRONTEND": "noninteractive"})


def build():
    """Installs what is missing and builds the release preset (programs, yardsticks, tools)."""
    install_packages()
    subprocess.run(["cmake", "--preset", "release"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "release", "-j", str(os.cpu_count())],
                   cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
