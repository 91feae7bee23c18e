"""The program icon: one 48 x 48 image at 32 bits per pixel in a Windows icon file.

The image is stored as a bitmap icon image, not as PNG: a BITMAPINFOHEADER whose height counts
the colour bitmap and the mask together (96), the BGRA rows bottom-up, then the 1-bit mask with
its rows padded to 32 bits. 40 + 48 * 48 * 4 + 48 * 8 = 9,640 bytes.
"""
import struct

SIZE = 48


def encode_icon(img):
    img = img.convert("RGBA")
    assert img.size == (SIZE, SIZE)
    xor = bytearray()
    mask = bytearray()
    for y in range(SIZE - 1, -1, -1):
        row_mask = bytearray(8)
        for x in range(SIZE):
            r, g, b, a = img.getpixel((x, y))
            xor += bytes((b, g, r, a))
            if a == 0:
                row_mask[x // 8] |= 0x80 >> (x % 8)
        mask += row_mask
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(xor) + len(mask),
                         0, 0, 0, 0)
    image = header + bytes(xor) + bytes(mask)
    assert len(image) == 9640
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return icondir + entry + image
