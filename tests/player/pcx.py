"""Reads the game's 8-bit PCX images (run-length coded, 256-colour palette
at the end): enough to know which colours an image holds. Standard library
only."""
import collections


def read_pcx(path):
    """(width, height, [(r, g, b) or None per pixel]); None where the image
    is see-through (palette index 0 is the game's transparent colour: magenta
    (255, 0, 255))."""
    with open(path, "rb") as f:
        data = f.read()
    if data[0] != 10 or data[3] != 8 or data[65] != 1:
        raise ValueError("%s: not an 8-bit single-plane PCX" % path)
    x0, y0, x1, y1 = (int.from_bytes(data[i:i + 2], "little") for i in (4, 6, 8, 10))
    w, h = x1 - x0 + 1, y1 - y0 + 1
    line = int.from_bytes(data[66:68], "little")
    if data[-769] != 12:
        raise ValueError("%s: no 256-colour palette" % path)
    palette = [tuple(data[-768 + 3 * i:-768 + 3 * i + 3]) for i in range(256)]
    pixels = []
    i = 128
    for _ in range(h):
        row = []
        while len(row) < line:
            b = data[i]
            i += 1
            if b >= 0xC0:
                row.extend([data[i]] * (b & 0x3F))
                i += 1
            else:
                row.append(b)
        pixels.extend(None if palette[c] == (255, 0, 255) else palette[c] for c in row[:w])
    return w, h, pixels


def commonest_colours(path, n, keep=lambda rgb: True):
    """The n colours most of the image's opaque pixels have (among those
    keep accepts)."""
    _, _, pixels = read_pcx(path)
    counts = collections.Counter(p for p in pixels if p is not None and keep(p))
    return [c for c, _ in counts.most_common(n)]


def screen_colour(rgb):
    """The colour a palette entry has on a true-colour screen: the game's
    library keeps 6 bits a channel of a PCX palette and scales them back."""
    return tuple(int((c // 4) * 255 / 63 + 0.5) for c in rgb)
