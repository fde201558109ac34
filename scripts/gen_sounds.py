#!/usr/bin/env python3
# Writes "assets/Get Ready.wav": a short rising two-note chime (run from the
# top of the tree).
import math
import struct
import wave

RATE = 22050
notes = [(659.25, 0.0, 0.35), (987.77, 0.18, 0.6)]  # E5 then B5
length = 0.8
frames = bytearray()
for n in range(int(RATE * length)):
    t = n / RATE
    v = 0.0
    for freq, start, dur in notes:
        if start <= t < start + dur:
            u = t - start
            env = min(1.0, u / 0.01) * math.exp(-u * 5.0)
            v += 0.35 * env * (math.sin(2 * math.pi * freq * u) + 0.3 * math.sin(4 * math.pi * freq * u))
    frames += struct.pack("<h", int(max(-1.0, min(1.0, v)) * 32000))
with wave.open("assets/Get Ready.wav", "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(RATE)
    w.writeframes(bytes(frames))
