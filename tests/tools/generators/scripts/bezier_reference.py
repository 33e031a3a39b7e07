"""Evaluates curves of bezier points with numpy, as an independent reference: each segment is the
cubic through the point, its out handle, the next point's in handle and the next point; the time
is inverted by bisection on the cubic's x. Reads {"curves": {name: [points]}, "times": [...]}
from the file named on the command line and prints {name: [values]} as JSON."""
import json
import sys

import numpy as np

doc = json.load(open(sys.argv[1]))
times = np.array(doc["times"], dtype=float)


def cubic(p0, p1, p2, p3, u):
    m = 1.0 - u
    return m * m * m * p0 + 3 * m * m * u * p1 + 3 * m * u * u * p2 + u * u * u * p3


def evaluate(points, t):
    if not points:
        return 0.0
    if t <= points[0]["t"]:
        return points[0]["v"]
    if t >= points[-1]["t"]:
        return points[-1]["v"]
    for a, b in zip(points, points[1:]):
        if a["t"] <= t <= b["t"]:
            x = (a["t"], a["t"] + a["hox"], b["t"] + b["hix"], b["t"])
            y = (a["v"], a["v"] + a["hoy"], b["v"] + b["hiy"], b["v"])
            lo, hi = 0.0, 1.0
            for _ in range(60):
                mid = 0.5 * (lo + hi)
                if cubic(*x, mid) < t:
                    lo = mid
                else:
                    hi = mid
            return float(cubic(*y, 0.5 * (lo + hi)))
    return 0.0


print(json.dumps({name: [evaluate(points, float(t)) for t in times] for name, points in doc["curves"].items()}))
