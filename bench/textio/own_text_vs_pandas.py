#!/usr/bin/env python3
"""Compares opening a 1 000 000-line, 6-column own text data file with pandas' C reader (run by hand).

Usage: python3 bench/textio/own_text_vs_pandas.py build/bench/textio_bench [folder]

Runs the benchmark program's ConvertOwnTextMillionLines case (which writes "own-1m.kxt" into the folder,
a temporary one by default, and times its conversion into a data file), times
pandas.read_csv(sep="\\t", engine="c") on the same file with its two header lines skipped (best of
three), and prints both times and the ratio of ours to pandas' (goal: at most 0.5). Needs Debian's
python3-pandas.
"""
import json
import os
import subprocess
import sys
import tempfile
import time


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    bench = sys.argv[1]
    folder = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="lu-own-text-bench-")
    env = dict(os.environ, LU_BENCH_DIR=folder, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([bench, "--benchmark_format=json", "--benchmark_filter=ConvertOwnText"], env=env,
                         check=True, capture_output=True, text=True).stdout
    report = json.loads(out[out.index("{"):])
    ours_ms = min(b["real_time"] for b in report["benchmarks"]
                  if b["name"].startswith("ConvertOwnTextMillionLines"))

    import pandas  # imported late: the benchmark runs without it
    path = os.path.join(folder, "own-1m.kxt")
    best = float("inf")
    for _ in range(3):
        start = time.perf_counter()
        frame = pandas.read_csv(path, sep="\t", engine="c", skiprows=2)
        best = min(best, time.perf_counter() - start)
    assert frame.shape == (1000000, 6), frame.shape
    pandas_ms = best * 1000.0
    print(f"open own text (ours): {ours_ms:.1f} ms")
    print(f"pandas.read_csv (C engine): {pandas_ms:.1f} ms")
    print(f"ratio ours / pandas: {ours_ms / pandas_ms:.2f} (goal <= 0.5)")


if __name__ == "__main__":
    main()
