#!/usr/bin/env python3
"""A whole redirected run of dmsconv against the static C anchor, each
process started by Python's own subprocess.run, as a script that runs
programs in a loop starts them.

The dialogue (45, 30, 30 and an empty closing entry) comes from a file and
the output goes to /dev/null. The two programs run in turn, round after
round (A B A B ...), from the same directory; the medians of the wall
time and of the minor page faults, and the ratio of the medians, are
printed for each of several passes.

    python3 bench/whole_run.py path/to/dmsconv [rounds [passes]]
"""
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run_once(program, stdin, null):
    """Wall time in microseconds and minor faults of one run."""
    stdin.seek(0)
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_minflt
    start = time.perf_counter_ns()
    subprocess.run([program], stdin=stdin, stdout=null, stderr=null, check=False)
    elapsed = (time.perf_counter_ns() - start) / 1000
    return elapsed, resource.getrusage(resource.RUSAGE_CHILDREN).ru_minflt - before


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    binary = os.path.realpath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    passes = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as tmp:
        anchor = os.path.join(tmp, "static-c")
        subprocess.run(["cc", "-O2", "-static", "-o", anchor, os.path.join(here, "whole_run_anchor.c")], check=True)
        # Both from the same directory: a longer path costs the exec more.
        dmsconv = os.path.join(tmp, "dmsconv")
        shutil.copy2(binary, dmsconv)
        programs = [anchor, dmsconv]
        input_path = os.path.join(tmp, "input")
        with open(input_path, "wb") as f:
            f.write(b"45\n30\n30\n\n")
        print(f"subprocess.run, interleaved, {rounds} rounds a pass, input from a file:")
        print(f"{'pass':>4} {'static-c us':>12} {'dmsconv us':>11} {'ratio':>6} {'static-c faults':>16} {'dmsconv faults':>15}")
        with open(input_path, "rb") as stdin, open(os.devnull, "wb") as null:
            for program in programs:  # warm the caches
                run_once(program, stdin, null)
            for number in range(1, passes + 1):
                times = {p: [] for p in programs}
                faults = {p: [] for p in programs}
                for _ in range(rounds):
                    for program in programs:
                        elapsed, minflt = run_once(program, stdin, null)
                        times[program].append(elapsed)
                        faults[program].append(minflt)
                a, b = (statistics.median(times[p]) for p in programs)
                fa, fb = (statistics.median(faults[p]) for p in programs)
                print(f"{number:>4} {a:>12.0f} {b:>11.0f} {b / a:>6.2f} {fa:>16.0f} {fb:>15.0f}")


if __name__ == "__main__":
    main()
