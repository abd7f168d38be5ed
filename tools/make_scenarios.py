#!/usr/bin/env python3
"""Builds the shipped scenarios data/*.scn from the hand-drawn maps in
tools/scenarios/ (one .owners and one .terrain picture per scenario).

Owners: '.' sea, '0' land without owner, '1'..'9' the empire. Terrain letters:
p plains, f farmland, v river valley, w forest, h hills, m mountains, s marsh,
e heath, t moor (the order of data/terrain.typ); '.' sea.

Starting values are the same for every empire, so a start is as fair as its
land: people in proportion to the land's food, two churches and one army unit
per cell, a mill on every cell that can hold three or more, and a capital (the
cell with the most own neighbours) with a fort, a university and three more
army units.

Usage: tools/make_scenarios.py [DATA_DIR]   (default: data/ beside tools/)
"""
import os
import sys

TERRAIN = "pfvwhmset"  # terrain index = position + 1
FOOD = {"p": 8, "f": 10, "v": 12, "w": 5, "h": 4, "m": 2, "s": 3, "e": 6, "t": 3}
RESOURCES = {"p": 1, "f": 0, "v": 1, "w": 2, "h": 3, "m": 4, "s": 0, "e": 1, "t": 2}

# Each empire with its controller: a human for empire 1, AI profiles for the rest.
# Names of at most seven letters: the information screens give each empire a
# column of eight characters.
SCENARIOS = {
    "default": [("Aldmark", "human"), ("Brevia", "default.ai"), ("Carrath", "default.ai"),
                ("Dunholt", "default.ai"), ("Estwald", "default.ai"),
                ("Fenmoor", "default.ai"), ("Galdria", "default.ai"),
                ("Hollin", "default.ai")],
    "duel": [("Westmar", "human"), ("Eastmar", "aggressive.ai")],
    # A first game: an island the player shares with one neighbour played by
    # the easy profile, one long open border and no land without owner. Three
    # empires on a small island ended in a standoff too often: with two fronts
    # each, everybody kept his armies home; one front is also easier to learn.
    # The neighbour holds more land (43 cells against 25): with it the
    # standard profile is a match for a beginner, and only the easy
    # profile's mistakes make it beatable.
    "first": [("Aldmark", "human"), ("Brevia", "novice.ai")],
    "nine": [("Aldmark", "human"), ("Brevia", "aggressive.ai"), ("Carrath", "peaceful.ai"),
             ("Dunholt", "default.ai"), ("Estwald", "aggressive.ai"),
             ("Fenmoor", "default.ai"), ("Galdria", "peaceful.ai"),
             ("Hollin", "default.ai"), ("Istrand", "default.ai")],
}


def number(x):
    """A number as the game writes it: blank or minus, digits, one blank."""
    if isinstance(x, float) and x != int(x):
        text = repr(x)
        if text.startswith("0."):
            text = text[1:]
        elif text.startswith("-0."):
            text = "-" + text[2:]
    else:
        text = str(int(x))
    return (text if text.startswith("-") else " " + text) + " "


def picture(path):
    rows = [line.rstrip("\r\n") for line in open(path) if line.strip()]
    assert len(rows) == 15 and all(len(r) == 15 for r in rows), path
    return rows


def neighbours(r, c):
    for dr, dc in ((-1, 0), (1, 0), (0, -1), (0, 1)):
        if 0 <= r + dr < 15 and 0 <= c + dc < 15:
            yield r + dr, c + dc


def build(name, empires, source):
    owners = picture(os.path.join(source, name + ".owners"))
    terrain = picture(os.path.join(source, name + ".terrain"))
    n = len(empires)
    owner = [[0 if ch in ".0" else int(ch) for ch in row] for row in owners]
    ter = [[0 if ch == "." else TERRAIN.index(ch) + 1 for ch in row] for row in terrain]
    for r in range(15):
        for c in range(15):
            assert (owners[r][c] == ".") == (terrain[r][c] == "."), (name, r + 1, c + 1)
            assert owner[r][c] <= n

    layers = {k: [[0] * 15 for _ in range(15)] for k in
              ("forts", "churches", "universities", "mills", "army", "incoming")}
    population = {}
    for e in range(1, n + 1):
        cells = [(r, c) for r in range(15) for c in range(15) if owner[r][c] == e]
        food = sum(FOOD[terrain[r][c]] for r, c in cells)
        population[e] = food * 16
        capital = max(cells, key=lambda rc: (sum(owner[a][b] == e for a, b in neighbours(*rc)),
                                             -rc[0], -rc[1]))
        for r, c in cells:
            layers["churches"][r][c] = 2
            layers["army"][r][c] = 1
            if RESOURCES[terrain[r][c]] >= 3:
                layers["mills"][r][c] = 1
        r, c = capital
        layers["forts"][r][c] = 1
        layers["universities"][r][c] = 1
        layers["army"][r][c] += 3

    out = []
    out += [number(n), number(1), number(1)] + [number(0)] * 6
    for e, (empire, controller) in enumerate(empires, start=1):
        out += [empire, controller]
        out += [number(population[e]), number(1000), number(2), number(0), number(0)]
        out += [number(0.1), number(0.9)] + [number(1)] * 6
        out += [number(5 if b == e else 2) for b in range(1, n + 1)]
        out += [number(0)] * n
    maps = [owner, owner, ter, layers["forts"], layers["churches"], layers["universities"],
            layers["mills"], layers["army"], layers["incoming"]]
    for layer in maps:
        for row in layer:
            out.append("".join(number(v) for v in row))
    return "".join(line + "\r\n" for line in out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data")
    for name, empires in SCENARIOS.items():
        with open(os.path.join(data, name + ".scn"), "w", newline="") as f:
            f.write(build(name, empires, os.path.join(here, "scenarios")))


if __name__ == "__main__":
    main()
