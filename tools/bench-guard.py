#!/usr/bin/env python3
"""bench-guard.py -- the instruction-count guard of ./run-tests --bench.

Counts instructions per frame with callgrind (counts, not times: the same on a loaded machine)
for the default mode under Xvfb, in a 640 x 480 window and at full screen 1920 x 1080 without
a window manager: the title, and the level frames of the busiest level. Fails (exit status 1)
when any figure is above its goal; prints every figure with its goal either way.
"""
import argparse
import concurrent.futures
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("bench_run", os.path.join(HERE, "bench-run.py"))
bench = importlib.util.module_from_spec(spec)
spec.loader.exec_module(bench)

FRAME_GOAL = 1.5     # million instructions a frame, default mode, window and full screen
DARKEN_GOAL = 0.2    # million instructions a darken(), at 16 and 24 bits
DEEP_GOAL = 1.0      # million instructions a frame at 24 bits (-b24), default mode, window


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", default=os.path.dirname(HERE))
    ap.add_argument("--build", required=True)
    o = ap.parse_args()
    source, build = os.path.abspath(o.source), os.path.abspath(o.build)
    tools = os.path.join(source, "tools")
    demos = os.path.join(source, "bench", "demos")
    title = os.path.join(demos, "title.demo")
    busiest = sorted(f for f in os.listdir(demos) if f.startswith("busiest-level"))[0]
    busy = os.path.join(demos, busiest)
    checks = []  # (what, size, demo, args, key, goal)
    for size, screen in (("640x480", "-w"), ("1920x1080", "-fs")):
        where = "window" if screen == "-w" else "full screen " + size
        checks.append(("title, " + where, size, title, [screen, "-x2", "-b16"], "total", FRAME_GOAL))
        checks.append(("%s level frames, %s" % (busiest[8:15], where), size, busy, [screen, "-x2", "-b16"],
                       "level", FRAME_GOAL))
        checks.append(("darken() at 16 bits, " + where, size, busy, [screen, "-x2", "-b16"], "darken", DARKEN_GOAL))
    checks.append(("title at 24 bits, window", "640x480", title, ["-w", "-x2", "-b24"], "total", DEEP_GOAL))
    checks.append(("darken() at 24 bits, window", "640x480", busy, ["-w", "-x2", "-b24"], "darken", DARKEN_GOAL))

    servers = {}
    results = {}
    try:
        for size in ("640x480", "1920x1080"):
            servers[size] = bench.XServer(size, False)
            if not servers[size].ok:
                sys.exit("bench-guard: Xvfb %s did not start" % size)
        runs = {}
        for what, size, demo, args, key, goal in checks:
            runs.setdefault((size, demo, tuple(args)), None)
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            futures = {pool.submit(bench.callgrind, build, tools, demo, list(args), bench.demo_save(demo) or None,
                                   bench.x_env(None, servers[size].display)): (size, demo, args)
                       for (size, demo, args) in runs}
            for fut in concurrent.futures.as_completed(futures):
                results[futures[fut]] = fut.result()
    finally:
        for x in servers.values():
            x.close()

    failed = 0
    print("instructions per frame (millions, callgrind under Xvfb), default mode:")
    for what, size, demo, args, key, goal in checks:
        r = results.get((size, demo, tuple(args)))
        v = r.get(key) if r else None
        ok = v is not None and v <= goal
        failed += not ok
        print("  %-44s %8s  goal <= %.1f  %s" % (what, "-" if v is None else "%.3f" % v, goal,
                                                 "ok" if ok else "ABOVE THE GOAL" if v is not None else "NO FIGURE"))
    if failed:
        print("bench-guard: %d figure(s) above the goal or missing" % failed)
        return 1
    print("bench-guard: every figure within its goal")
    return 0


if __name__ == "__main__":
    sys.exit(main())
