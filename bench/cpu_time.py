#!/usr/bin/env python3
"""The CPU time a program takes, to the microsecond: the fastest of RUNS runs.

    bench/cpu_time.py RUNS PROGRAM ARGS...

Prints "SECONDS PEAK_KB": the least user + system time of the runs (from the
kernel's own accounting, wait4's rusage, not a clock sampled every 10 ms)
and the peak memory (maximum RSS) of one more run under GNU time
(/usr/bin/time; 0 without it). The peak is not taken from these runs: a
child of Python inherits the interpreter's memory as its own high-water
mark, about 10 MB. Fails when a run fails. Standard library and GNU time.
"""
import os
import subprocess
import sys


def main():
    runs, command = int(sys.argv[1]), sys.argv[2:]
    best, peak = None, 0
    for _ in range(runs):
        # posix_spawn, not fork: a forked Python child touches its copy of
        # the interpreter's memory until the exec, and that time (about 1.7 ms
        # here, as much as the game's own start-up) would count as the
        # program's.
        pid = os.posix_spawn(command[0], command, os.environ)
        _, status, usage = os.wait4(pid, 0)
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"cpu_time: {command[0]} failed")
        seconds = usage.ru_utime + usage.ru_stime
        best = seconds if best is None else min(best, seconds)
    if os.access("/usr/bin/time", os.X_OK):
        # GNU time forks from its own small process: what it reports is the
        # program's (about 1 MB is the floor, GNU time's own image).
        run = subprocess.run(["/usr/bin/time", "-f", "%M", "--", *command],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if run.returncode != 0:
            sys.exit(f"cpu_time: {command[0]} failed")
        peak = int(run.stderr.strip().splitlines()[-1])
    print(f"{best:.6f} {peak}")


main()
