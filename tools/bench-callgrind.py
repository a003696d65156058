#!/usr/bin/env python3
"""bench-callgrind.py -- splits a callgrind profile of the game loop into per-frame costs.

Reads one callgrind output file (--compress-strings=no --compress-pos=no, the main thread
only, collected inside run()) and prints one line:

    frames N total T logic L drawing D scaling S upload U present P loads O [darken K]
    [lframes F level V]

each a count of instructions per presented frame (millions, three decimals), loads being the
one-off level, music and effect loading averaged over the frames. The split:
  present  SDL_RenderClear + SDL_RenderCopy + SDL_RenderPresent, or SDL_UpdateWindowSurface
           (+ Rects: the bands that changed) called by the presentation
  upload   SDL_LockTexture + SDL_UnlockTexture (+ SDL_UpdateTexture) called by the presentation
  scaling  filterFrame, scalePicture or scaleFilteredPicture called by the presentation
           (format conversion, the enlargement and the filters of what changed, the borders)
  drawing  the level picture, the menu and every other screen's drawing into the game
           surface: drawScreen and the other drawers, less the presentation they call
  logic    everything else in the game loop
  level    a level frame alone (F of them: the frames drawScreen presents), for demos that
           pass through the title, the story pages and the tally on their way: the cost of
           the frames run() plays, less the loads, the tally, the story pages and the title
           menu's own drawing and keys, and less the title frames' share (by their count) of
           what title and level frames both run (the level picture, the world, the input)
"""
import collections
import sys

# Functions whose whole cost (less what they present) is drawing into the game surface.
DRAWERS = ("drawScreen", "drawMainMenuItems", "drawMainMenu", "drawTally", "showMadeIt",
           "drawPauseMenu", "drawOptionsMenu", "drawHiscores")
LOADERS = ("loadLevel", "loadMusic", "loadSFX", "loadHiscores", "stopMusic", "loadGame",
           "saveGame", "setBackground")
PRESENT = ("SDL_RenderClear", "SDL_RenderCopy", "SDL_RenderPresent", "SDL_UpdateWindowSurface",
           "SDL_UpdateWindowSurfaceRects")
SCALING = ("filterFrame", "scalePicture", "scaleFilteredPicture", "SDL_FillRect")
# The presentation's own functions (the static ones may be inlined into flipScreen).
PRESENTERS = ("flipScreen", "presentPicture", "presentInWindow", "gfxRepaint")
UPLOAD = ("SDL_LockTexture", "SDL_UnlockTexture", "SDL_UpdateTexture")


def short(name):
    """Function name without parameters, namespace-free: 'drawScreen(int, ...)' -> 'drawScreen'."""
    name = name.split("(", 1)[0].strip()
    if name.startswith("0x"):
        return name
    return name.split("::")[-1].split("'")[0]


def parse(path):
    self_cost = collections.Counter()
    edges = collections.Counter()      # (caller, callee) -> inclusive cost of those calls
    counts = collections.Counter()     # (caller, callee) -> number of calls
    fn = None
    cfn = None
    pending = None
    events = None
    with open(path, errors="replace") as f:
        for line in f:
            if line.startswith("events:"):
                events = line.split()[1:]
                continue
            if line.startswith("fn="):
                fn = short(line[3:].strip())
                continue
            if line.startswith("cfn="):
                cfn = short(line[4:].strip())
                continue
            if line.startswith("calls="):
                pending = (fn, cfn, int(line[6:].split()[0]))
                continue
            c = line[:1]
            if c.isdigit() or c in "+-*":
                parts = line.split()
                if len(parts) < 2:
                    continue
                ir = int(parts[1])
                if pending:
                    caller, callee, n = pending
                    edges[(caller, callee)] += ir
                    counts[(caller, callee)] += n
                    pending = None
                elif fn is not None:
                    self_cost[fn] += ir
    if events and events[0] != "Ir":
        sys.exit("bench-callgrind: the first event must be Ir, not " + events[0])
    return self_cost, edges, counts


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: bench-callgrind.py CALLGRIND.OUT")
    self_cost, edges, counts = parse(sys.argv[1])
    incl = collections.Counter(self_cost)
    for (caller, callee), cost in edges.items():
        if caller != callee:
            incl[caller] += cost

    def called_by(caller, names):
        return sum(cost for (a, b), cost in edges.items() if a == caller and b in names)

    def total_into(callee):
        return sum(cost for (a, b), cost in edges.items() if b == callee and a != callee)

    frames = sum(n for (a, b), n in counts.items() if b == "flipScreen" and a != "flipScreen")
    if frames == 0:
        sys.exit("bench-callgrind: no presented frame in " + sys.argv[1])
    total = incl["run"]
    flip = total_into("flipScreen")
    present = sum(called_by(p, PRESENT) for p in PRESENTERS)
    upload = sum(called_by(p, UPLOAD) for p in PRESENTERS)
    scaling = sum(called_by(p, SCALING) for p in PRESENTERS)
    # Share of each function's cost spent presenting or pacing (flipScreen, controlFPS),
    # passed up the call graph in proportion to the calls' costs.
    callees = collections.defaultdict(list)
    for (a, b), cost in edges.items():
        if a != b:
            callees[a].append((b, cost))
    memo = {}

    def presenting(f, depth=0):
        if f in ("flipScreen", "controlFPS"):
            return incl[f]
        if f in memo or depth > 60:
            return memo.get(f, 0)
        memo[f] = 0
        total_below = 0.0
        for g, cost in callees[f]:
            below = presenting(g, depth + 1)
            if incl[g]:
                total_below += cost * below / incl[g]
        memo[f] = total_below
        return total_below

    # Drawing: the outermost drawers only (a drawer called by another is inside it).
    drawing = 0.0
    for name in DRAWERS:
        outer = sum(cost for (a, b), cost in edges.items()
                    if b == name and a not in DRAWERS and a != name)
        if incl[name]:
            drawing += outer * (1 - presenting(name) / incl[name])
    loads = sum(total_into(name) for name in LOADERS)
    pace = total_into("controlFPS")
    logic = total - drawing - flip - pace - loads
    per = lambda v: v / frames / 1e6
    line = ("frames %d total %.3f logic %.3f drawing %.3f scaling %.3f upload %.3f present %.3f "
            "loads %.3f" % (frames, per(total - loads), per(logic), per(drawing), per(scaling),
                            per(upload), per(present), per(loads)))
    # One darkening of the whole game surface, where the run has any.
    darkens = sum(n for (a, b), n in counts.items() if b == "darken" and a != "darken")
    if darkens:
        line += " darken %.3f" % (total_into("darken") / darkens / 1e6)
    # Level frames only.
    level_frames = counts[("drawScreen", "flipScreen")]
    title_frames = counts[("drawMainMenu", "flipScreen")]
    if level_frames:
        not_level = sum(total_into(n) for n in ("showMadeIt", "drawMainMenuItems", "drawGameIntro",
                                                  "checkMenuKeys"))
        both = total - loads - not_level
        line += " lframes %d level %.3f" % (level_frames,
                                             per(both * level_frames / (level_frames + title_frames)) *
                                             frames / level_frames)
    print(line)


if __name__ == "__main__":
    main()
