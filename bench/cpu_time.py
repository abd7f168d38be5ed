#!/usr/bin/env python3
"""The CPU time a program takes, to the microsecond: the fastest of RUNS runs.

    bench/cpu_time.py RUNS PROGRAM ARGS...

Prints "SECONDS PEAK_KB": the least user + system time of the runs (from the
kernel's own accounting, wait4's rusage, not a clock sampled every 10 ms)
and the largest peak memory (maximum RSS) of any of them. Fails when a run
fails. Standard library only.
"""
import os
import sys


def main():
    runs, command = int(sys.argv[1]), sys.argv[2:]
    best, peak = None, 0
    for _ in range(runs):
        pid = os.fork()
        if pid == 0:
            try:
                os.execv(command[0], command)
            finally:
                os._exit(127)
        _, status, usage = os.wait4(pid, 0)
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"cpu_time: {command[0]} failed")
        seconds = usage.ru_utime + usage.ru_stime
        best = seconds if best is None else min(best, seconds)
        peak = max(peak, usage.ru_maxrss)
    print(f"{best:.6f} {peak}")


main()
