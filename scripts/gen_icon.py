#!/usr/bin/env python3
# Draws assets/rx7300-programmer.png, the program icon (run from the top of
# the tree).
import math
import subprocess


def arc(cx, cy, r, a0, a1, colour):
    out = ["-stroke", colour]
    steps = 40
    for k in range(steps):
        t0 = math.radians(a0 + (a1 - a0) * k / steps)
        t1 = math.radians(a0 + (a1 - a0) * (k + 1) / steps)
        out += ["-draw", "line %.1f,%.1f %.1f,%.1f" % (cx + r * math.cos(t0), cy + r * math.sin(t0),
                                                        cx + r * math.cos(t1), cy + r * math.sin(t1))]
    return out


cmd = ["convert", "-size", "256x256", "xc:none",
       "-fill", "#161B22", "-stroke", "#30363D", "-strokewidth", "6",
       "-draw", "roundrectangle 12,12 244,244 40,40",
       "-strokewidth", "16", "-fill", "none",
       *arc(128, 132, 80, 135, 270, "#00CCFF"), *arc(128, 132, 80, 270, 405, "#FF5C5C"),
       "-stroke", "#E6EDF3", "-strokewidth", "10", "-draw", "line 128,132 176,92",
       "-fill", "#E6EDF3", "-stroke", "none", "-draw", "circle 128,132 140,132",
       "-font", "DejaVu-Sans-Bold", "-pointsize", "30", "-draw", "text 72,232 'RX7300'",
       "assets/rx7300-programmer.png"]
subprocess.run(cmd, check=True)
