"""The 18 frames of the opening animation: a glowing white card shape that breaks into shards.

Every pixel gets a moment at which it goes out. The card breaks along the borders of about eighty
shards, the shards farthest from the upper right corner go first and each shard shrinks from its
border before it vanishes, so the last piece left is a small fragment near the upper right
corner. A frame keeps the pixels whose moment lies after its threshold, the threshold chosen so
that the frame's share of transparent pixels is the wanted one; one ordering for all frames means
the share can only grow from frame to frame.
"""
import math
import random

from PIL import Image, ImageFilter

W, H = 225, 300
INSET, RADIUS = 16, 36
HALO = 2.5                     # blur radius of the glow round the burning pieces
GLOW = 11.0                    # reach of the glow beyond the card shape
ANCHOR = (194, 26)             # where the last fragment stays
# Wanted shares of fully transparent pixels, frame_01 to frame_18.
SHARES = [11, 11, 17, 29, 41, 53, 63, 72, 80, 85, 88, 91, 94, 95, 97, 98, 99, 99]
# The remaining glow fades as the opened card shows through; from frame_15 on nothing is opaque.
FADE = [1.0, 1.0, 1.0, 0.98, 0.96, 0.95, 0.94, 0.93, 0.92, 0.91, 0.9, 0.89, 0.88, 0.86,
        0.8, 0.72, 0.62, 0.5]


def _card_distance(x, y):
    """Signed distance to the rounded card shape (negative inside)."""
    cx, cy = W / 2, H / 2
    hx, hy = W / 2 - INSET - RADIUS, H / 2 - INSET - RADIUS
    qx, qy = abs(x + 0.5 - cx) - hx, abs(y + 0.5 - cy) - hy
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - RADIUS


def _shards(rng):
    """Seeds on a jittered grid, and for each pixel its shard and its distance to the shard's edge."""
    cols, rows = 8, 10
    cw, ch = W / cols, H / rows
    seeds = {}
    for j in range(rows):
        for i in range(cols):
            seeds[(i, j)] = ((i + rng.uniform(0.15, 0.85)) * cw, (j + rng.uniform(0.15, 0.85)) * ch)
    shard, edge = [], []
    for y in range(H):
        for x in range(W):
            ci, cj = int(x / cw), int(y / ch)
            near = []
            for dj in (-1, 0, 1):
                for di in (-1, 0, 1):
                    s = seeds.get((ci + di, cj + dj))
                    if s:
                        near.append((math.hypot(x + 0.5 - s[0], y + 0.5 - s[1]), (ci + di, cj + dj)))
            near.sort()
            shard.append(near[0][1])
            edge.append((near[1][0] - near[0][0]) / 2)
    return seeds, shard, edge


def _base_picture():
    """frame_01's colour and alpha per pixel: a white core, warmer towards its glowing rim."""
    glow = GLOW
    colour, alpha, dist = [], [], []
    for y in range(H):
        for x in range(W):
            d = _card_distance(x, y)
            dist.append(d)
            if d <= 0:
                t = min(1.0, -d / 22)
                colour.append((255, int(236 + 19 * t), int(200 + 55 * t)))
                alpha.append(255)
            elif d < glow:
                t = 1 - d / glow
                colour.append((255, 226, 160))
                alpha.append(max(1, int(250 * t * t)) if t * t * 250 >= 0.5 else 0)
            else:
                colour.append((0, 0, 0))
                alpha.append(0)
    return colour, alpha, dist


def make_frames(seed=18):
    rng = random.Random(seed)
    seeds, shard, edge = _shards(rng)
    colour, alpha, dist = _base_picture()
    moment = {}
    for key, (sx, sy) in seeds.items():
        far = math.hypot(sx - ANCHOR[0], sy - ANCHOR[1]) / math.hypot(W, H)
        moment[key] = -far + rng.uniform(-0.08, 0.08)
    moment[min(seeds, key=lambda k: math.hypot(seeds[k][0] - ANCHOR[0],
                                               seeds[k][1] - ANCHOR[1]))] = 1.0
    order = []
    for i in range(W * H):
        if alpha[i] == 0:
            order.append(-1e9)
            continue
        shrink = min(edge[i], 7.0) / 7.0
        rim = max(dist[i], 0) / GLOW
        order.append(moment[shard[i]] + 0.12 * shrink - 0.05 * rim)
    ranked = sorted(order)
    whole = alpha.count(0)      # frame_01 and frame_02 keep the whole glowing shape
    frames = []
    for n, (share, fade) in enumerate(zip(SHARES, FADE)):
        if n < 2:
            threshold, halo = -1e9, None
        else:
            threshold, halo = _cut_with_halo(order, ranked, whole, share)
        frames.append(_frame(n, fade, threshold, halo, order, colour, alpha, dist, edge))
    return frames


def _alive(order, threshold):
    mask = Image.new("L", (W, H))
    mask.putdata([255 if o > threshold else 0 for o in order])
    return mask


def _halo(mask):
    """The soft glow round the pieces still burning; only values of 6 and more are drawn."""
    return mask.filter(ImageFilter.GaussianBlur(HALO)).point(lambda v: v if v >= 6 else 0)


def _cut_with_halo(order, ranked, whole, share):
    """The threshold at which the pieces left and their glow leave `share` percent clear.

    Fewer pieces mean less glow, so the clear share grows with the number of pixels cut and a
    bisection finds the cut.
    """
    target = W * H * share / 100
    lo, hi = whole, W * H - 1
    while lo < hi:
        mid = (lo + hi) // 2
        halo = _halo(_alive(order, ranked[mid - 1]))
        if halo.histogram()[0] < target:
            lo = mid + 1
        else:
            hi = mid
    threshold = ranked[lo - 1]
    return threshold, _halo(_alive(order, threshold))


def _frame(n, fade, threshold, halo, order, colour, alpha, dist, edge):
    span = 0.05
    glow_around = list(halo.getdata()) if halo else None
    cap = 254 if n >= 14 else 255
    px = []
    for i in range(W * H):
        o = order[i]
        if o <= threshold or alpha[i] == 0:
            g = glow_around[i] if glow_around else 0
            px.append((255, 222, 140, max(1, int(g * 0.7 * fade))) if g else (0, 0, 0, 0))
            continue
        r, g, b = colour[i]
        a = alpha[i]
        if n == 1 and edge[i] < 0.9 and dist[i] < 0:
            r, g, b = 250, 196, 96            # the first cracks
        heat = (o - threshold) / span if n >= 2 else 2.0
        if heat < 1.0:
            # Pixels about to go out burn gold and thin out.
            r, g, b = 255, int(206 + 40 * heat), int(110 + 100 * heat)
            a = a * (0.55 + 0.45 * heat)
        a = max(1, min(int(a * fade), cap))
        px.append((r, g, b, a))
    img = Image.new("RGBA", (W, H))
    img.putdata(px)
    return img
