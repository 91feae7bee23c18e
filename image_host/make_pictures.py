#!/usr/bin/python3
"""Draws the local image host's fortune pictures into pictures/ (committed; run again to redraw).

    /usr/bin/python3 image_host/make_pictures.py

Three dozen designs of 福 that differ in shape, colours, script and size (some of them not
square), each marked with its design number in a corner so that a test or a person can tell
which one the program shows.
"""
import math
import os
import sys

from PIL import Image, ImageDraw, ImageFilter

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "assets", "tool"))

import draw  # noqa: E402

SCHEMES = [  # ground, character, trim
    ((200, 16, 46), (250, 214, 110), (232, 184, 74)),
    ((250, 214, 110), (180, 12, 36), (150, 10, 30)),
    ((214, 36, 50), (40, 20, 20), (250, 220, 140)),
    ((255, 246, 232), (200, 16, 46), (232, 184, 74)),
    ((150, 10, 30), (255, 232, 150), (250, 214, 110)),
    ((246, 160, 170), (170, 10, 40), (255, 240, 220)),
]
SIZES = [(240, 240), (300, 300), (320, 240), (240, 320), (200, 200), (340, 260)]
SHAPES = ["square", "diamond", "circle", "frame"]
SCRIPTS = ["kai", "ming", "hei"]


def design(n):
    ground, ink, trim = SCHEMES[n % len(SCHEMES)]
    # Every design differs from the others in its colours or its size.
    w, h = SIZES[(n // 6) % len(SIZES)]
    shape = SHAPES[(n // 6 + n) % len(SHAPES)]
    script = SCRIPTS[(n // 2 + n // 6) % len(SCRIPTS)]
    upside_down = n % 7 == 3   # 倒福: the fortune has arrived
    img = Image.new("RGBA", (w, h), ground + (255,))
    d = ImageDraw.Draw(img)
    m = min(w, h)
    cx, cy = w / 2, h / 2
    if shape == "square":
        d.rectangle([8, 8, w - 9, h - 9], outline=trim, width=4)
        d.rectangle([16, 16, w - 17, h - 17], outline=trim, width=1)
        box = m - 60
    elif shape == "diamond":
        r = m / 2 - 10
        back = tuple(min(255, c + 24) for c in ground)
        d.polygon(draw.diamond(cx, cy, r), fill=back, outline=trim)
        d.polygon(draw.diamond(cx, cy, r - 8), outline=trim)
        box = int(r * 1.05)
    elif shape == "circle":
        r = m / 2 - 12
        d.ellipse([cx - r, cy - r, cx + r, cy + r], outline=trim, width=5)
        for k in range(12):
            a = k * math.pi / 6
            x, y = cx + (r + 2) * math.cos(a), cy + (r + 2) * math.sin(a)
            if 6 < x < w - 6 and 6 < y < h - 6:
                d.ellipse([x - 4, y - 4, x + 4, y + 4], fill=trim)
        box = int(r * 1.3)
    else:
        for i in range(0, max(w, h), 18):
            d.line([i, 0, 0, i], fill=tuple(max(0, c - 14) for c in ground), width=3)
        d.rounded_rectangle([20, 20, w - 21, h - 21], 18, fill=ground, outline=trim, width=3)
        box = m - 70
    fu = draw.fit_text_mask("福", script, box, box)
    if upside_down:
        fu = fu.rotate(180)
    shadow = fu.filter(ImageFilter.GaussianBlur(3))
    draw.paste_centred(img, (0, 0, 0, 90), shadow, cx + 3, cy + 4)
    draw.paste_centred(img, ink, fu, cx, cy)
    label = draw.text_mask("%02d" % n, "hei", 14)
    draw.paste_centred(img, trim, label, w - 22, h - 18)
    return img.convert("RGB")


def main():
    out = os.path.join(HERE, "pictures")
    os.makedirs(out, exist_ok=True)
    for n in range(36):
        img = design(n).quantize(colors=128, method=Image.Quantize.MEDIANCUT)
        path = os.path.join(out, "fortune_%02d.png" % n)
        img.save(path, optimize=True)
        print(path, img.size, os.path.getsize(path))


if __name__ == "__main__":
    main()
