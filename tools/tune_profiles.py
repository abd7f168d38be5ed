#!/usr/bin/env python3
"""Local search over the 36 numbers of one AI profile, each candidate judged
by a vardan-league tournament; for tuning the shipped profiles.

A candidate differs from the best so far in one or two numbers, moved by one
step within the sensible range of docs/modding.md; it is kept when its score
is at least as good (ties let the search walk along a plateau). Every
candidate is played on the same clocks, so two scores differ by the profile
and not by luck; judge the result afterwards on other clocks (the report's).

Usage:
  tools/tune_profiles.py --data DIR --league BIN --profile default.ai[,scholar.ai...] --goal endings
                         [--steps 150] [--games 60] [--clock 5000] [--threads 8] [--seed 1]
                         [--log FILE] [--sweep 5,13,14] [--positions 5,8,20]

Several profiles (a comma list) are searched together: each step moves
numbers of one of them, chosen at random; --positions limits the steps to the
listed numbers. --sweep instead walks the listed numbers (positions 1..36) one after the
other, trying five values across each one's range and keeping the best
(coordinate descent, of the first profile listed); a quick first pass before
the random steps.

DIR holds the data to play with (a copy of data/); the tuned profile is
written back into it whenever a candidate is kept, so the search can be
stopped at any time. Goals (see GOALS): endings, finish, every, aggressive,
peaceful, allround. The war threat weight (position 15) may go below 1, to
0.25, in every profile but default.ai, whose guard against an enemy covers
what it sends there.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

# (low, high, step) of each of the 36 numbers, in file order.
RANGES = [(0, 3, .2), (0, 3, .2), (0, 1, .1), (0, 3, .25), (0, 5, .25), (0, 1, .1), (0, 1, .1), (0, 5, .25),
          (0, 1, .1), (0, 1, .05), (0, 1, .05), (0, 1, .05), (.5, 1, .05), (0, .25, .01),
          (0, 5, .25), (0, 3, .1), (0, 3, .1), (0, 3, .1), (0, 1, .1),
          (0, 1, .05), (0, 1, .05), (0, 1, .05), (0, 1, .05), (0, 1, .05), (0, 1, .05), (0, 1, .05),
          (0, 1, .05), (0, 1, .05), (0, 1, .05), (0, 1, .05), (0, 1, .05), (0, 1, .05),
          (0, 1, .05), (0, 20, 1), (1, 10, .25), (1, 10, .25)]


def war_floor(name, k, low):
    """The lowest value position k+1 may take in profile `name`: the war threat weight stays at 1 or more in
    default.ai and at 0.25 or more elsewhere."""
    if k == 14:
        return 1 if name == "default.ai" else 0.25
    return low


def read_profile(path):
    with open(path) as f:
        return [float(x) for x in f.read().replace(",", " ").split()][:36]


def text(x):
    """A number as the shipped profiles write it: '.5', '1.5', '2'."""
    s = ("%.4f" % x).rstrip("0").rstrip(".")
    if s.startswith("0."):
        s = s[1:]
    return s or "0"


def write_profile(path, numbers):
    with open(path, "w", newline="") as f:
        # One number a line, as the game writes numbers: a blank (or the sign) before, one after.
        f.write("".join((text(x) if x < 0 else " " + text(x)) + " \r\n" for x in numbers))


def league(args, folder, scenarios, profiles, games):
    """Runs a tournament in `folder`; returns its rows by kind."""
    report = tempfile.mkdtemp(prefix="tune-")
    try:
        command = [args.league, "--tournament", "--games", str(games), "--rounds", str(args.rounds),
                   "--clock", str(args.clock), "--threads", str(args.threads), "--reference-games", "0", "--report", report,
                   "--scenarios", ",".join(scenarios), "--profiles", ",".join(profiles)]
        subprocess.run(command, cwd=folder, check=True, stdout=subprocess.DEVNULL)
        rows = {"shipped": {}, "pair": {}, "character": {}, "ended": {}, "limits": {}}
        with open(os.path.join(report, "league-results.tsv")) as f:
            for line in f:
                if line.startswith("#"):
                    continue
                cells = line.rstrip("\n").split("\t")
                if cells[0] == "shipped":
                    rows["shipped"][cells[1]] = (int(cells[4]), int(cells[5]), float(cells[8]))
                elif cells[0] == "pair":
                    rows["pair"][(cells[1], cells[2], cells[3])] = (int(cells[4]), int(cells[5]), int(cells[6]))
                    rows["ended"][(cells[1], cells[2], cells[3])] = int(cells[9])
                    rows["limits"][(cells[1], cells[2], cells[3])] = int(cells[10])
                else:
                    rows["character"][cells[1]] = [float(x) for x in cells[2:]]
        return rows
    finally:
        shutil.rmtree(report, ignore_errors=True)


def standard_figures(args, folder, profile):
    """The figures of `profile` and of default.ai at round 100 of 20 games on default.scn between them, as the
    character tests measure them: {"science", "relation"} for each."""
    out = subprocess.run([args.league, "--games", "20", "--rounds", "100", "--sample", "100", "default.scn",
                          profile, "default.ai"], cwd=folder, check=True, capture_output=True, text=True).stdout
    figures = {}
    for line in out.splitlines():
        cells = line.split()
        if len(cells) == 12 and cells[0].endswith(".ai"):
            figures[cells[0]] = {"science": float(cells[9]), "relation": float(cells[11])}
    return figures[profile], figures["default.ai"]


def wins(rows, scenario, a, b):
    """Share of the a–b games on `scenario` won by a, and by b."""
    key = (scenario, a, b) if (scenario, a, b) in rows["pair"] else (scenario, b, a)
    n, wa, wb = rows["pair"][key]
    return (wa / n, wb / n) if key[1] == a else (wb / n, wa / n)


def goal_endings(args, folder):
    """The scenarios played by their own controllers end, the worst of them first; early land changes hands."""
    rows = league(args, folder, ["default.scn", "nine.scn", "duel.scn"], ["default.ai"], args.games)
    shares = []
    score = 0
    for scn in ("default.scn", "nine.scn", "duel.scn"):
        n, won, opening = rows["shipped"][scn]
        shares.append(won / n)
        score += won / n + min(opening, 40) / 800
    return score + min(shares), rows["shipped"]


def goal_aggressive(args, folder):
    """aggressive.ai beats default.ai on the duel map and holds its own on the big ones; it attacks most."""
    rows = league(args, folder, ["duel.scn", "default.scn"], ["aggressive.ai", "default.ai"], args.games)
    duel_a, duel_d = wins(rows, "duel.scn", "aggressive.ai", "default.ai")
    big_a, big_d = wins(rows, "default.scn", "aggressive.ai", "default.ai")
    att = rows["character"]["aggressive.ai"][0] / max(rows["character"]["default.ai"][0], 1)
    n, won, _ = rows["shipped"]["duel.scn"]
    score = (duel_a - duel_d) + 0.5 * (big_a - big_d) + 0.5 * min(att, 1.5) + min(won / n, 0.95)
    return score, {"duel": (duel_a, duel_d), "default.scn": (big_a, big_d), "attacks": att, "duel ended": won / n}


def goal_peaceful(args, folder):
    """peaceful.ai wins some games on the big maps and keeps its friends."""
    score = 0
    info = {}
    for other in ("default.ai", "aggressive.ai"):
        rows = league(args, folder, ["default.scn", "nine.scn"], ["peaceful.ai", other], args.games)
        for scn in ("default.scn", "nine.scn"):
            p, o = wins(rows, scn, "peaceful.ai", other)
            score += p - 0.5 * o
            info[(scn, other)] = (p, o)
        allies = rows["character"]["peaceful.ai"][1]
        info["allies vs " + other] = allies
        score += 0.1 * min(allies, 4)
    return score, info


def goal_allround(args, folder):
    """default.ai holds its own against every other profile on the big maps, while the scenarios still end
    and aggressive.ai still wins its duel."""
    profiles = ["default.ai", "aggressive.ai", "merchant.ai", "peaceful.ai", "scholar.ai"]
    rows = league(args, folder, ["default.scn", "nine.scn", "duel.scn"], ["default.ai"], args.games)
    score = 0
    info = {}
    for scn in ("default.scn", "nine.scn", "duel.scn"):
        n, won, _ = rows["shipped"][scn]
        score -= 4 * max(0, 0.92 - won / n)
        info[scn] = won / n
    n, aggressive_wins, _ = rows["shipped"]["duel.scn"]
    for other in profiles[1:]:
        rows = league(args, folder, ["default.scn", "nine.scn"], ["default.ai", other], args.games)
        for scn in ("default.scn", "nine.scn"):
            d, o = wins(rows, scn, "default.ai", other)
            score += d - o
            info[(scn, other)] = (round(d, 2), round(o, 2))
    return score, info


def goal_finish(args, folder):
    """Every pairing of the five shipped profiles on every shipped scenario ends, the worst pairing first,
    with no store at its limit; the characters stay apart: the aggressive player attacks most, the
    peaceful one holds the most allies, the merchant more trade partners than the standard player, the
    scholar the highest science."""
    scenarios = ["default.scn", "duel.scn", "nine.scn"]
    profiles = ["aggressive.ai", "default.ai", "merchant.ai", "peaceful.ai", "scholar.ai"]
    rows = league(args, folder, scenarios, profiles, args.games)
    ended = [won / n for n, won, _ in rows["shipped"].values()]
    limits = 0
    for key, (n, wa, wb) in rows["pair"].items():
        ended.append(rows["ended"][key] / n)
        limits += rows["limits"][key]
    ended.sort()
    # The worst few pairings weigh most: they are what keeps a tournament from finishing.
    score = sum(ended) / len(ended) + sum(ended[:3]) / 3 - 0.002 * limits
    c = rows["character"]
    attacks = {p: c[p][0] for p in profiles}
    allies = {p: c[p][1] for p in profiles}
    science = {p: c[p][4] for p in profiles}
    others = [p for p in profiles if p != "aggressive.ai"]
    score -= 2 * max(0, max(attacks[p] for p in others) - 0.95 * attacks["aggressive.ai"]) / attacks["aggressive.ai"]
    score -= 2 * max(0, max(allies[p] for p in profiles if p != "peaceful.ai") - allies["peaceful.ai"] + 0.05)
    score -= 2 * max(0, c["default.ai"][2] + 0.05 - c["merchant.ai"][2])
    score -= 2 * max(0, max(science[p] for p in profiles if p != "scholar.ai") + 0.3 - science["scholar.ai"])
    # The character tests (tests/profiles): at round 100 of 20 games on default.scn against default.ai the
    # merchant keeps better relations and the scholar learns more, each by more than 0.1; a margin of 0.15
    # keeps the search off the edge.
    merchant = standard_figures(args, folder, "merchant.ai")
    scholar = standard_figures(args, folder, "scholar.ai")
    relation_margin = merchant[0]["relation"] - merchant[1]["relation"]
    science_margin = scholar[0]["science"] - scholar[1]["science"]
    score -= 5 * max(0, 0.15 - relation_margin) + 5 * max(0, 0.15 - science_margin)
    worst = sorted(rows["pair"], key=lambda k: rows["ended"][k] / rows["pair"][k][0])[:3]
    info = {"min": round(ended[0], 2), "mean": round(sum(ended) / len(ended), 3), "limits": limits,
            "worst": ["%s %s-%s %.2f" % (k[0], k[1], k[2], rows["ended"][k] / rows["pair"][k][0]) for k in worst],
            "attacks": {p[:4]: round(v, 1) for p, v in attacks.items()},
            "relation margin": round(relation_margin, 2), "science margin": round(science_margin, 3)}
    return score, info


def goal_every(args, folder):
    """Every pairing of the six shipped profiles (novice.ai too) on the four shipped scenarios ends: each pairing
    or scenario short of 93 % of its games counts by how far, and each game with a store at its limit; the
    characters apart, as in goal_finish, but the merchant with the most trade partners and the scholar the
    highest science of all; a candidate that takes the character tests' margins below 0.13 (relations) or
    0.12 (science) is refused."""
    scenarios = ["default.scn", "duel.scn", "first.scn", "nine.scn"]
    profiles = ["aggressive.ai", "default.ai", "merchant.ai", "novice.ai", "peaceful.ai", "scholar.ai"]
    rows = league(args, folder, scenarios, profiles, args.games)
    ended = [won / n for n, won, _ in rows["shipped"].values()]
    limits = sum(rows["limits"].values())
    for key, (n, wa, wb) in rows["pair"].items():
        ended.append(rows["ended"][key] / n)
    score = -sum(max(0, 0.93 - e) for e in ended) - 0.003 * limits
    c = rows["character"]
    best_other = lambda column, mine: max(c[p][column] for p in profiles if p != mine)
    penalty = {
        "attacks": max(0, 1.05 * best_other(0, "aggressive.ai") - c["aggressive.ai"][0]) / c["aggressive.ai"][0],
        "allies": max(0, best_other(1, "peaceful.ai") + 0.05 - c["peaceful.ai"][1]),
        "partners": max(0, best_other(2, "merchant.ai") + 0.02 - c["merchant.ai"][2]),
        "science": 0.5 * max(0, best_other(4, "scholar.ai") + 0.02 - c["scholar.ai"][4]),
    }
    merchant = standard_figures(args, folder, "merchant.ai")
    scholar = standard_figures(args, folder, "scholar.ai")
    relation_margin = merchant[0]["relation"] - merchant[1]["relation"]
    science_margin = scholar[0]["science"] - scholar[1]["science"]
    penalty["tests"] = 5 * (max(0, 0.15 - relation_margin) + max(0, 0.15 - science_margin))
    score -= 0.5 * sum(penalty.values())
    if relation_margin < 0.13 or science_margin < 0.12:
        score -= 10
    ended.sort()
    info = {"at 90 %": sum(1 for e in ended if e >= 0.9), "min": round(ended[0], 2), "limits": limits,
            "penalties": {k: round(v, 3) for k, v in penalty.items() if v},
            "relation margin": round(relation_margin, 2), "science margin": round(science_margin, 3)}
    return score, info


GOALS = {"endings": goal_endings, "finish": goal_finish, "aggressive": goal_aggressive, "peaceful": goal_peaceful,
         "allround": goal_allround, "every": goal_every}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--data", required=True)
    parser.add_argument("--league", required=True)
    parser.add_argument("--profile", required=True)
    parser.add_argument("--goal", required=True, choices=sorted(GOALS))
    parser.add_argument("--steps", type=int, default=150)
    parser.add_argument("--games", type=int, default=60)
    parser.add_argument("--rounds", type=int, default=1000)
    parser.add_argument("--clock", type=float, default=5000)
    parser.add_argument("--threads", type=int, default=8)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--log", default=None)
    parser.add_argument("--sweep", default=None)
    parser.add_argument("--positions", default=None)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    # Several profiles may be searched at once (a comma list): each step moves numbers of one of them.
    names = args.profile.split(",")
    paths = {n: os.path.join(args.data, n) for n in names}
    bests = {n: read_profile(paths[n]) for n in names}
    positions = [int(x) - 1 for x in args.positions.split(",")] if args.positions else list(range(36))
    goal = GOALS[args.goal]
    log = open(args.log, "a") if args.log else sys.stdout
    best_score, info = goal(args, args.data)
    for n in names:
        print("start %.4f %s %s | %s" % (best_score, n, " ".join(text(x) for x in bests[n]), info), file=log, flush=True)
    if args.sweep:
        name = names[0]
        best = bests[name]
        path = paths[name]
        for position in [int(x) for x in args.sweep.split(",")]:
            k = position - 1
            low, high, size = RANGES[k]
            low = war_floor(name, k, low)
            for value in sorted({round((low + (high - low) * i / 4) / size) * size for i in range(5)}):
                candidate = list(best)
                candidate[k] = round(value, 4)
                if candidate == best:
                    continue
                write_profile(path, candidate)
                score, info = goal(args, args.data)
                kept = score > best_score
                print("#%d=%s %s %.4f | %s" % (position, text(value), "keep" if kept else "drop", score, info),
                      file=log, flush=True)
                if kept:
                    best, best_score = candidate, score
            write_profile(path, best)
        bests[name] = best
        args.steps = 0
    for step in range(args.steps):
        name = rng.choice(names)
        best, path = bests[name], paths[name]
        candidate = list(best)
        for k in rng.sample(positions, min(len(positions), rng.choice((1, 1, 2)))):
            low, high, size = RANGES[k]
            moved = candidate[k] + rng.choice((-1, 1)) * size * rng.choice((1, 1, 2))
            candidate[k] = round(min(high, max(war_floor(name, k, low), moved)), 4)
        if candidate == best:
            continue
        write_profile(path, candidate)
        score, info = goal(args, args.data)
        kept = score >= best_score
        print("%3d %s %.4f %s %s | %s" % (step, "keep" if kept else "drop", score, name,
                                          " ".join(text(x) for x in candidate), info), file=log, flush=True)
        if kept:
            bests[name], best_score = candidate, score
        else:
            write_profile(path, best)
    for n in names:
        write_profile(paths[n], bests[n])
        print("best %.4f %s %s" % (best_score, n, " ".join(text(x) for x in bests[n])), file=log, flush=True)

if __name__ == "__main__":
    main()
