#!/usr/bin/env python3
"""Draws every picture that the program carries in its resource collection.

Run it from anywhere; it rewrites the files next to it:

    image/connction.ICO  image/disconnction.ICO  image/download.ICO
    image/doing.ICO      image/upgrade.ICO       (32 x 32, 4 bits per pixel)
    image/folder.ico     (32 x 32, 24 bits per pixel)
    image/logo.png       (461 x 125, 8-bit RGBA)
    logo.icns            (16 x 16 and 32 x 32 with their masks)
    desktop/varnelo-utility-48.png, desktop/varnelo-utility-128.png
                         (the application icon for the desktop's menu)

Only the Python standard library is used, and the output depends on nothing
but this file, so running it twice gives the same bytes.
"""

import math
import pathlib
import struct
import zlib

HERE = pathlib.Path(__file__).resolve().parent

# Status icons and the folder icon carry a one-bit mask, so their edge pixels
# are blended against the light grey of a typical window background instead of
# staying fringed.
MATTE = (240, 240, 240)


# --------------------------------------------------------------------------
# Shapes: each knows its bounding box and whether a point lies inside it.
# Coordinates are continuous; pixel (i, j) covers [i, i+1) x [j, j+1).

class Circle:
    def __init__(self, cx, cy, r):
        self.cx, self.cy, self.r = cx, cy, r
        self.bbox = (cx - r, cy - r, cx + r, cy + r)

    def inside(self, x, y):
        dx, dy = x - self.cx, y - self.cy
        return dx * dx + dy * dy <= self.r * self.r


class Ring:
    def __init__(self, cx, cy, r_out, r_in):
        self.outer, self.r_in = Circle(cx, cy, r_out), r_in
        self.bbox = self.outer.bbox

    def inside(self, x, y):
        dx, dy = x - self.outer.cx, y - self.outer.cy
        d2 = dx * dx + dy * dy
        return self.r_in * self.r_in <= d2 <= self.outer.r * self.outer.r


class Rect:
    """Axis-aligned rectangle with optionally rounded corners."""

    def __init__(self, x0, y0, x1, y1, radius=0.0):
        self.x0, self.y0, self.x1, self.y1, self.rad = x0, y0, x1, y1, radius
        self.bbox = (x0, y0, x1, y1)

    def inside(self, x, y):
        if not (self.x0 <= x <= self.x1 and self.y0 <= y <= self.y1):
            return False
        r = self.rad
        if r <= 0:
            return True
        cx = min(max(x, self.x0 + r), self.x1 - r)
        cy = min(max(y, self.y0 + r), self.y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


class Polygon:
    def __init__(self, points):
        self.pts = points
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.bbox = (min(xs), min(ys), max(xs), max(ys))

    def inside(self, x, y):
        # Even-odd rule.
        result = False
        pts = self.pts
        j = len(pts) - 1
        for i in range(len(pts)):
            xi, yi = pts[i]
            xj, yj = pts[j]
            if (yi > y) != (yj > y):
                if x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    result = not result
            j = i
        return result


class Stroke:
    """A polyline drawn with round caps and joins."""

    def __init__(self, points, width):
        self.pts, self.hw = points, width / 2.0
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.bbox = (min(xs) - self.hw, min(ys) - self.hw,
                     max(xs) + self.hw, max(ys) + self.hw)

    def inside(self, x, y):
        hw2 = self.hw * self.hw
        for (ax, ay), (bx, by) in zip(self.pts, self.pts[1:]):
            vx, vy = bx - ax, by - ay
            length2 = vx * vx + vy * vy
            t = 0.0 if length2 == 0 else ((x - ax) * vx + (y - ay) * vy) / length2
            t = min(max(t, 0.0), 1.0)
            dx, dy = x - (ax + t * vx), y - (ay + t * vy)
            if dx * dx + dy * dy <= hw2:
                return True
        return False


class Difference:
    def __init__(self, keep, cut):
        self.keep, self.cut = keep, cut
        self.bbox = keep.bbox

    def inside(self, x, y):
        return self.keep.inside(x, y) and not self.cut.inside(x, y)


class Clip:
    def __init__(self, shape, within):
        self.shape, self.within = shape, within
        self.bbox = shape.bbox

    def inside(self, x, y):
        return self.shape.inside(x, y) and self.within.inside(x, y)


# --------------------------------------------------------------------------
# Canvas with straight (non-premultiplied) RGBA in floats 0..1.

class Canvas:
    def __init__(self, width, height, samples=4):
        self.w, self.h, self.ss = width, height, samples
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]
        step = 1.0 / samples
        self.offsets = [((i + 0.5) * step, (j + 0.5) * step)
                        for j in range(samples) for i in range(samples)]

    def fill(self, shape, colour, alpha=1.0):
        """Paints shape with colour, a tuple of 0..255 or a function (x, y) -> tuple."""
        x0, y0, x1, y1 = shape.bbox
        i0, j0 = max(0, int(math.floor(x0))), max(0, int(math.floor(y0)))
        i1, j1 = min(self.w, int(math.ceil(x1)) + 1), min(self.h, int(math.ceil(y1)) + 1)
        n = len(self.offsets)
        for j in range(j0, j1):
            for i in range(i0, i1):
                hits = sum(1 for ox, oy in self.offsets if shape.inside(i + ox, j + oy))
                if hits:
                    c = colour(i + 0.5, j + 0.5) if callable(colour) else colour
                    self._blend(i, j, c, alpha * hits / n)

    def _blend(self, i, j, c, a):
        p = self.px[j * self.w + i]
        r, g, b = c[0] / 255.0, c[1] / 255.0, c[2] / 255.0
        da = p[3]
        out_a = a + da * (1.0 - a)
        if out_a <= 0:
            return
        for k, s in enumerate((r, g, b)):
            p[k] = (s * a + p[k] * da * (1.0 - a)) / out_a
        p[3] = out_a

    def rgba8(self):
        """Rows top to bottom of (r, g, b, a) in 0..255."""
        return [[tuple(int(round(v * 255)) for v in self.px[j * self.w + i])
                 for i in range(self.w)] for j in range(self.h)]

    def masked(self):
        """Rows of ((r, g, b) or None for transparent), edges blended on MATTE."""
        rows = []
        for row in self.rgba8():
            out = []
            for r, g, b, a in row:
                if a < 128:
                    out.append(None)
                else:
                    f = a / 255.0
                    out.append(tuple(int(round(c * f + m * (1 - f)))
                                     for c, m in zip((r, g, b), MATTE)))
            rows.append(out)
        return rows


def mix(c1, c2, t):
    return tuple(int(round(a + (b - a) * t)) for a, b in zip(c1, c2))


def vertical(top_colour, bottom_colour, y_top, y_bottom):
    span = float(y_bottom - y_top)

    def colour(_x, y):
        return mix(top_colour, bottom_colour, min(max((y - y_top) / span, 0.0), 1.0))
    return colour


# --------------------------------------------------------------------------
# Status icons: a coloured disc with a white glyph, one colour per state.

WHITE = (255, 255, 255)


def status_disc(cv, base):
    light, dark = mix(base, WHITE, 0.35), mix(base, (0, 0, 0), 0.35)
    cv.fill(Circle(16, 16, 15.0), dark)
    cv.fill(Circle(16, 16, 13.8), vertical(light, base, 3, 27))
    return dark


def plug(cv, x_body, gap, colour):
    """A plug on the left and a socket on the right, gap pixels apart."""
    cv.fill(Rect(3, 14.8, x_body, 17.2), colour)                     # cable
    cv.fill(Rect(x_body, 10.5, x_body + 6, 21.5, 1.5), colour)        # plug body
    prong_end = x_body + 9
    cv.fill(Rect(x_body + 6, 12.3, prong_end, 14.3), colour)
    cv.fill(Rect(x_body + 6, 17.7, prong_end, 19.7), colour)
    s0 = prong_end + gap
    cv.fill(Rect(s0, 10.5, s0 + 6, 21.5, 1.5), colour)                # socket
    cv.fill(Rect(s0 + 6, 14.8, 29, 17.2), colour)                     # its cable


def icon_disconnected():
    cv = Canvas(32, 32)
    status_disc(cv, (206, 40, 40))
    plug(cv, 5, 4.5, WHITE)
    return cv


def icon_connected():
    cv = Canvas(32, 32)
    status_disc(cv, (40, 160, 60))
    plug(cv, 7, -2, WHITE)
    return cv


def icon_download():
    cv = Canvas(32, 32)
    status_disc(cv, (40, 100, 210))
    cv.fill(Rect(13, 5.5, 19, 15), WHITE)
    cv.fill(Polygon([(7.5, 14), (24.5, 14), (16, 23)]), WHITE)
    cv.fill(Rect(8, 24.5, 24, 27, 1.0), WHITE)
    return cv


def icon_doing():
    cv = Canvas(32, 32)
    dark = status_disc(cv, (232, 150, 20))
    cv.fill(Rect(9, 5.5, 23, 8, 1.0), WHITE)
    cv.fill(Rect(9, 24, 23, 26.5, 1.0), WHITE)
    cv.fill(Polygon([(10.5, 8), (21.5, 8), (17.3, 16), (21.5, 24),
                     (10.5, 24), (14.7, 16)]), WHITE)
    cv.fill(Polygon([(12.6, 10.5), (19.4, 10.5), (16, 15.2)]), dark)   # sand above
    cv.fill(Polygon([(16, 18.5), (20.2, 22.8), (11.8, 22.8)]), dark)   # sand below
    cv.fill(Rect(15.5, 15.2, 16.5, 18.5), dark)                        # falling grain
    return cv


def icon_upgrade():
    cv = Canvas(32, 32)
    dark = status_disc(cv, (128, 60, 190))
    cv.fill(Rect(9.5, 9.5, 22.5, 22.5, 1.5), WHITE)                    # the chip
    for k in range(3):
        p = 11.5 + k * 3.8
        cv.fill(Rect(p, 6, p + 1.6, 9.5), WHITE)                       # pins, top
        cv.fill(Rect(p, 22.5, p + 1.6, 26), WHITE)                     # bottom
        cv.fill(Rect(6, p, 9.5, p + 1.6), WHITE)                       # left
        cv.fill(Rect(22.5, p, 26, p + 1.6), WHITE)                     # right
    cv.fill(Polygon([(16, 11.5), (20.5, 16.5), (11.5, 16.5)]), dark)   # arrow up
    cv.fill(Rect(14.5, 16, 17.5, 20.5), dark)
    return cv


def icon_folder():
    cv = Canvas(32, 32)
    outline, back, front_top, front_bottom = (150, 100, 20), (214, 160, 50), \
        (255, 215, 110), (236, 172, 40)
    cv.fill(Rect(1.5, 4.5, 13.5, 10, 2.0), outline)                    # tab
    cv.fill(Rect(2.5, 5.5, 12.5, 10, 1.5), back)
    cv.fill(Rect(1.5, 7.5, 30.5, 27.5, 2.0), outline)                  # back panel
    cv.fill(Rect(2.5, 8.5, 29.5, 26.5, 1.5), back)
    cv.fill(Rect(5, 10, 27, 20), (250, 250, 245))                      # a sheet
    cv.fill(Rect(7, 12.5, 22, 13.3), (180, 180, 190))
    cv.fill(Rect(7, 15, 25, 15.8), (180, 180, 190))
    cv.fill(Polygon([(1.0, 13.5), (31.0, 13.5), (30.5, 27.5), (1.5, 27.5)]), outline)
    cv.fill(Polygon([(2.2, 14.5), (29.8, 14.5), (29.4, 26.5), (2.6, 26.5)]),
            vertical(front_top, front_bottom, 14.5, 26.5))
    cv.fill(Rect(2.6, 14.6, 29.6, 15.4), WHITE, 0.45)                  # rim light
    return cv


# --------------------------------------------------------------------------
# The mark (logo and application icon): a globe with a recorded track ending
# in a location pin.

def draw_mark(cv, cx, cy, r):
    s = r / 50.0

    def p(x, y):
        return (cx + x * s, cy + y * s)

    cv.fill(Circle(cx, cy, r), (20, 60, 120))
    cv.fill(Circle(cx, cy, r - 2.5 * s), vertical((70, 150, 230), (25, 85, 170),
                                                  cy - r, cy + r))
    globe = Circle(cx, cy, r - 2.5 * s)
    grid = (150, 200, 245)
    for lat in (-24, 0, 24):                                      # parallels
        half = math.sqrt(max(0.0, 47.5 ** 2 - lat ** 2))
        cv.fill(Clip(Rect(cx - half * s, cy + (lat - 0.9) * s, cx + half * s,
                          cy + (lat + 0.9) * s), globe), grid, 0.8)
    cv.fill(Clip(Ring(cx, cy, 30 * s, 28.2 * s), globe), grid, 0.8)     # meridian
    cv.fill(Clip(Rect(cx - 0.9 * s, cy - r, cx + 0.9 * s, cy + r), globe), grid, 0.8)
    track = [p(-34, 22), p(-20, 8), p(-4, 18), p(8, 0), p(4, -14), p(16, -22)]
    cv.fill(Stroke(track, 6.5 * s), (255, 255, 255))
    for pt in track[:-1]:
        cv.fill(Circle(pt[0], pt[1], 5.0 * s), (255, 255, 255))
        cv.fill(Circle(pt[0], pt[1], 2.6 * s), (40, 100, 190))
    tip = track[-1]
    head = (tip[0], tip[1] - 15 * s)
    pin_red = (220, 45, 45)
    cv.fill(Polygon([tip, (head[0] - 8.6 * s, head[1] + 4.5 * s),
                     (head[0] + 8.6 * s, head[1] + 4.5 * s)]), pin_red)
    cv.fill(Circle(head[0], head[1], 10 * s), pin_red)
    cv.fill(Circle(head[0], head[1], 4.2 * s), (255, 255, 255))


# A small pixel font: just the letters of the product name, 7 rows high.
GLYPHS = {
    "V": ["X...X", "X...X", "X...X", "X...X", ".X.X.", ".X.X.", "..X.."],
    "a": [".....", ".....", ".XXX.", "....X", ".XXXX", "X...X", ".XXXX"],
    "r": ["....", "....", "X.XX", "XX..", "X...", "X...", "X..."],
    "n": [".....", ".....", "XXXX.", "X...X", "X...X", "X...X", "X...X"],
    "e": [".....", ".....", ".XXX.", "X...X", "XXXXX", "X....", ".XXX."],
    "l": ["XX.", ".X.", ".X.", ".X.", ".X.", ".X.", "XXX"],
    "o": [".....", ".....", ".XXX.", "X...X", "X...X", "X...X", ".XXX."],
}


def text_width(text, scale):
    cols = sum(len(GLYPHS[ch][0]) for ch in text) + len(text) - 1
    return cols * scale


def draw_text(cv, text, x, y, scale, colour):
    for ch in text:
        rows = GLYPHS[ch]
        for rj, row in enumerate(rows):
            for ri, cell in enumerate(row):
                if cell == "X":
                    # A hair of overlap so neighbouring cells join into solid strokes.
                    cv.fill(Rect(x + ri * scale - 0.25, y + rj * scale - 0.25,
                                 x + (ri + 1) * scale + 0.25, y + (rj + 1) * scale + 0.25),
                            colour)
        x += (len(rows[0]) + 1) * scale


def logo():
    cv = Canvas(461, 125, samples=3)
    draw_mark(cv, 64, 62.5, 54)
    scale = 8
    width = text_width("Varnelo", scale)
    x, y = 138, 26
    draw_text(cv, "Varnelo", x, y, scale, vertical((35, 60, 95), (15, 30, 55), y, y + 56))
    cv.fill(Rect(x, y + 70, x + width, y + 74, 2.0), (40, 100, 190))    # underline
    cv.fill(Circle(x + width + 8, y + 72, 4), (220, 45, 45))
    return cv


def app_icon(size):
    cv = Canvas(size, size, samples=8)
    # The pin stands out above the globe, so the globe sits a little low.
    draw_mark(cv, size / 2.0, size * 0.555, size * 0.43)
    return cv


# --------------------------------------------------------------------------
# File formats.

def palette_of(pixels, count):
    """Median cut of the opaque pixels into at most count colours."""
    colours = sorted(set(c for c in pixels if c is not None))
    boxes = [colours]
    while len(boxes) < count:
        splittable = [b for b in boxes if len(b) > 1]
        if not splittable:
            break
        box = max(splittable, key=lambda b: max(max(c[k] for c in b) - min(c[k] for c in b)
                                               for k in range(3)))
        axis = max(range(3), key=lambda k: max(c[k] for c in box) - min(c[k] for c in box))
        box.sort(key=lambda c: (c[axis], c))
        half = len(box) // 2
        boxes.remove(box)
        boxes += [box[:half], box[half:]]
    result = []
    for b in boxes:
        result.append(tuple(int(round(sum(c[k] for c in b) / len(b))) for k in range(3)))
    return sorted(result)


def nearest(colour, palette):
    return min(range(len(palette)),
               key=lambda k: sum((a - b) ** 2 for a, b in zip(colour, palette[k])))


def and_mask(rows):
    """The ICO transparency mask, bottom row first, 1 = transparent."""
    out = bytearray()
    for row in reversed(rows):
        bits = 0
        for i, c in enumerate(row):
            if c is None:
                bits |= 1 << (31 - i)
        out += struct.pack(">I", bits)
    return bytes(out)


def ico(width, height, bpp, palette, pixel_bytes, mask):
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, bpp, 0,
                         len(pixel_bytes) + len(mask), 0, 0, len(palette), 0)
    pal = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in palette)
    image = header + pal + pixel_bytes + mask
    entry = struct.pack("<BBBBHHII", width, height, len(palette) if len(palette) < 256 else 0,
                        0, 1, bpp, len(image), 6 + 16)
    return struct.pack("<HHH", 0, 1, 1) + entry + image


def ico_4bpp(cv):
    rows = cv.masked()
    flat = [c for row in rows for c in row]
    # Index 0 stays black for the masked-out pixels and index 1 is pure white
    # so the glyphs stay white; 14 colours for the rest of the picture.
    palette = [(0, 0, 0), WHITE] + palette_of([c for c in flat if c != WHITE], 14)
    palette += [(0, 0, 0)] * (16 - len(palette))
    data = bytearray()
    for row in reversed(rows):
        idx = [0 if c is None else 1 + nearest(c, palette[1:]) for c in row]
        for i in range(0, 32, 2):
            data.append(idx[i] << 4 | idx[i + 1])
    return ico(32, 32, 4, palette, bytes(data), and_mask(rows))


def ico_24bpp(cv):
    rows = cv.masked()
    data = bytearray()
    for row in reversed(rows):
        for c in row:
            # Qt's ICO reader ignores the mask of a 24-bit image and shows
            # these pixels as they are, so they carry the background grey
            # rather than black; readers that honour the mask drop them.
            r, g, b = c if c is not None else MATTE
            data += bytes((b, g, r))
    return ico(32, 32, 24, [], bytes(data), and_mask(rows))


def png_rgba(cv):
    raw = bytearray()
    for row in cv.rgba8():
        raw.append(0)                                   # filter: none
        for px in row:
            raw += bytes(px)

    def chunk(kind, payload):
        return (struct.pack(">I", len(payload)) + kind + payload +
                struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF))

    ihdr = struct.pack(">IIBBBBB", cv.w, cv.h, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def icns_rle(channel):
    """The icns run-length coding of one colour plane."""
    out = bytearray()
    i, n = 0, len(channel)
    while i < n:
        run = 1
        while i + run < n and run < 130 and channel[i + run] == channel[i]:
            run += 1
        if run >= 3:
            out += bytes((0x80 + run - 3, channel[i]))
            i += run
            continue
        literal = bytearray()
        while i < n and len(literal) < 128:
            if i + 2 < n and channel[i] == channel[i + 1] == channel[i + 2]:
                break
            literal.append(channel[i])
            i += 1
        out.append(len(literal) - 1)
        out += literal
    return bytes(out)


def icns(images):
    body = b""
    for cv, rgb_kind, mask_kind in images:
        pixels = [px for row in cv.rgba8() for px in row]
        # Colour under fully transparent pixels is meaningless; zero it so the
        # planes compress and the file does not depend on float noise there.
        pixels = [px if px[3] else (0, 0, 0, 0) for px in pixels]
        planes = b"".join(icns_rle(bytes(px[k] for px in pixels)) for k in range(3))
        alpha = bytes(px[3] for px in pixels)
        body += rgb_kind + struct.pack(">I", 8 + len(planes)) + planes
        body += mask_kind + struct.pack(">I", 8 + len(alpha)) + alpha
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def main():
    image = HERE / "image"
    image.mkdir(exist_ok=True)
    outputs = {
        image / "connction.ICO": ico_4bpp(icon_connected()),
        image / "disconnction.ICO": ico_4bpp(icon_disconnected()),
        image / "download.ICO": ico_4bpp(icon_download()),
        image / "doing.ICO": ico_4bpp(icon_doing()),
        image / "upgrade.ICO": ico_4bpp(icon_upgrade()),
        image / "folder.ico": ico_24bpp(icon_folder()),
        image / "logo.png": png_rgba(logo()),
        HERE / "logo.icns": icns([(app_icon(16), b"is32", b"s8mk"),
                                  (app_icon(32), b"il32", b"l8mk")]),
    }
    (HERE / "desktop").mkdir(exist_ok=True)
    for size in (48, 128):
        outputs[HERE / "desktop" / f"varnelo-utility-{size}.png"] = png_rgba(app_icon(size))
    for path, data in outputs.items():
        path.write_bytes(data)
        print(f"{path.relative_to(HERE)}: {len(data)} bytes")


if __name__ == "__main__":
    main()
