"""Drawing helpers shared by the program's pictures: colours, fonts, masks, gradients and glows."""
import math

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

# One festive palette for every picture.
RED = (200, 16, 46)
DEEP_RED = (150, 10, 30)
DARK_RED = (110, 8, 22)
GOLD = (232, 184, 74)
LIGHT_GOLD = (250, 222, 140)
DARK_GOLD = (176, 128, 40)
IVORY = (255, 248, 236)
CREAM = (250, 238, 216)
INK = (60, 40, 36)

FONT_FILES = {
    "kai": "/usr/share/fonts/truetype/arphic/ukai.ttc",
    "ming": "/usr/share/fonts/truetype/arphic/uming.ttc",
    "hei": "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
}


def font(kind, size):
    return ImageFont.truetype(FONT_FILES[kind], size)


def text_mask(text, kind, size, stroke=0):
    """An L mask holding `text`, cut to the glyphs' ink."""
    f = font(kind, size)
    box = f.getbbox(text, stroke_width=stroke)
    w, h = box[2] - box[0] + 2 * stroke + 4, box[3] - box[1] + 2 * stroke + 4
    mask = Image.new("L", (w, h), 0)
    ImageDraw.Draw(mask).text((2 + stroke - box[0], 2 + stroke - box[1]), text, font=f, fill=255,
                              stroke_width=stroke, stroke_fill=255)
    return mask.crop(mask.getbbox())


def fit_text_mask(text, kind, box_w, box_h, stroke=0):
    """The largest mask of `text` that fits in box_w x box_h."""
    size = max(box_w, box_h) * 2
    while size > 4:
        m = text_mask(text, kind, size, stroke)
        if m.size[0] <= box_w and m.size[1] <= box_h:
            return m
        size = int(size * 0.95)
    return text_mask(text, kind, 4, stroke)


def paste_centred(base, layer_or_colour, mask, cx, cy):
    """Paints `mask` (an L image) centred on (cx, cy) with a colour or a same-sized layer."""
    x, y = int(round(cx - mask.size[0] / 2)), int(round(cy - mask.size[1] / 2))
    if isinstance(layer_or_colour, tuple):
        layer = Image.new("RGBA", mask.size, layer_or_colour[:3] + (255,))
    else:
        layer = layer_or_colour
    alpha = mask
    if isinstance(layer_or_colour, tuple) and len(layer_or_colour) == 4:
        alpha = mask.point(lambda v: v * layer_or_colour[3] // 255)
    over = Image.new("RGBA", base.size, (0, 0, 0, 0))
    piece = layer.copy()
    piece.putalpha(alpha)
    over.paste(piece, (x, y))
    base.alpha_composite(over)


def supersampled(size, scale, paint):
    """Runs paint(image, scale) on an image `scale` times larger, then shrinks it smoothly."""
    big = Image.new("RGBA", (size[0] * scale, size[1] * scale), (0, 0, 0, 0))
    paint(big, scale)
    return big.resize(size, Image.Resampling.LANCZOS if scale <= 2 else Image.Resampling.BOX)


def rounded_mask(size, box, radius, scale=4):
    """An antialiased L mask of a rounded rectangle."""
    big = Image.new("L", (size[0] * scale, size[1] * scale), 0)
    ImageDraw.Draw(big).rounded_rectangle([c * scale for c in box], radius * scale, fill=255)
    return big.resize(size, Image.Resampling.BOX)


def ellipse_mask(size, box, scale=4):
    big = Image.new("L", (size[0] * scale, size[1] * scale), 0)
    ImageDraw.Draw(big).ellipse([c * scale for c in box], fill=255)
    return big.resize(size, Image.Resampling.BOX)


def polygon_mask(size, points, scale=4):
    big = Image.new("L", (size[0] * scale, size[1] * scale), 0)
    ImageDraw.Draw(big).polygon([(x * scale, y * scale) for x, y in points], fill=255)
    return big.resize(size, Image.Resampling.BOX)


def diamond(cx, cy, r):
    return [(cx, cy - r), (cx + r, cy), (cx, cy + r), (cx - r, cy)]


def vertical_gradient(size, top, bottom):
    w, h = size
    column = Image.new("RGBA", (1, h))
    for y in range(h):
        t = y / max(1, h - 1)
        column.putpixel((0, y), tuple(int(round(a + (b - a) * t)) for a, b in zip(top, bottom))
                        + (255,))
    return column.resize((w, h))


def radial_gradient(size, centre, radius, inner, outer):
    w, h = size
    img = Image.new("RGBA", size)
    px = []
    for y in range(h):
        for x in range(w):
            t = min(1.0, math.hypot(x - centre[0], y - centre[1]) / radius)
            px.append(tuple(int(round(a + (b - a) * t)) for a, b in zip(inner, outer)) + (255,))
    img.putdata(px)
    return img


def fill(base, mask, colour):
    """Paints `colour` (rgb or rgba) through an L mask of the base's size."""
    layer = Image.new("RGBA", base.size, colour[:3] + (255,))
    alpha = mask if len(colour) == 3 else mask.point(lambda v: v * colour[3] // 255)
    layer.putalpha(alpha)
    base.alpha_composite(layer)


def fill_layer(base, mask, layer):
    layer = layer.copy()
    layer.putalpha(ImageChops.multiply(layer.getchannel("A"), mask))
    base.alpha_composite(layer)


def outline(mask, width):
    """The ring of `width` pixels just inside a mask's edge."""
    inner = mask.filter(ImageFilter.MinFilter(2 * width + 1))
    return ImageChops.subtract(mask, inner)


def glow(mask, radius, strength=1.0):
    """A soft halo around a mask."""
    blurred = mask.filter(ImageFilter.GaussianBlur(radius))
    return blurred.point(lambda v: min(255, int(v * strength)))


def best_parameter(make, share_of, target, candidates):
    """The candidate whose picture's transparent share lies nearest the target, and its picture."""
    best = None
    for c in candidates:
        img = make(c)
        miss = abs(share_of(img) - target)
        if best is None or miss < best[0]:
            best = (miss, c, img)
    return best[1], best[2]
