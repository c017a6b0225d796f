#!/usr/bin/env python3
"""Prints one line per complexity run of Google Benchmark JSON reports: the operation, its fitted
order and its documented bound (from the run's name, "Complexity/<bound>/<operation>"), marking the
lines whose order is worse than the bound. Exits 1 when a line is marked.

The order printed comes from the growth from the second smallest input to the largest (the
smallest is left out, as fixed costs hide the growth there): on a log scale, the lowest order that
the growth does not pass by more than three quarters of the way to the next order. A least-squares fit over all sizes, as Google Benchmark's
BigO line gives, is swayed by fixed costs at the small sizes and caches at the large ones (it
often calls a linear operation N lg N); that fit is shown after it."""
import json
import math
import sys
from collections import defaultdict

ORDERS = [
    ("(1)", lambda n: 1.0),
    ("lgN", lambda n: math.log2(n)),
    ("N", lambda n: n),
    ("NlgN", lambda n: n * math.log2(n)),
    ("N^2", lambda n: n * n),
    ("N^3", lambda n: n ** 3),
]
RANK = {name: i for i, (name, _) in enumerate(ORDERS)}


def fitted(points):
    (n0, t0), (n1, t1) = points[1 if len(points) > 2 else 0], points[-1]
    growth = math.log(max(t1, 1e-12) / max(t0, 1e-12))
    expected = [math.log(f(n1) / f(n0)) for _, f in ORDERS]
    for i in range(len(ORDERS) - 1):
        if growth <= expected[i] + 0.75 * (expected[i + 1] - expected[i]):
            return ORDERS[i][0]
    return ORDERS[-1][0]


def main(paths):
    worse = 0
    for path in paths:
        with open(path) as f:
            runs = json.load(f).get("benchmarks", [])
        sizes, least_squares = defaultdict(list), {}
        for run in runs:
            parts = run["run_name"].split("/")
            if parts[0] != "Complexity":
                continue
            if run.get("aggregate_name") == "BigO":
                least_squares[run["run_name"]] = run.get("big_o", "?")
            elif run.get("run_type") == "iteration" and len(parts) >= 4:
                sizes["/".join(parts[:-1])].append((int(parts[-1]), float(run["cpu_time"])))
        for family, points in sizes.items():
            if len(points) < 2:
                continue
            points.sort()
            bound, operation = family.split("/")[1], "/".join(family.split("/")[2:])
            order = fitted(points)
            over = RANK[order] > RANK.get(bound, -1)
            worse += over
            print(f"{'WORSE' if over else 'ok':5}  {operation:28} {'O(' + order + ')':10} "
                  f"{'bound O(' + bound + ')':14} (least squares: {least_squares.get(family, '?')})")
    return 1 if worse else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
