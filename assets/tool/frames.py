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

from PIL import Image

W, H = 225, 300
INSET, RADIUS = 16, 36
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
        # Keep exactly the wanted number of pixels out (ties at the threshold are kept in).
        cut = whole if n < 2 else max(whole, int(round(W * H * share / 100)))
        threshold = ranked[cut - 1] if cut > 0 else -1e9
        span = 0.05
        img = Image.new("RGBA", (W, H))
        px = []
        for i in range(W * H):
            o = order[i]
            if o <= threshold or alpha[i] == 0:
                px.append((0, 0, 0, 0))
                continue
            r, g, b = colour[i]
            a = alpha[i]
            if n == 1 and edge[i] < 0.9 and dist[i] < 0:
                r, g, b = 250, 196, 96            # the first cracks
            heat = (o - threshold) / span if n >= 2 else 2.0
            if heat < 1.0:
                # Pixels about to go out burn gold and thin out.
                r, g, b = 255, int(196 + 40 * heat), int(90 + 100 * heat)
                a = a * (0.45 + 0.55 * heat)
            a = int(a * fade)
            a = max(1, min(a, 254 if n >= 14 else 255))
            px.append((r, g, b, a))
        img.putdata(px)
        frames.append(img)
    return frames
