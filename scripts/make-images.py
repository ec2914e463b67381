#!/usr/bin/env python3
"""Draws Ostrelle's own plain artwork (no outside images) as PNG files."""
import math, os, struct, sys, zlib

OUT = sys.argv[1] if len(sys.argv) > 1 else "."


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]

    def blend(self, x, y, rgb, a):
        if a <= 0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        p = self.px[y * self.w + x]
        da = p[3]
        oa = a + da * (1 - a)
        for i in range(3):
            p[i] = (rgb[i] * a + p[i] * da * (1 - a)) / oa if oa else 0
        p[3] = oa

    def shape(self, inside, rgb, alpha=1.0, box=None, shade=None):
        """inside(x, y) -> signed distance (negative inside); 4x4 supersampling."""
        x0, y0, x1, y1 = box or (0, 0, self.w, self.h)
        for y in range(max(0, int(y0)), min(self.h, int(math.ceil(y1)))):
            for x in range(max(0, int(x0)), min(self.w, int(math.ceil(x1)))):
                hits = 0
                for sy in range(4):
                    for sx in range(4):
                        if inside(x + (sx + .5) / 4, y + (sy + .5) / 4) <= 0:
                            hits += 1
                if hits:
                    c = shade(x, y) if shade else rgb
                    self.blend(x, y, c, alpha * hits / 16)

    def circle(self, cx, cy, r, rgb, alpha=1.0, shade=None):
        self.shape(lambda x, y: math.hypot(x - cx, y - cy) - r, rgb, alpha,
                   (cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1), shade)

    def ring(self, cx, cy, r, width, rgb, alpha=1.0):
        self.shape(lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - width / 2, rgb, alpha,
                   (cx - r - width, cy - r - width, cx + r + width, cy + r + width))

    def rrect(self, x0, y0, x1, y1, rad, rgb, alpha=1.0, shade=None):
        def d(x, y):
            qx = max(x0 + rad - x, 0, x - (x1 - rad))
            qy = max(y0 + rad - y, 0, y - (y1 - rad))
            inside = x0 <= x <= x1 and y0 <= y <= y1
            if qx > 0 and qy > 0:
                return math.hypot(qx, qy) - rad
            return -1 if inside else 1
        self.shape(d, rgb, alpha, (x0 - 1, y0 - 1, x1 + 1, y1 + 1), shade)

    def save(self, name):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for x in range(self.w):
                r, g, b, a = self.px[y * self.w + x]
                raw += bytes(int(round(max(0, min(1, v)) * 255)) for v in (r, g, b, a))

        def chunk(tag, data):
            return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xffffffff)

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(png)


def rgb(r, g, b):
    return (r / 255, g / 255, b / 255)


def vertical(top, bottom, y0, y1):
    def shade(x, y):
        t = min(1, max(0, (y - y0) / max(1, y1 - y0)))
        return tuple(top[i] + (bottom[i] - top[i]) * t for i in range(3))
    return shade


GREEN, ORANGE, BLUE = rgb(107, 185, 69), rgb(240, 140, 40), rgb(38, 124, 187)
WHITE, DARK = (1, 1, 1), rgb(42, 42, 42)


def app_icon(name, size):
    c = Canvas(size, size)
    m = size / 2
    c.circle(m, m, m - 1, GREEN, shade=vertical(rgb(130, 205, 90), rgb(70, 150, 45), 0, size))
    c.ring(m, m, m * 0.55, size * 0.09, WHITE)
    c.circle(m, m, m * 0.18, WHITE)
    c.save(name)


def main_button(name, base):
    # A flat square: the button takes its face colour from the top-left
    # corner and shows the square at its right end.
    s = 160
    c = Canvas(s, s)
    c.rrect(0, 0, s, s, 0, base)
    cx = cy = s / 2
    r = 38
    # An open ring with an arrow head: "go".
    def ring(x, y):
        d = abs(math.hypot(x - cx, y - cy) - r) - 7
        a = math.degrees(math.atan2(y - cy, x - cx))
        return d if not (-75 < a < -25) else 1
    c.shape(ring, WHITE)
    ax, ay = cx + r * math.cos(math.radians(-25)), cy + r * math.sin(math.radians(-25))
    tri = [(ax - 20, ay - 2), (ax + 16, ay - 4), (ax - 4, ay + 26)]
    def head(x, y):
        def side(p, q):
            return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
        d = [side(tri[0], tri[1]), side(tri[1], tri[2]), side(tri[2], tri[0])]
        return -1 if all(v >= 0 for v in d) or all(v <= 0 for v in d) else 1
    c.shape(head, WHITE)
    c.save(name)


def user_picture():
    s = 64
    c = Canvas(s, s)
    c.circle(32, 32, 31, rgb(200, 205, 210))
    c.circle(32, 25, 11, rgb(120, 128, 136))
    c.shape(lambda x, y: max(math.hypot((x - 32) / 20, (y - 58) / 16) - 1, math.hypot(x - 32, y - 32) - 31),
            rgb(120, 128, 136))
    c.save("user.png")


def side_bar(stem, glyph):
    w, h = 200, 44
    for state, (top, bottom, mark) in ((1, (rgb(52, 58, 66), rgb(40, 45, 52), rgb(170, 180, 190))),
                                       (2, (rgb(236, 242, 247), rgb(206, 220, 232), rgb(17, 82, 126)))):
        c = Canvas(w, h)
        c.rrect(0, 0, w, h, 0, top, shade=vertical(top, bottom, 0, h))
        glyph(c, 34, 22, mark)
        c.save("%s %d.png" % (stem, state))


def glyph_scan(c, x, y, col):
    c.ring(x - 2, y - 2, 8, 3, col)
    c.shape(lambda px, py: abs((px - x) - (py - y)) - 1.8 if 3 < px - x < 11 and 3 < py - y < 11 else 1, col)


def glyph_startup(c, x, y, col):
    c.shape(lambda px, py: -1 if (abs(py - y) < 10 and abs(px - x) < 6 - (py - y) / 3 and px - x > -(py - y) / 2 - 3)
            else 1, col)


def glyph_tools(c, x, y, col):
    c.rrect(x - 10, y - 3, x + 10, y + 3, 3, col)
    c.circle(x - 9, y, 6, col)


def glyph_settings(c, x, y, col):
    c.ring(x, y, 7, 4, col)
    for k in range(8):
        a = k * math.pi / 4
        c.circle(x + 10 * math.cos(a), y + 10 * math.sin(a), 2.4, col)


def warning_icon(name, col):
    s = 32
    c = Canvas(s, s)
    c.rrect(1, 1, s - 1, s - 1, 7, col, shade=vertical(tuple(min(1, v * 1.2 + .05) for v in col), col, 0, s))
    c.circle(16, 16, 6, WHITE, alpha=.9)
    c.save(name)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    app_icon("App icon.png", 64)
    main_button("One Click Green.png", GREEN)
    main_button("One Click Orange.png", ORANGE)
    main_button("One Click Blue.png", BLUE)
    user_picture()
    side_bar("System Scan", glyph_scan)
    side_bar("Fast Startup", glyph_startup)
    side_bar("Tools", glyph_tools)
    side_bar("Settings", glyph_settings)
    warning_icon("Warning Startup.png", rgb(184, 4, 4))
    warning_icon("Warning Drive.png", rgb(38, 124, 187))
    warning_icon("Warning Memory.png", rgb(46, 140, 41))
    warning_icon("Warning Extensions.png", rgb(255, 120, 18))
    warning_icon("Warning Photos.png", rgb(120, 80, 170))
