"""One set of files, each in a folder of its own, with the verdict every
surface must give it.  Run as a script it writes them under a folder
(the page's tests use it so): python3 verdict_fixtures.py EXAMPLES DIR."""
import os
import struct
import sys


def presentation(*names: bytes) -> bytes:
    """A presentation listing the chart files `names`, in order."""
    out = b"HGB1"
    for name in names:
        body = struct.pack("<HH", 20, 0) + name + b"\0"
        out += struct.pack("<HH", 404, len(body)) + body
    return out + struct.pack("<HH", 1, 0)


# name -> (the file read, outcome); the files of each case in its folder.
CASES = {
    "clean": ("bars.ch3", "clean"),
    "truncated": ("bars.ch3", "damaged"),
    "four-bytes": ("four.ch3", "damaged"),
    "show-missing-chart": ("show.prs", "partial"),
    "palette-missing": ("bars.ch3", "partial"),
    "show-palette-missing": ("show.prs", "partial"),
    "random": ("random.bin", "not a chart"),
    "latin1-name": (b"Pr\xe4s.ch3", "clean"),
}


def write(examples: str, top: str) -> dict:
    """Writes every case; returns name -> (path of the file read, outcome)."""
    def read(name):
        with open(os.path.join(examples, name), "rb") as f:
            return f.read()
    bars, pal = read("bars.ch3"), read("ocean.pal")
    files = {
        "clean": {"bars.ch3": bars, "ocean.pal": pal},
        "truncated": {"bars.ch3": bars[: len(bars) // 2], "ocean.pal": pal},
        "four-bytes": {"four.ch3": bars[:4]},
        "show-missing-chart": {"show.prs": presentation(b"GONE.CH3", b"bars.ch3"), "bars.ch3": bars,
                               "ocean.pal": pal},
        "palette-missing": {"bars.ch3": bars},
        "show-palette-missing": {"show.prs": presentation(b"bars.ch3"), "bars.ch3": bars},
        "random": {"random.bin": bytes((i * 7919 + 13) % 251 for i in range(4000))},
        "latin1-name": {b"Pr\xe4s.ch3": bars, "ocean.pal": pal},
    }
    out = {}
    for case, (main, outcome) in CASES.items():
        folder = os.path.join(os.fsencode(top), case.encode())
        os.makedirs(folder, exist_ok=True)
        for name, data in files[case].items():
            with open(os.path.join(folder, os.fsencode(name)), "wb") as f:
                f.write(data)
        out[case] = (os.path.join(folder, os.fsencode(main)), outcome)
    return out


if __name__ == "__main__":
    for case, (path, outcome) in write(sys.argv[1], sys.argv[2]).items():
        sys.stdout.buffer.write(case.encode() + b"\t" + path + b"\t" + outcome.encode() + b"\n")
