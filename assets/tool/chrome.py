"""The window's own pictures: its background, the body background and the two title buttons."""
import math

from PIL import Image, ImageDraw, ImageFilter

import draw
from draw import DARK_GOLD, GOLD, IVORY, LIGHT_GOLD, RED

BUTTON = (30, 27)
GLYPH = (122, 62, 56)           # the close and minimise glyphs on the title band


def window_background():
    """154 x 155, drawn nine-grid with the corners (44, 69) and (92, 63) kept at their size.

    Only the title band (top 34 rows) and the bottom band (last 34 rows) stay visible around the
    body background, so the ornaments sit there, inside the unscaled corners.
    """
    w, h = 154, 155
    img = draw.vertical_gradient((w, h), (255, 246, 232), (252, 238, 218))
    d = ImageDraw.Draw(img)
    band = draw.vertical_gradient((w, 34), (255, 241, 222), (251, 231, 204))
    img.paste(band, (0, 0))
    d.rectangle([0, 0, w - 1, 2], fill=RED)
    d.line([0, 3, w - 1, 3], fill=(226, 150, 96))
    d.line([0, 33, w - 1, 33], fill=(228, 196, 140))
    bottom = draw.vertical_gradient((w, 34), (251, 233, 208), (255, 242, 224))
    img.paste(bottom, (0, h - 34))
    d.rectangle([0, h - 3, w - 1, h - 1], fill=RED)
    # A faint auspicious cloud behind the credit line in the lower right corner: arches on a
    # base line, curled at both ends.
    clouds = Image.new("L", (w * 4, h * 4), 0)
    cd = ImageDraw.Draw(clouds)
    base = 147
    for cx, r in ((104, 6), (118, 10), (134, 8)):
        cd.arc([(cx - r) * 4, (base - r) * 4, (cx + r) * 4, (base + r) * 4], 180, 360,
               fill=255, width=5)
    cd.line([94 * 4, base * 4, 146 * 4, base * 4], fill=255, width=5)
    for cx, a0, a1 in ((94, 90, 360), (146, 180, 450)):
        cd.arc([(cx - 4) * 4, (base - 8) * 4, (cx + 4) * 4, base * 4], a0, a1, fill=255, width=5)
    clouds = clouds.resize((w, h), Image.Resampling.BOX)
    draw.fill(img, clouds, (232, 200, 150, 170))
    # A small red diamond seal with a gold 福 before the title.
    seal = draw.polygon_mask((w, h), draw.diamond(14.5, 17.5, 11))
    draw.fill(img, seal, RED)
    draw.fill(img, draw.outline(seal, 1), (236, 178, 80))
    fu = draw.fit_text_mask("福", "hei", 12, 12)
    draw.paste_centred(img, LIGHT_GOLD, fu, 14.5, 17.5)
    # A thin frame line round the whole window.
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, w - 1, h - 1], outline=(178, 40, 40))
    return img.convert("RGBA")


def body_background():
    """266 x 189, shown stretched to 451 x 382: drawn at that size and shrunk, so it stretches back."""
    W, H = 451, 382
    img = draw.vertical_gradient((W, H), (255, 247, 235), (250, 230, 206))
    pattern = Image.new("L", (W * 2, H * 2), 0)
    pd = ImageDraw.Draw(pattern)
    # A calm lattice of small plum blossoms.
    for row in range(9):
        for col in range(10):
            cx = col * 50 + (25 if row % 2 else 0) + 8
            cy = row * 46 + 12
            for k in range(5):
                a = k * 2 * math.pi / 5 - math.pi / 2
                px, py = cx + 4.2 * math.cos(a), cy + 4.2 * math.sin(a)
                pd.ellipse([(px - 3) * 2, (py - 3) * 2, (px + 3) * 2, (py + 3) * 2], outline=255,
                           width=2)
    pattern = pattern.resize((W, H), Image.Resampling.BOX)
    draw.fill(img, pattern, (236, 196, 150, 70))
    # Gentle waves along the bottom.
    waves = Image.new("L", (W * 2, H * 2), 0)
    wd = ImageDraw.Draw(waves)
    for ring in range(3):
        y0 = H - 10 - ring * 14
        for i in range(-1, W // 28 + 2):
            cx = i * 28 + (14 if ring % 2 else 0)
            for r in (14, 10, 6):
                wd.arc([(cx - r) * 2, (y0 - r) * 2, (cx + r) * 2, (y0 + r) * 2], 180, 360,
                       fill=255, width=2)
    waves = waves.resize((W, H), Image.Resampling.BOX)
    fade = draw.vertical_gradient((W, H), (0, 0, 0), (255, 255, 255)).getchannel("R")
    fade = fade.point(lambda v: max(0, (v - 150) * 255 // 105))
    from PIL import ImageChops
    draw.fill(img, ImageChops.multiply(waves, fade), (226, 170, 100, 120))
    return img.resize((266, 189), Image.Resampling.LANCZOS).convert("RGBA")


def _cross(size, arm, thickness, offset=(0, 0), scale=8):
    w, h = size
    big = Image.new("L", (w * scale, h * scale), 0)
    d = ImageDraw.Draw(big)
    cx, cy = (w / 2 + offset[0]) * scale, (h / 2 + offset[1]) * scale
    a = arm * scale
    d.line([cx - a, cy - a, cx + a, cy + a], fill=255, width=int(thickness * scale))
    d.line([cx - a, cy + a, cx + a, cy - a], fill=255, width=int(thickness * scale))
    return big.resize(size, Image.Resampling.BOX)


def _blend(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def _glyph_picture(bg, fg, mask, levels):
    """Paints the glyph mask in `fg` over `bg` (None: transparent) and gives the palette used."""
    w, h = mask.size
    img = Image.new("RGBA", (w, h))
    px = []
    for v in mask.getdata():
        if bg is None:
            px.append(fg + (v,))
        else:
            px.append(_blend(bg, fg, v / 255) + (255,))
    img.putdata(px)
    if bg is None:
        palette = [(0, 0, 0, 0)] + [fg + (int(round(255 * (k + 1) / (levels - 1))),)
                                    for k in range(levels - 1)]
    else:
        palette = [_blend(bg, fg, k / (levels - 1)) + (255,) for k in range(levels)]
    return img, palette


def close_buttons(arm=4.6):
    """The close button in its three states: a plain cross, then white on red when hovered.

    `arm` is half the cross's width; it sets how much of the normal picture is clear.
    """
    normal_mask = _cross(BUTTON, arm, 1.55)
    normal = _glyph_picture(None, GLYPH, normal_mask, 16)
    hover = _glyph_picture((214, 44, 52), (255, 255, 255), normal_mask, 16)
    pressed_mask = _cross(BUTTON, arm, 1.55, offset=(0.5, 0.5))
    pressed = _glyph_picture((158, 18, 32), (255, 226, 226), pressed_mask, 16)
    return {"close_normal": normal, "close_hover": hover, "close_pressed": pressed}


def _dash(size, offset=0):
    mask = Image.new("L", size, 0)
    ImageDraw.Draw(mask).rectangle([10 + offset, 14 + offset, 19 + offset, 15 + offset], fill=255)
    return mask


def minimise_buttons():
    """The minimise button: a crisp dash, on a warm grey square when hovered or pressed."""
    normal = _glyph_picture(None, GLYPH, _dash(BUTTON), 2)
    hover = _glyph_picture((234, 216, 194), (96, 50, 44), _dash(BUTTON), 2)
    pressed = _glyph_picture((214, 192, 166), (80, 40, 36), _dash(BUTTON, 1), 2)
    return {"minimise_normal": normal, "minimise_hover": hover, "minimise_pressed": pressed}
