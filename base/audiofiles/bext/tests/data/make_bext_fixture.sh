#!/bin/sh
# Makes bext_libsndfile.wav: 0.1 s of 16-bit stereo silence at 48000 Hz (sox) with a broadcast
# chunk set by libsndfile's sndfile-metadata-set. The values below are what the tests expect.
set -e
sox -n -r 48000 -c 2 -b 16 plain.wav trim 0 0.1
sndfile-metadata-set \
  --bext-description "Take 3, room tone" \
  --bext-originator "Field Recorder" \
  --bext-orig-ref "REF-0042" \
  --bext-orig-date "2015:06:30" \
  --bext-orig-time "12:34:56" \
  --bext-time-ref 96000 \
  --bext-loudness-value -23.5 \
  --bext-loudness-range 7.25 \
  --bext-max-truepeak -1 \
  --bext-max-momentary -18.5 \
  --bext-max-shortterm -20 \
  --bext-coding-hist "A=PCM,F=48000,W=16,M=stereo,T=original" \
  plain.wav bext_libsndfile.wav
rm -f plain.wav
sndfile-info --broadcast bext_libsndfile.wav > bext_libsndfile_info.txt 2>&1 || sndfile-info bext_libsndfile.wav > bext_libsndfile_info.txt
