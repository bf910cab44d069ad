#!/usr/bin/python3
"""Writes cascade_response.txt: magnitude responses, computed by scipy.signal.freqz, of the filter ladder with
its feedback at zero (input node and two to four bilinear one-pole stages mixed by output weights), alone and
followed by the linear part of a drive shaper (input high-pass, low-pass, mixed). The filter kernel tests run
the kernels on the same coefficients and compare.

Run from this folder:  ./make_cascade_response.py > cascade_response.txt
"""
import numpy as np
from scipy.signal import freqz

F = np.float32


def f32(x):
    return float(F(x))


def one_pole(freq, rate):
    t = np.tan((np.pi / 2) * min(0.999, max(0.0002, freq / (rate / 2))))
    pole = (1 - t) / (1 + t)
    return f32(pole), f32((1 + pole) / 2), f32((1 - pole) / 2)


# name, stages, output weights (input node, stages 1 to 4), stage gain, stage pole, input gain, input weight,
# output gain, shaper (high-pass corner, low-pass corner, high mix, low mix) or None
CASES = [
    ("lowpass2", 2, [0, 0, 1, 0, 0], None, 0.6, 1.0, 1.0, 1.0, None),
    ("highpass2", 2, [1, -2, 1, 0, 0], None, 0.3, 0.8, 1.25, 0.9, None),
    ("bandpass2", 2, [0, 1, -1, 0, 0], 0.3, 0.55, 1.0, 1.0, 1.0, None),
    ("mixed2", 2, [0.3, -0.7, 1.1, 0, 0], 0.21, 0.8, 1.5, 0.5, 1.2, None),
    ("lowpass3", 3, [0, 0, 0, 1, 0], None, 0.7, 1.0, 1.0, 1.0, None),
    ("mixed3", 3, [0.5, -1.5, 1.5, -0.5, 0], 0.27, 0.45, 0.9, 1.1, 1.3, None),
    ("lowpass4", 4, [0, 0, 0, 0, 1], None, 0.75, 1.0, 1.0, 1.0, None),
    ("mixed4", 4, [0.2, 0.4, -1.0, 0.6, -0.3], 0.33, 0.5, 1.2, 0.75, 0.8, None),
    ("shaped2", 2, [0, 0, 1, 0, 0], None, 0.5, 1.0, 1.0, 1.0, (40.0, 2000.0, 0.7, 0.4)),
    ("shaped3", 3, [0, 0.5, 0, 0.5, 0], None, 0.4, 1.1, 0.9, 0.8, (120.0, 5000.0, 0.2, 1.3)),
    ("shaped4", 4, [0, 0, 0, 0, 1], None, 0.65, 1.0, 1.0, 1.5, (300.0, 1000.0, 1.0, 0.0)),
]

OMEGAS = [f32(np.pi * x) for x in (0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.15, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7,
                                    0.8, 0.9, 0.95, 0.99)]


def main():
    print("# Magnitude responses of filter ladders without feedback, from scipy.signal.freqz.")
    print("# Written by make_cascade_response.py; do not edit.")
    for name, stages, weights, gain, pole, input_gain, input_weight, output_gain, shaper in CASES:
        pole = f32(pole)
        gain = f32((1 - pole) / 2) if gain is None else f32(gain)
        weights = [f32(w) for w in weights]
        input_gain, input_weight, output_gain = f32(input_gain), f32(input_weight), f32(output_gain)
        # One stage: gain * (1 + z^-1) / (1 - pole z^-1). Weight k applies to k stages in a row, over the common
        # denominator (1 - pole z^-1)^stages.
        num_stage = np.array([gain, gain])
        den_stage = np.array([1.0, -pole])
        b = np.zeros(stages + 1)
        for k in range(stages + 1):
            term = np.array([weights[k]])
            for _ in range(k):
                term = np.polymul(term, num_stage)
            for _ in range(stages - k):
                term = np.polymul(term, den_stage)
            b = np.polyadd(b, term)
        a = np.array([1.0])
        for _ in range(stages):
            a = np.polymul(a, den_stage)
        b = b * (input_gain * input_weight * output_gain)
        print(f"case {name}")
        print(f"stages {stages}")
        print("weights " + " ".join(f"{w:.9g}" for w in weights))
        print(f"stage {gain:.9g} {pole:.9g}")
        print(f"gains {input_gain:.9g} {input_weight:.9g} {output_gain:.9g}")
        if shaper is None:
            print("shaper none")
        else:
            hp_pole, hp_gain, _ = one_pole(shaper[0], 44100.0)
            lp_pole, _, lp_gain = one_pole(shaper[1], 44100.0)
            mix_high, mix_low = f32(shaper[2]), f32(shaper[3])
            print(f"shaper {hp_gain:.9g} {hp_pole:.9g} {lp_gain:.9g} {lp_pole:.9g} {mix_high:.9g} {mix_low:.9g}")
            hp_b, hp_a = np.array([hp_gain, -hp_gain]), np.array([1.0, -hp_pole])
            lp_b, lp_a = np.array([lp_gain, lp_gain]), np.array([1.0, -lp_pole])
            # mixHigh * HP + mixLow * HP * LP over the denominator of both.
            sb = np.polyadd(mix_high * np.polymul(hp_b, lp_a), mix_low * np.polymul(hp_b, lp_b))
            sa = np.polymul(hp_a, lp_a)
            b, a = np.polymul(b, sb), np.polymul(a, sa)
        _, h = freqz(b, a, worN=np.array(OMEGAS, dtype=np.float64))
        for w, value in zip(OMEGAS, h):
            print(f"point {w:.9g} {abs(value):.12g}")
        print("end")


if __name__ == "__main__":
    main()
