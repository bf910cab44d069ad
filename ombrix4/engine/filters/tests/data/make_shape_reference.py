#!/usr/bin/python3
"""Writes shape_reference.txt: magnitude responses (dB) of reference designs for the voice filter's high-pass
and band-pass shapes, made of first-order Butterworth sections (bilinear transform with prewarping) at the
corner the cutoff parameter maps 0.5 to (10 x 2200^0.5 Hz).

Each line: shape rate frequency magnitude_dB. Run from this folder: ./make_shape_reference.py
"""
import numpy as np
from scipy import signal

CORNER = 10.0 * 2200.0 ** 0.5
RATES = (44100.0, 48000.0, 96000.0)
# Shape name: (low-pass sections, high-pass sections, gain).
SHAPES = {
    "HP6": (0, 1, 1.0),
    "HP12": (0, 2, 1.0),
    "HP24": (0, 4, 1.0),
    "BP12": (1, 1, 1.0),
    "BP24": (2, 2, 2.0),
}

with open("shape_reference.txt", "w") as out:
    for name, (lows, highs, gain) in SHAPES.items():
        for rate in RATES:
            freqs = np.geomspace(40.0, 0.4 * rate, 40)
            response = np.full(freqs.shape, gain, dtype=complex)
            for kind, count in (("low", lows), ("high", highs)):
                b, a = signal.butter(1, CORNER, btype=kind, fs=rate)
                _, h = signal.freqz(b, a, worN=freqs, fs=rate)
                response *= h ** count
            for f, h in zip(freqs, response):
                out.write(f"{name} {rate:.0f} {f:.6f} {20.0 * np.log10(abs(h)):.6f}\n")
