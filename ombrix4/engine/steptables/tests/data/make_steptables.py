#!/usr/bin/python3
"""Writes steptables_reference.txt: reference entries of the band-limited step and ramp residual tables,
computed independently of the C++ code with numpy and scipy (scipy.special.i0 for the Kaiser window).

The sums and divisions follow the single-precision steps of the table builder (numpy float32), so that
the reference matches the tables to within a few units in the last place rather than within the drift of
a double-precision sum. Every 61st entry of each table and the last four entries are written.

Run (Debian python3-scipy): /usr/bin/python3 make_steptables.py > steptables_reference.txt
"""
import numpy as np
from scipy.special import i0

SAMPLE_RATE = 44100.0
CUTOFF = np.float32(0.4 * SAMPLE_RATE)
BETA = 9.0
RESOLUTION = 1024


def tables(span):
    reach = 1 << span
    L = RESOLUTION * reach
    N = 2 * L
    M = 2.0 * reach
    j = np.arange(N + 1, dtype=np.float64)
    x = ((j + (0.00001 - N // 2)) * M / N).astype(np.float32)
    a = (np.pi * float(np.float32(2.0) * CUTOFF) / SAMPLE_RATE * x.astype(np.float64)).astype(np.float32)
    s = (np.sin(a.astype(np.float64)).astype(np.float32) / a).astype(np.float32)
    t = (j.astype(np.float32) / np.float32(N)).astype(np.float32)
    u = t.astype(np.float64) - 1.0 + t.astype(np.float64)
    w = i0(BETA * np.sqrt(1.0 - u * u)) / i0(BETA)
    points = (s.astype(np.float64) * w).astype(np.float32)
    S = np.add.accumulate(points, dtype=np.float32)
    r = (np.float32(2.0) * S / S[N]).astype(np.float32)
    r[L:] -= np.float32(2.0)
    r = (r / max(np.float32(0.0), r.max())).astype(np.float32)
    step = r[: L + 1].copy()
    step[L] = np.float32(1.0)
    T = np.add.accumulate(r, dtype=np.float32)
    T = (T / max(T[0] if T[0] >= 0 else np.float32(0.0), T[1:].max())).astype(np.float32)
    ramp = T[: L + 1]
    return L, step, ramp


def main():
    print("# span table index value (44100 Hz, cutoff 0.4 of the rate, Kaiser 9)")
    for span in range(6):
        L, step, ramp = tables(span)
        indices = sorted(set(range(0, L + 1, 61)) | {L - 3, L - 2, L - 1, L})
        for name, table in (("step", step), ("ramp", ramp)):
            for i in indices:
                print(f"{span} {name} {i} {float(table[i]):.9g}")


if __name__ == "__main__":
    main()
