"""The fortune pictures: the initial photo, the corner figure, the cards, the strip, the open
button and the picture of the program icon."""
import math

from PIL import Image, ImageChops, ImageDraw, ImageFilter

import draw
from draw import (CREAM, DARK_GOLD, DARK_RED, DEEP_RED, GOLD, INK, IVORY, LIGHT_GOLD, RED)


def _medallion(img, cx, cy, r, ring, text_colour, face):
    size = img.size
    disc = draw.ellipse_mask(size, [cx - r, cy - r, cx + r, cy + r])
    draw.fill(img, disc, face)
    draw.fill(img, draw.outline(disc, ring), GOLD)
    inner = draw.ellipse_mask(size, [cx - r + ring * 2.5, cy - r + ring * 2.5,
                                     cx + r - ring * 2.5, cy + r - ring * 2.5])
    draw.fill(img, draw.outline(inner, max(1, ring // 2)), GOLD)
    fu = draw.fit_text_mask("福", "kai", int(r * 1.25), int(r * 1.25))
    draw.paste_centred(img, text_colour, fu, cx, cy + r * 0.02)


def initial_photo():
    """176 x 176, opaque: a red square of paper with a gold diamond and a gold 福."""
    s = 176
    img = draw.radial_gradient((s, s), (88, 80), 130, (222, 40, 56), (150, 10, 28))
    d = ImageDraw.Draw(img)
    d.rectangle([6, 6, s - 7, s - 7], outline=GOLD, width=2)
    d.rectangle([11, 11, s - 12, s - 12], outline=DARK_GOLD, width=1)
    for cx, cy, a in ((11, 11, 0), (s - 12, 11, 90), (s - 12, s - 12, 180), (11, s - 12, 270)):
        d.arc([cx - 10, cy - 10, cx + 10, cy + 10], a, a + 90, fill=GOLD, width=2)
    dia = draw.polygon_mask((s, s), draw.diamond(88, 88, 70))
    draw.fill(img, dia, (214, 34, 50, 255))
    draw.fill(img, draw.outline(dia, 2), GOLD)
    small = draw.polygon_mask((s, s), draw.diamond(88, 88, 63))
    draw.fill(img, draw.outline(small, 1), DARK_GOLD)
    fu = draw.fit_text_mask("福", "kai", 86, 86)
    draw.paste_centred(img, (90, 0, 10, 150), fu.filter(ImageFilter.GaussianBlur(2)), 90, 91)
    gold = draw.vertical_gradient(fu.size, (255, 232, 150), (220, 160, 50))
    draw.paste_centred(img, gold, fu, 88, 88)
    return img


def _figure(scale):
    """The lucky child of the corner, drawn `scale` times larger."""
    w, h = 125 * scale, 150 * scale
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    S = scale
    skin, hair = (255, 222, 196), (40, 28, 30)
    # Robe: a bell of red with a gold hem and collar.
    d.chord([8 * S, 86 * S, 117 * S, 200 * S], 180, 360, fill=RED)
    d.rectangle([8 * S, 142 * S, 117 * S, 150 * S], fill=RED)
    d.rectangle([8 * S, 140 * S, 117 * S, 146 * S], fill=GOLD)
    d.arc([34 * S, 74 * S, 91 * S, 102 * S], 0, 180, fill=GOLD, width=4 * S)
    # Head with two buns tied with red ribbons.
    for bx in (30, 95):
        d.ellipse([(bx - 13) * S, 8 * S, (bx + 13) * S, 34 * S], fill=hair)
        d.ellipse([(bx - 5) * S, 26 * S, (bx + 5) * S, 36 * S], fill=RED)
    d.ellipse([28 * S, 20 * S, 97 * S, 86 * S], fill=skin)
    d.chord([28 * S, 18 * S, 97 * S, 70 * S], 180, 360, fill=hair)
    d.polygon([(50 * S, 30 * S), (62 * S, 46 * S), (75 * S, 30 * S)], fill=hair)
    # A happy face: closed eyes, rosy cheeks, an open smile.
    for ex in (48, 77):
        d.arc([(ex - 6) * S, 50 * S, (ex + 6) * S, 60 * S], 200, 340, fill=hair, width=2 * S)
    for cx in (40, 85):
        d.ellipse([(cx - 7) * S, 60 * S, (cx + 7) * S, 70 * S], fill=(255, 160, 160))
    d.chord([54 * S, 62 * S, 71 * S, 78 * S], 0, 180, fill=(200, 40, 50))
    # The diamond sign held in front, with the hands at its sides.
    cx, cy, r = 62.5, 116, 27
    d.polygon([((cx + x) * S, (cy + y) * S) for x, y in ((0, -r), (r, 0), (0, r), (-r, 0))],
              fill=GOLD)
    r2 = r - 4
    d.polygon([((cx + x) * S, (cy + y) * S) for x, y in ((0, -r2), (r2, 0), (0, r2), (-r2, 0))],
              fill=(214, 30, 46))
    for hx in (cx - r - 2, cx + r + 2):
        d.ellipse([(hx - 7) * S, (cy - 7) * S, (hx + 7) * S, (cy + 7) * S], fill=skin)
    return img


def corner_figure(halo):
    """125 x 150: the lucky child with a 福 sign, on a soft gold glow reaching `halo` pixels."""
    fig = _figure(4).resize((125, 150), Image.Resampling.BOX)
    fu = draw.fit_text_mask("福", "kai", 26, 26)
    draw.paste_centred(fig, LIGHT_GOLD, fu, 62.5, 116.5)
    silhouette = fig.getchannel("A").point(lambda v: 255 if v else 0)
    soft = silhouette.filter(ImageFilter.GaussianBlur(halo)).point(lambda v: v * 110 // 255)
    img = Image.new("RGBA", fig.size, (0, 0, 0, 0))
    draw.fill(img, soft, (255, 214, 120))
    img.alpha_composite(fig)
    return img


def card_closed():
    """560 x 800, shown at 224 x 320: a red fortune envelope, closed.

    The caption (card rows 105-145 at display size) and the strip (155-168) sit on a cream panel,
    the open button (185-265) on a gold halo lower down.
    """
    w, h = 560, 800
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    shape = draw.rounded_mask((w, h), [0, 0, w - 1, h - 1], 30, scale=2)
    draw.fill_layer(img, shape, draw.vertical_gradient((w, h), (220, 34, 54), (170, 12, 34)))
    border = draw.rounded_mask((w, h), [18, 18, w - 19, h - 19], 20, scale=2)
    draw.fill(img, draw.outline(border, 5), GOLD)
    inner = draw.rounded_mask((w, h), [32, 32, w - 33, h - 33], 12, scale=2)
    draw.fill(img, draw.outline(inner, 2), DARK_GOLD)
    # The flap, a darker arch over the top with a gold edge.
    flap = Image.new("L", (w * 2, h * 2), 0)
    ImageDraw.Draw(flap).ellipse([-200 * 2, -420 * 2, (w + 200) * 2, 240 * 2], fill=255)
    flap = ImageChops.multiply(flap.resize((w, h), Image.Resampling.BOX), inner)
    draw.fill(img, flap, (176, 14, 36, 255))
    draw.fill(img, draw.outline(flap, 4), GOLD)
    _medallion(img, 280, 122, 78, 5, LIGHT_GOLD, (200, 24, 44))
    # The cream panel for the caption and the strip.
    panel = draw.rounded_mask((w, h), [52, 252, w - 53, 440], 26, scale=2)
    draw.fill_layer(img, panel, draw.vertical_gradient((w, h), (255, 246, 226), (248, 226, 184)))
    draw.fill(img, draw.outline(panel, 4), GOLD)
    for x in (72, w - 73):
        draw.fill(img, draw.polygon_mask((w, h), draw.diamond(x, 346, 10)), RED)
    # A gold halo for the open button and clouds along the bottom.
    halo = draw.ellipse_mask((w, h), [280 - 124, 562 - 124, 280 + 124, 562 + 124])
    draw.fill(img, draw.outline(halo, 3), (236, 180, 80, 200))
    ring = draw.ellipse_mask((w, h), [280 - 110, 562 - 110, 280 + 110, 562 + 110])
    draw.fill(img, ring, (236, 60, 70, 90))
    clouds = Image.new("L", (w * 2, h * 2), 0)
    cd = ImageDraw.Draw(clouds)
    for cx, cy, r in ((120, 730, 30), (170, 718, 38), (225, 736, 26), (340, 736, 26),
                      (395, 718, 38), (445, 730, 30)):
        cd.arc([(cx - r) * 2, (cy - r) * 2, (cx + r) * 2, (cy + r) * 2], 160, 380, fill=255,
               width=10)
    draw.fill(img, clouds.resize((w, h), Image.Resampling.BOX), GOLD)
    img.putalpha(ImageChops.multiply(img.getchannel("A"), shape))
    return img


def card_opened():
    """224 x 320: the envelope opened, its letter out, showing a big red 福."""
    w, h = 224, 320
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    shape = draw.rounded_mask((w, h), [0, 0, w - 1, h - 1], 12)
    draw.fill_layer(img, shape, draw.vertical_gradient((w, h), (150, 10, 30), (110, 6, 22)))
    # The letter drawn out of the envelope.
    letter = draw.rounded_mask((w, h), [20, 14, w - 21, 250], 8)
    draw.fill(img, letter.filter(ImageFilter.GaussianBlur(4)), (60, 0, 10, 160))
    draw.fill_layer(img, letter, draw.vertical_gradient((w, h), (255, 250, 238), (250, 232, 196)))
    draw.fill(img, draw.outline(letter, 2), GOLD)
    frame = draw.rounded_mask((w, h), [28, 22, w - 29, 242], 5)
    draw.fill(img, draw.outline(frame, 1), DARK_GOLD)
    dia = draw.polygon_mask((w, h), draw.diamond(112, 94, 64))
    draw.fill(img, dia, (214, 30, 46))
    draw.fill(img, draw.outline(dia, 2), GOLD)
    fu = draw.fit_text_mask("福", "kai", 76, 76)
    gold = draw.vertical_gradient(fu.size, (255, 236, 160), (226, 170, 60))
    draw.paste_centred(img, gold, fu, 112, 95)
    wish = draw.fit_text_mask("福气满满", "kai", 120, 26)
    draw.paste_centred(img, DEEP_RED, wish, 112, 178)
    # The envelope's front pocket over the letter's foot.
    pocket = draw.polygon_mask((w, h), [(0, 196), (112, 236), (224, 196), (224, 320), (0, 320)])
    pocket = ImageChops.multiply(pocket, shape)
    draw.fill(img, pocket.filter(ImageFilter.GaussianBlur(3)), (60, 0, 10, 120))
    draw.fill_layer(img, pocket, draw.vertical_gradient((w, h), (226, 40, 58), (176, 14, 36)))
    edge = draw.polygon_mask((w, h), [(0, 196), (112, 236), (224, 196), (224, 201),
                                      (112, 241), (0, 201)])
    draw.fill(img, edge, GOLD)
    seal = draw.ellipse_mask((w, h), [96, 222, 128, 254])
    draw.fill(img, seal, GOLD)
    kai = draw.fit_text_mask("開", "kai", 20, 20)
    draw.paste_centred(img, DEEP_RED, kai, 112, 238)
    words = draw.fit_text_mask("万事如意", "kai", 110, 24)
    draw.paste_centred(img, LIGHT_GOLD, words, 112, 284)
    img.putalpha(ImageChops.multiply(img.getchannel("A"), shape))
    return img


def card_strip(reach):
    """414 x 26, shown at 207 x 13: a gold divider with a diamond at the middle and at each end.

    `reach` is how far the line runs out from the middle on either side.
    """
    w, h = 414, 26
    big = Image.new("L", (w * 4, h * 4), 0)
    d = ImageDraw.Draw(big)
    cy = 13 * 4
    d.rectangle([(207 - reach) * 4, cy - 4, (207 + reach) * 4, cy + 4], fill=255)
    for cx, r in ((207, 10), (207 - reach - 8, 6), (207 + reach + 8, 6), (170, 4), (244, 4)):
        d.polygon([(cx * 4, cy - r * 4), (cx * 4 + r * 4, cy), (cx * 4, cy + r * 4),
                   (cx * 4 - r * 4, cy)], fill=255)
    mask = big.resize((w, h), Image.Resampling.BOX)
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    draw.fill_layer(img, mask, draw.vertical_gradient((w, h), (244, 200, 96), (196, 140, 40)))
    return img


def open_button(state, halo):
    """80 x 80: a round gold coin with 開, on a glow whose reach is `halo` pixels."""
    s = 80
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    r = {"normal": 34, "hover": 34, "pressed": 32.5}[state]
    c = 40
    reach = draw.ellipse_mask((s, s), [c - r - halo, c - r - halo, c + r + halo, c + r + halo])
    glow_colour = {"normal": (150, 40, 30, 70), "hover": (255, 214, 110, 150),
                   "pressed": (90, 6, 16, 110)}[state]
    draw.fill(img, reach.filter(ImageFilter.GaussianBlur(1.2)).point(lambda v: v if v > 3 else 0),
              glow_colour)
    face = {"normal": ((255, 230, 140), (214, 150, 40)),
            "hover": ((255, 244, 180), (236, 176, 60)),
            "pressed": ((232, 190, 96), (184, 120, 30))}[state]
    coin = draw.ellipse_mask((s, s), [c - r, c - r, c + r, c + r])
    draw.fill_layer(img, coin, draw.radial_gradient((s, s), (34, 30), 50, face[0], face[1]))
    draw.fill(img, draw.outline(coin, 2), DARK_GOLD)
    rim = draw.ellipse_mask((s, s), [c - r + 5, c - r + 5, c + r - 5, c + r - 5])
    draw.fill(img, draw.outline(rim, 1), (200, 140, 40))
    kai = draw.fit_text_mask("開", "kai", 36, 36, stroke=1)
    off = 1 if state == "pressed" else 0
    draw.paste_centred(img, (120, 10, 20), kai, c + off, c + off + 1)
    return img


def icon_picture():
    """48 x 48: a red tile with rounded corners and a gold 福."""
    s = 48
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    tile = draw.rounded_mask((s, s), [1, 1, s - 2, s - 2], 9)
    draw.fill_layer(img, tile, draw.radial_gradient((s, s), (20, 18), 40, (232, 50, 62),
                                                    (160, 12, 30)))
    draw.fill(img, draw.outline(tile, 2), GOLD)
    fu = draw.fit_text_mask("福", "kai", 34, 34, stroke=1)
    draw.paste_centred(img, LIGHT_GOLD, fu, 24, 24.5)
    return img
