"""A small PNG writer that controls colour type, bit depth, palette and tRNS exactly.

PIL draws the pictures, but its PNG encoder decides on its own whether to write a tRNS chunk and
which bit depth a palette gets. The window toolkit and the tests rely on each picture's exact
form, so the files are written here chunk by chunk.
"""
import struct
import zlib

from PIL import Image

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def _chunk(kind, data):
    crc = zlib.crc32(kind + data) & 0xFFFFFFFF
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc)


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _filter_rows(rows, bpp):
    """Chooses per row the filter with the smallest sum of absolute values, as libpng does."""
    out = bytearray()
    prev = bytes(len(rows[0]))
    for row in rows:
        candidates = []
        n = len(row)
        sub = bytes((row[i] - (row[i - bpp] if i >= bpp else 0)) & 0xFF for i in range(n))
        up = bytes((row[i] - prev[i]) & 0xFF for i in range(n))
        avg = bytes((row[i] - (((row[i - bpp] if i >= bpp else 0) + prev[i]) >> 1)) & 0xFF
                    for i in range(n))
        paeth = bytes((row[i] - _paeth(row[i - bpp] if i >= bpp else 0, prev[i],
                                       prev[i - bpp] if i >= bpp else 0)) & 0xFF
                      for i in range(n))
        for kind, data in ((0, bytes(row)), (1, sub), (2, up), (3, avg), (4, paeth)):
            cost = sum(v if v < 128 else 256 - v for v in data)
            candidates.append((cost, kind, data))
        cost, kind, data = min(candidates)
        out.append(kind)
        out += data
        prev = row
    return bytes(out)


def _assemble(width, height, colour_type, bit_depth, raw, extra_chunks=()):
    header = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0)
    body = SIGNATURE + _chunk(b"IHDR", header)
    for kind, data in extra_chunks:
        body += _chunk(kind, data)
    body += _chunk(b"IDAT", zlib.compress(raw, 9))
    body += _chunk(b"IEND", b"")
    return body


def encode_rgba(img):
    """Colour type 6, bit depth 8."""
    img = img.convert("RGBA")
    w, h = img.size
    data = img.tobytes()
    rows = [data[y * w * 4:(y + 1) * w * 4] for y in range(h)]
    return _assemble(w, h, 6, 8, _filter_rows(rows, 4))


def encode_indexed(width, height, indices, palette, bit_depth, alphas=None):
    """Colour type 3. `palette` holds (r, g, b) entries; `alphas`, when given, becomes tRNS."""
    if len(palette) > (1 << bit_depth):
        raise ValueError("palette too large for bit depth %d" % bit_depth)
    per_byte = 8 // bit_depth
    rows = []
    for y in range(height):
        line = indices[y * width:(y + 1) * width]
        if bit_depth == 8:
            rows.append(bytes(line))
            continue
        packed = bytearray((width + per_byte - 1) // per_byte)
        for x, v in enumerate(line):
            shift = 8 - bit_depth * (x % per_byte + 1)
            packed[x // per_byte] |= v << shift
        rows.append(bytes(packed))
    chunks = [(b"PLTE", b"".join(bytes(c) for c in palette))]
    if alphas is not None:
        chunks.append((b"tRNS", bytes(alphas[:len(palette)])))
    raw = _filter_rows(rows, 1) if bit_depth == 8 else b"".join(b"\x00" + r for r in rows)
    return _assemble(width, height, 3, bit_depth, raw, chunks)


def transparent_share(img):
    """The share (0..1) of pixels whose alpha is 0."""
    alpha = img.convert("RGBA").getchannel("A")
    return alpha.histogram()[0] / (img.size[0] * img.size[1])


def to_palette(img, palette_rgba):
    """Maps every pixel to the nearest entry of a fixed palette of (r, g, b, a) entries.

    A fully transparent pixel goes to a transparent entry and no other pixel does, so the share
    of transparent pixels stays exactly that of the drawing.
    """
    img = img.convert("RGBA")
    clear = [i for i, c in enumerate(palette_rgba) if c[3] == 0]
    solid = [i for i, c in enumerate(palette_rgba) if c[3] != 0]
    cache = {}
    indices = []
    for px in img.getdata():
        if px[3] == 0:
            indices.append(clear[0])
            continue
        i = cache.get(px)
        if i is None:
            i = min(solid, key=lambda j: sum((a - b) ** 2 for a, b in zip(px, palette_rgba[j])))
            cache[px] = i
        indices.append(i)
    return indices


def quantize(img, colours, max_alpha=255):
    """Reduces a drawing to at most `colours` palette entries, entry 0 being fully transparent.

    The transparent pixels are kept exactly: only pixels of alpha 0 get entry 0, and every other
    entry has an alpha between 1 and `max_alpha`.
    """
    img = img.convert("RGBA")
    w, h = img.size
    pixels = list(img.getdata())
    solid = [p for p in pixels if p[3] != 0]
    fill = solid[0] if solid else (0, 0, 0, 255)
    filled = Image.new("RGBA", (w, h))
    filled.putdata([p if p[3] != 0 else fill for p in pixels])
    q = filled.quantize(colors=colours - 1, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.NONE)
    sums = {}
    for p, i in zip(pixels, q.getdata()):
        if p[3] == 0:
            continue
        s = sums.setdefault(i, [0, 0, 0, 0, 0])
        for k in range(4):
            s[k] += p[k]
        s[4] += 1
    order = sorted(sums)
    remap = {old: new + 1 for new, old in enumerate(order)}
    palette = [(0, 0, 0)]
    alphas = [0]
    for old in order:
        s = sums[old]
        n = s[4]
        palette.append(tuple((s[k] + n // 2) // n for k in range(3)))
        alphas.append(min(max_alpha, max(1, (s[3] + n // 2) // n)))
    indices = [0 if p[3] == 0 else remap[i] for p, i in zip(pixels, q.getdata())]
    return indices, palette, alphas


def decode_indexed(width, height, indices, palette, alphas):
    """The RGBA picture that an indexed encoding shows, for contact sheets and checks."""
    img = Image.new("RGBA", (width, height))
    table = [tuple(palette[i]) + ((alphas[i] if alphas and i < len(alphas) else 255),)
             for i in range(len(palette))]
    img.putdata([table[i] for i in indices])
    return img


def quantize_dithered(img, colours, edge_colours=16):
    """Like quantize, with the opaque pixels dithered so that smooth gradients show no bands.

    Entry 0 is fully transparent; the partly transparent pixels (antialiased edges) get
    `edge_colours` entries of their own, undithered; the opaque ones share the rest.
    """
    img = img.convert("RGBA")
    w, h = img.size
    pixels = list(img.getdata())
    opaque_rgb = Image.new("RGB", (w, h))
    solid = [p for p in pixels if p[3] == 255]
    fill = solid[0][:3] if solid else (0, 0, 0)
    opaque_rgb.putdata([p[:3] if p[3] == 255 else fill for p in pixels])
    budget = colours - 1 - edge_colours
    palette_img = opaque_rgb.quantize(colors=budget, method=Image.Quantize.MEDIANCUT, kmeans=2)
    dithered = opaque_rgb.quantize(palette=palette_img, dither=Image.Dither.FLOYDSTEINBERG)
    main = palette_img.getpalette()[:budget * 3]
    edges = [p for p in pixels if 0 < p[3] < 255]
    edge_idx, edge_pal, edge_alpha = [], [], []
    if edges:
        strip = Image.new("RGBA", (len(edges), 1))
        strip.putdata(edges)
        edge_idx, edge_pal, edge_alpha = quantize(strip, edge_colours + 1)
    palette = [(0, 0, 0)] + edge_pal[1:] + [tuple(main[k * 3:k * 3 + 3]) for k in range(budget)]
    alphas = [0] + edge_alpha[1:] + [255] * budget
    first_main = len(edge_pal)
    indices = []
    edge_iter = iter(edge_idx)
    for p, d in zip(pixels, dithered.getdata()):
        if p[3] == 0:
            indices.append(0)
        elif p[3] < 255:
            indices.append(next(edge_iter))
        else:
            indices.append(first_main + d)
    return indices, palette, alphas
