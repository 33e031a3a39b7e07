#!/usr/bin/python3
"""The standalone application at rest: its processor time and how often its threads wake.

Starts the standalone on a virtual X server of its own, with a fresh home folder (an empty
sketch, no audio device), lets it settle, then reads what the system records of each of its
threads over a window: processor time (utime + stime) and context switches (each sleep after a
wake counts once). Prints the share of one core and the wake-ups per second, the busiest threads
named.

Usage: standalone_idle.py [path/to/Quirkstave] [--seconds 20] [--settle 8]
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def thread_records(pid):
    records = {}
    folder = f"/proc/{pid}/task"
    try:
        tids = os.listdir(folder)
    except FileNotFoundError:
        return records
    for tid in tids:
        try:
            with open(f"{folder}/{tid}/stat") as f:
                stat = f.read()
            with open(f"{folder}/{tid}/status") as f:
                status = f.read()
        except FileNotFoundError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        ticks = int(fields[11]) + int(fields[12])
        # A wake-up is a sleep ended: the voluntary switches. The others are preemptions, which a
        # loaded machine adds without the program doing anything.
        fields_of = dict(line.split(":", 1) for line in status.splitlines() if ":" in line)
        switches = int(fields_of["voluntary_ctxt_switches"])
        preempted = int(fields_of["nonvoluntary_ctxt_switches"])
        records[tid] = (name, ticks, switches, preempted)
    return records


def free_display():
    for n in range(91, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return n
    raise RuntimeError("no free X display number")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_app = os.path.join(here, "..", "..", "build", "artefacts", "Standalone", "Quirkstave")
    parser = argparse.ArgumentParser()
    parser.add_argument("app", nargs="?", default=default_app)
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--settle", type=float, default=8.0)
    args = parser.parse_args()

    display = free_display()
    home = tempfile.mkdtemp(prefix="quirkstave-idle-")
    xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    app = None
    try:
        time.sleep(1.0)
        env = dict(os.environ, DISPLAY=f":{display}", HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"))
        app = subprocess.Popen([args.app], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(args.settle)
        if app.poll() is not None:
            print(f"the application ended early (exit {app.returncode})")
            return 1
        hz = os.sysconf("SC_CLK_TCK")
        before = thread_records(app.pid)
        start = time.monotonic()
        time.sleep(args.seconds)
        after = thread_records(app.pid)
        elapsed = time.monotonic() - start
        rows = []
        total_ticks = total_switches = 0
        total_preempted = 0
        for tid, (name, ticks, switches, preempted) in after.items():
            t0, s0, p0 = before[tid][1:] if tid in before else (0, 0, 0)
            rows.append((switches - s0, ticks - t0, name, tid))
            total_ticks += ticks - t0
            total_switches += switches - s0
            total_preempted += preempted - p0
        rows.sort(reverse=True)
        load = os.getloadavg()[0]
        print(f"threads {len(after)}, over {elapsed:.1f} s: cpu {100.0 * total_ticks / hz / elapsed:.2f} % of a core, "
              f"wake-ups {total_switches / elapsed:.0f}/s (preempted {total_preempted / elapsed:.0f}/s, "
              f"load {load:.1f})")
        for switches, ticks, name, tid in rows[:8]:
            if switches or ticks:
                print(f"  {name:<16} {tid:>8}  wake-ups {switches / elapsed:7.1f}/s  cpu {100.0 * ticks / hz / elapsed:5.2f} %")
        return 0
    finally:
        if app is not None and app.poll() is None:
            app.send_signal(signal.SIGTERM)
            try:
                app.wait(timeout=10)
            except subprocess.TimeoutExpired:
                app.kill()
                app.wait()
        xvfb.terminate()
        try:
            xvfb.wait(timeout=10)
        except subprocess.TimeoutExpired:
            xvfb.kill()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
