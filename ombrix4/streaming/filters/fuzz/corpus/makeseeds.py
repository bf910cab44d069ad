# Writes the seeds of the psolamarks fuzz target: pitch-mark blocks as the PSOLA stream filter writes them
# (header 0, 1, 0, 0; 24-byte records of position, period, transient measure, voicing, two spare words),
# one in the other byte order and one with a trailing partial record.
import os
import struct

here = os.path.join(os.path.dirname(__file__), "psolamarks")


def block(order, marks, tail=b""):
    head = bytes([0 if order == "<" else 1, 1, 0, 0])
    body = b"".join(struct.pack(order + "iffff f", p, per, tr, 1.0, 0.0, 0.0) for p, per, tr in marks)
    return head + body + tail


tone = [(50 + 200 * i, 200.0, 0.9 if i == 0 else 0.02) for i in range(40)]
with open(os.path.join(here, "tone.bin"), "wb") as f:
    f.write(block("<", tone))
with open(os.path.join(here, "swapped.bin"), "wb") as f:
    f.write(block(">", tone[:10]))
with open(os.path.join(here, "partial.bin"), "wb") as f:
    f.write(block("<", tone[:3], b"\x01\x02\x03"))
with open(os.path.join(here, "empty.bin"), "wb") as f:
    f.write(block("<", []))
