#!/bin/sh
# Makes the wave fixtures of the opening tests with sox (run from this folder).
set -e
sox -n -r 48000 -b 24 -c 2 sine24.wav synth 0.05 sine 440 sine 660 gain -3
sox -n -r 44100 -b 16 -c 1 sine16.wav synth 0.02 sine 1000 gain -6
