#!/usr/bin/python3
"""Draws the program's pictures, its icon and its image list into assets/files.

    /usr/bin/python3 assets/tool/make_assets.py [--host HOST] [--sheet contact.png]

Needs Debian's python3-pil and the fonts fonts-arphic-ukai and fonts-wqy-microhei. The files it
writes are committed, so building the program needs none of this.
"""
import argparse
import os
import sys

from PIL import Image, ImageDraw

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cards  # noqa: E402
import chrome  # noqa: E402
import draw  # noqa: E402
import frames  # noqa: E402
import icon  # noqa: E402
import image_list  # noqa: E402
import pngio  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "files")


def indexed(img, bit_depth, with_trns=True, palette_rgba=None, max_alpha=255, dither=False):
    """Encodes a drawing as an indexed PNG; gives the bytes and the picture they show."""
    w, h = img.size
    if palette_rgba is not None:
        idx = pngio.to_palette(img, palette_rgba)
        palette = [c[:3] for c in palette_rgba]
        alphas = [c[3] for c in palette_rgba]
    elif dither:
        idx, palette, alphas = pngio.quantize_dithered(img, 1 << bit_depth)
    else:
        idx, palette, alphas = pngio.quantize(img, 1 << bit_depth, max_alpha)
    shown = pngio.decode_indexed(w, h, idx, palette, alphas if with_trns else None)
    data = pngio.encode_indexed(w, h, idx, palette, bit_depth, alphas if with_trns else None)
    return data, shown


def truecolour(img):
    return pngio.encode_rgba(img), img


def tuned(make, target, candidates):
    """Draws with the candidate parameter whose transparent share lies nearest `target` percent."""
    _, img = draw.best_parameter(make, pngio.transparent_share, target / 100, candidates)
    return img


def pictures():
    out = {}
    out["window_background"] = truecolour(chrome.window_background())
    arm, _ = draw.best_parameter(lambda a: chrome.close_buttons(a)["close_normal"][0],
                                 pngio.transparent_share, 0.92, [x / 10 for x in range(36, 50)])
    for name, (img, palette) in chrome.close_buttons(arm).items():
        out[name] = indexed(img, 4, palette_rgba=palette)
    for name, (img, palette) in chrome.minimise_buttons().items():
        out[name] = indexed(img, 2, with_trns=(name == "minimise_normal"), palette_rgba=palette)
    out["body_background"] = truecolour(chrome.body_background())
    out["initial_photo"] = truecolour(cards.initial_photo())
    out["corner_figure"] = truecolour(tuned(cards.corner_figure, 31, [x / 10 for x in range(15, 40)]))
    out["card_closed"] = indexed(cards.card_closed(), 8, dither=True)
    out["card_opened"] = truecolour(cards.card_opened())
    for state in ("normal", "hover", "pressed"):
        make = lambda halo, s=state: cards.open_button(s, halo)  # noqa: E731
        out["open_" + state] = truecolour(tuned(make, 20, [x / 4 for x in range(0, 28)]))
    out["card_strip_picture"] = indexed(
        tuned(cards.card_strip, 90, range(100, 196, 2)), 8)
    for n, img in enumerate(frames.make_frames(), 1):
        out["frame_%02d" % n] = indexed(img, 8, max_alpha=254 if n >= 15 else 255)
    return out


def contact_sheet(shown, path):
    """All pictures on one sheet, over a checkerboard so that transparency shows."""
    cell_w, cell_h, cols = 300, 330, 6
    rows = (len(shown) + cols - 1) // cols
    sheet = Image.new("RGBA", (cell_w * cols, cell_h * rows), (255, 255, 255, 255))
    d = ImageDraw.Draw(sheet)
    for i, (name, img) in enumerate(shown.items()):
        x0, y0 = (i % cols) * cell_w, (i // cols) * cell_h
        pic = img.copy()
        if pic.size[0] > cell_w - 10 or pic.size[1] > cell_h - 30:
            pic.thumbnail((cell_w - 10, cell_h - 30))
        board = Image.new("RGBA", pic.size)
        bd = ImageDraw.Draw(board)
        for by in range(0, pic.size[1], 8):
            for bx in range(0, pic.size[0], 8):
                shade = 200 if (bx // 8 + by // 8) % 2 else 160
                bd.rectangle([bx, by, bx + 7, by + 7], fill=(shade, shade, shade, 255))
        board.alpha_composite(pic)
        sheet.paste(board, (x0 + 5, y0 + 25))
        d.text((x0 + 5, y0 + 5), "%s %dx%d" % (name, img.size[0], img.size[1]), fill=(0, 0, 0))
    sheet.convert("RGB").save(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="img.tamsel.test", help="host name of the image list")
    parser.add_argument("--sheet", help="also write a contact sheet of every picture here")
    args = parser.parse_args()
    os.makedirs(OUT, exist_ok=True)
    made = pictures()
    for name, (data, shown) in made.items():
        with open(os.path.join(OUT, name + ".png"), "wb") as f:
            f.write(data)
        print("%-20s %4dx%-4d %7d bytes  %5.2f%% transparent" % (
            name, shown.size[0], shown.size[1], len(data),
            100 * pngio.transparent_share(shown)))
    picture = cards.icon_picture()
    with open(os.path.join(OUT, "default_icon.ico"), "wb") as f:
        f.write(icon.encode_icon(picture))
    listing = image_list.make_list(args.host)
    with open(os.path.join(OUT, "image_list.txt"), "wb") as f:
        f.write(listing)
    print("image list: %d bytes" % len(listing))
    if args.sheet:
        shown = {name: s for name, (_, s) in made.items()}
        shown["default_icon"] = picture
        contact_sheet(shown, args.sheet)


if __name__ == "__main__":
    main()
