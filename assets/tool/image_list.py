"""The image list: 873 CRLF-separated picture addresses on one host, 530 of them distinct.

The download worker draws a line at random, so the list's shape decides how often each picture
comes up: the 343 addresses that occur twice come up twice as often as the 187 that occur once.
"""
import random

PREFIX = "fuqi8"
QUERY = "?imageView2/0/format/png"
DISTINCT_JPG, DISTINCT_PNG = 524, 6
REPEATED_JPG, REPEATED_PNG = 338, 5


def address(host, number, extension):
    padded = "%09d" % number
    return "https://%s/%s/%s/%s/%s_%d_s%s%s" % (
        host, padded[0:2], padded[2:4], padded[4:6], PREFIX, number, extension, QUERY)


def picture_numbers(rng, count):
    """Distinct picture numbers of 4 to 7 digits, most of them 7 digits long as on a real host."""
    numbers = set()
    while len(numbers) < count:
        digits = rng.choices((4, 5, 6, 7), weights=(1, 2, 7, 90))[0]
        numbers.add(rng.randrange(10 ** (digits - 1), 10 ** digits))
    return sorted(numbers, key=lambda _: rng.random())


def make_list(host, seed=2217):
    """The list as bytes; the fixed seed makes every run give the same list."""
    rng = random.Random(seed)
    numbers = picture_numbers(rng, DISTINCT_JPG + DISTINCT_PNG)
    extensions = [".jpg"] * DISTINCT_JPG + [".png"] * DISTINCT_PNG
    rng.shuffle(extensions)
    distinct = [address(host, n, e) for n, e in zip(numbers, extensions)]
    jpg = [a for a in distinct if ".jpg?" in a]
    png = [a for a in distinct if ".png?" in a]
    repeated = rng.sample(jpg, REPEATED_JPG) + rng.sample(png, REPEATED_PNG)
    rng.shuffle(repeated)
    return "\r\n".join(distinct + repeated).encode("ascii")
