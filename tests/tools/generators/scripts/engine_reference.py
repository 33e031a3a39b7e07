#!/usr/bin/python3
"""Independent numpy evaluations of the generator engines for the C++ tests.

Reads a JSON file {"cases": [...]} and prints a JSON list with one result per case. Curves are
given without bezier handles, so between two points they are straight lines."""
import json
import sys

import numpy as np


def line_curve(points, t):
    """A curve of (t, v) points without handles: held before the first and after the last point."""
    ts = np.array([p[0] for p in points], dtype=float)
    vs = np.array([p[1] for p in points], dtype=float)
    return np.interp(t, ts, vs)


def arp(case):
    notes = sorted(case["notes"], key=lambda n: n["pitch"])
    s = case["settings"]
    step = s["stepBeats"]
    if not notes or step <= 0:
        return []
    q = step * 1.5 if s["noteType"] == 1 else step * 0.6666666666666666 if s["noteType"] == 2 else step
    gate = max(q * s["gate"], 0.01)
    swing = min(max(s["swing"], 0.0), 0.66) * q * 0.5
    octaves = 1 if s["octaves"] < 1 else min(s["octaves"], 4)
    span_start = min(n["start"] for n in notes)
    span_end = max(n["start"] + n["length"] for n in notes)
    # The legacy generator draws one raw 32-bit Mersenne Twister output per value for this range.
    rng = np.random.RandomState(s["seed"])
    out = []
    n = 0
    t = span_start
    first = True
    while True:
        if not first:
            t += q
        first = False
        if not t < span_end - 0.001:
            break
        held = [x for x in notes if x["start"] <= t + 0.001 < x["start"] + x["length"]]
        if not held:
            continue
        h = len(held)
        e = h * octaves
        c = 0
        if e >= 2:
            k = n % e
            f = max(2 * e - 2, 1)
            p = s["pattern"]
            if p == 0:
                c = k
            elif p == 1:
                c = e - 1 - k
            elif p in (2, 3):
                m = n % f
                c = m if m < e else f - m
                if p == 3:
                    c = e - 1 - c
            elif p == 4:
                c = k // 2 if k % 2 == 0 else e - 1 - k // 2
            elif p == 5:
                c = int(rng.randint(0, 2**32, dtype=np.uint32)) % e
        c = min(max(c, 0), e - 1)
        source = held[c % h]
        octave = c // h
        start, budget = (t + swing, gate - swing) if n % 2 == 1 else (t, gate)
        length = min(span_end - start, budget)
        if length >= 0.01:
            velocity = source["velocity"]
            if s["velocityMode"] == 1:
                velocity = 100
            elif s["velocityMode"] == 2:
                velocity = min(velocity + 25, 127) if n % e == 0 else max(velocity - 12, 1)
            out.append({"start": start, "length": length, "pitch": min(max(source["pitch"] + 12 * octave, 0), 127),
                        "velocity": velocity})
        n += 1
    return out


def unison(case):
    voices, detune = case["voices"], case["detune"]
    if voices < 2:
        offsets = np.array([])
    else:
        offsets = np.linspace(-detune, detune, voices)
    times = np.array(case["times"], dtype=float)
    depth = case.get("depth", [])
    curves = []
    for f in offsets:
        # A source without pitch points takes the depth points themselves, each clamped to 0..1.
        clamped = [[p[0], min(max(p[1], 0.0), 1.0)] for p in depth]
        shape = line_curve(clamped, times) if depth and abs(f) >= 0.0001 else np.ones_like(times)
        curves.append(list(shape * f))
    return {"offsets": list(offsets), "curves": curves}


def ramp(case):
    """A start ramp (not extended) over a note without pitch points, sampled over the note."""
    s = case["settings"]
    shape = s["shape"] or [[0.0, -1.0], [1.0, 0.0]]
    g = min(s["time"], case["length"]) / case["length"]
    scale = s["depth"] * 0.5 * case["factor"]
    times = np.array(case["times"], dtype=float)
    if s["atEnd"]:
        pts = [[0.0, 0.0]] + [[1.0 - g + g * p[0], scale * p[1]] for p in shape]
    else:
        pts = [[g * p[0], scale * p[1]] for p in shape]
        if pts[-1][0] < 0.99:
            pts.append([1.0, 0.0])
    return {"points": pts, "values": list(line_curve(pts, times))}


def chop(case):
    speed = case["speed"]
    rhythm_mode = case["mode"] == 1
    lo = 0.01 if rhythm_mode else 0.05
    v = np.clip(line_curve(speed, (np.arange(256) + 0.5) / 256.0), lo, 4.0)
    if rhythm_mode:
        v = v * max(case["rate"], 0.1)
    cum = np.concatenate([[0.0], np.cumsum(v / 256.0)])
    total = cum[-1]

    def inverse(x):
        above = np.nonzero(cum[1:] >= x)[0]
        if len(above) == 0:
            return 1.0
        k = int(above[0])
        return (k + (x - cum[k]) / (cum[k + 1] - cum[k] + 1e-12)) / 256.0

    if not rhythm_mode:
        n = case["slices"]
        if n < 2 or total < 0.001:
            return {"boundaries": []}
        return {"boundaries": [inverse(total * i / n) for i in range(n + 1)]}
    length, hits = case["lengthBeats"], case["hits"]
    pairs = []
    visited = 0
    passes = int(np.ceil(total))
    j = 0
    while j < passes and visited < 500:
        for s_, e_ in hits:
            m = s_ / length + j
            if m >= total:
                break
            o = min(total, e_ / length + j)
            t, u = min(max(inverse(m), 0.0), 1.0), min(max(inverse(o), 0.0), 1.0)
            if u > t + 0.001:
                pairs.append([t, u])
            visited += 1
        j += 1
    return {"pairs": pairs}


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        job = json.load(f)
    engines = {"arp": arp, "unison": unison, "ramp": ramp, "chop": chop}
    print(json.dumps([engines[c["engine"]](c) for c in job["cases"]]))


if __name__ == "__main__":
    main()
