#!/usr/bin/env python3
# Wall times of several builds of haoma-rank on one input, the builds run in turn round after
# round so that each sees the same load; prints the median and the spread of each.
# Usage: alternate.py ROUNDS INPUT FLOOR_COMMAND LABEL=PATH... -- MODE...
# A MODE is the tool's options, as one argument ("--threads 1 --top 100"); FLOOR_COMMAND is timed
# the same way and each median is also given as a ratio to its median.
import os
import resource
import shlex
import statistics
import subprocess
import sys
import time


def timed(command):
    """The wall time of a run; the processor time it took (user and system) goes to CPU."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        subprocess.run(command, stdout=null, stderr=subprocess.DEVNULL, check=True)
        wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    CPU.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
    return wall


CPU = []


def main():
    args = sys.argv[1:]
    cut = args.index("--")
    rounds, path, floor = int(args[0]), args[1], shlex.split(args[2])
    builds = [a.split("=", 1) for a in args[3:cut]]
    modes = args[cut + 1:]
    times = {(label, mode): [] for label, _ in builds for mode in modes}
    cpu = {(label, mode): [] for label, _ in builds for mode in modes}
    floors = []
    for _ in range(rounds):
        floors.append(timed(floor + [path]))
        for mode in modes:
            for label, tool in builds:
                times[label, mode].append(timed([tool] + shlex.split(mode) + [path]))
                cpu[label, mode].append(CPU[-1])
    base = statistics.median(floors)
    print(f"parse floor (one core): median {base:.3f} s, {min(floors):.3f}-{max(floors):.3f} s over {rounds} rounds")
    for mode in modes:
        first = None
        for label, _ in builds:
            t = times[label, mode]
            median = statistics.median(t)
            first = first or median
            print(f"  {mode or '(table)':<24} {label:<18} median {median:6.3f} s"
                  f"  spread {min(t):.3f}-{max(t):.3f} s  {median / base:5.2f}x floor"
                  f"  {median / first:5.2f}x the first  CPU {statistics.median(cpu[label, mode]):6.3f} s")


if __name__ == "__main__":
    main()
