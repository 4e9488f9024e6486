#!/usr/bin/python3
"""dmsconv.angles over a NumPy array of 10^7 strings, beside `dmsconv
--batch` on the same angles (a file of one a line) and beside a plain Python
loop over the same strings (str.split and float, the formula in doubles: the
least a Python user writes without a library).

Rounds interleaved, pinned to one processor (PIN, default 2); the medians
give angles a second. Then the same array in two threads at once (the GIL
is released while an array converts), an object array (a pandas column),
and a pandas Series.

    PYTHONPATH=build/python bench/python_angles.py build/dmsconv [count] [rounds]
"""

import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np

import dmsconv


def angle_texts(count):
    """D:M:S.sss angles, with blanks or marks between the fields in turn."""
    rng = np.random.default_rng(1)
    d = rng.integers(0, 360, count).astype(str)
    m = rng.integers(0, 60, count).astype(str)
    s = np.char.mod("%.3f", rng.integers(0, 60000, count) / 1000)
    first = np.array([":", " ", "\u00b0"])[np.arange(count) % 3]
    second = np.array([":", " ", "'"])[np.arange(count) % 3]
    return np.char.add(np.char.add(np.char.add(np.char.add(d, first), m), second), s)


def plain_python(texts):
    values = []
    for text in texts:
        fields = text.replace("\u00b0", " ").replace("'", " ").replace(":", " ").split()
        d, m, s = (float(f) for f in fields)
        values.append(d + m / 60 + s / 3600)
    return values


def timed(work):
    started = time.perf_counter()
    work()
    return time.perf_counter() - started


def main():
    binary = os.path.realpath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10_000_000
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    os.sched_setaffinity(0, {int(os.environ.get("PIN", "2"))})
    print(f"load average {os.getloadavg()[0]:.2f}, {count} angles, {rounds} rounds, pinned to one processor")

    texts = angle_texts(count)
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "angles.txt")
        with open(path, "w", encoding="utf-8") as out:
            out.write("\n".join(texts.tolist()))
            out.write("\n")
        values, refusals = dmsconv.angles(texts)
        assert not refusals, refusals[:3]

        def batch():
            with open(path, "rb") as source:
                subprocess.run([binary, "--batch"], stdin=source, stdout=subprocess.DEVNULL, check=True)

        times = {"dmsconv.angles (str array)": [], "dmsconv --batch (file)": []}
        for _ in range(rounds):
            times["dmsconv.angles (str array)"].append(timed(lambda: dmsconv.angles(texts)))
            times["dmsconv --batch (file)"].append(timed(batch))
        loop_count = min(count, 1_000_000)
        loop = timed(lambda: plain_python(texts[:loop_count].tolist()))

    objects = texts.astype(object)
    times["dmsconv.angles (object array)"] = [timed(lambda: dmsconv.angles(objects)) for _ in range(rounds)]
    try:
        import pandas as pd

        series = pd.Series(objects)
        times["dmsconv.angles (pandas Series)"] = [timed(lambda: dmsconv.angles(series)) for _ in range(rounds)]
    except ImportError:
        pass

    print(f"{'':34} {'angles/s':>14} {'seconds':>9}")
    for name, runs in times.items():
        median = statistics.median(runs)
        print(f"{name:34} {count / median:14,.0f} {median:9.3f}")
    print(f"{'plain Python loop':34} {loop_count / loop:14,.0f} {loop:9.3f}  ({loop_count} angles)")

    # Two threads, two processors: each converts the whole array.
    os.sched_setaffinity(0, {int(os.environ.get("PIN", "2")), int(os.environ.get("PIN2", "3"))})
    one = timed(lambda: dmsconv.angles(texts))
    threads = [threading.Thread(target=dmsconv.angles, args=(texts,)) for _ in range(2)]
    started = time.perf_counter()
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    both = time.perf_counter() - started
    print(f"two threads, two processors: {2 * count / both:,.0f} angles/s ({one:.3f} s for one array alone, "
          f"{both:.3f} s for two at once)")


if __name__ == "__main__":
    main()
