#!/usr/bin/env python3
# Draws the intro animation (assets/intro/frameNN.png) with ImageMagick: a
# block that warms from cold blue to hot red while a temperature trace is
# drawn across it. Run from the top of the tree.
import math
import subprocess

W, H, N = 480, 270, 32
COLD, HOT = (0, 204, 255), (255, 92, 92)


def mix(a, b, t):
    return "#%02X%02X%02X" % tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


for i in range(N):
    t = i / (N - 1)
    col = mix(COLD, HOT, t)
    # Trace: settles toward the setpoint like the block does.
    pts = []
    steps = int(4 + t * 56)
    for k in range(steps + 1):
        x = 40 + k * 400 / 60
        y = 200 - 120 * (1 - math.exp(-k / 14)) - 4 * math.sin(k / 2.5) * math.exp(-k / 20)
        pts.append("%.1f,%.1f" % (x, y))
    draw = [
        "-fill", "#161B22", "-stroke", "#30363D", "-strokewidth", "2",
        "-draw", "roundrectangle 20,20 460,250 18,18",
        "-stroke", "#30363D", "-strokewidth", "1",
        "-draw", "line 40,80 440,80", "-draw", "line 40,140 440,140", "-draw", "line 40,200 440,200",
        "-fill", "none", "-stroke", col, "-strokewidth", "4",
        *[a for k in range(len(pts) - 1) for a in ("-draw", "line %s %s" % (pts[k], pts[k + 1]))],
        "-fill", col, "-stroke", "none",
        "-draw", "circle %s %.1f,%s" % (pts[-1].replace(",", ","), float(pts[-1].split(",")[0]) + 7, pts[-1].split(",")[1]),
        "-fill", mix(COLD, HOT, t), "-draw", "roundrectangle 330,36 444,66 8,8",
        "-fill", "#0D1117", "-font", "DejaVu-Sans-Bold", "-pointsize", "16",
        "-draw", "text 342,57 '%5.1f \u00b0C'" % (-5 + t * 40),
    ]
    subprocess.run(["convert", "-size", "%dx%d" % (W, H), "xc:#0D1117", *draw,
                    "assets/intro/frame%02d.png" % i], check=True)
