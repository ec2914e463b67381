#!/usr/bin/env python3
"""Draws Ostrelle's own plain artwork (no outside images) as PNG files, and
the two frame animations as multi-page TIFF files.

Usage: make-images.py [output folder] [tool kit folder]
  (the build copies resources/Ostrelle; the tool kit's shell buttons go to
  resources/Toolkit, beside the output folder unless named)
       make-images.py --tool NAME [output folder]
  a tool's own images (resources/Morventa, resources/Pellowin)
"""
import math, os, struct, sys, zlib

USAGE = """usage: make-images.py [output folder] [tool kit folder]
       make-images.py --tool NAME [output folder]"""


def _arguments(args):
    """(tool name or None, the folders named), or a SystemExit before anything
    is drawn: --help prints the usage, an unknown option or a word too many is
    refused."""
    if any(a in ("-h", "--help") for a in args):
        print(__doc__.strip())
        sys.exit(0)
    tool = None
    if args and args[0] == "--tool":
        if len(args) < 2 or args[1].startswith("-"):
            print("make-images.py: --tool needs a NAME\n" + USAGE, file=sys.stderr)
            sys.exit(2)
        tool, args = args[1], args[2:]
    for a in args:
        if a.startswith("-"):
            print("make-images.py: unknown option %s\n%s" % (a, USAGE), file=sys.stderr)
            sys.exit(2)
    if len(args) > (1 if tool else 2):
        print("make-images.py: too many folders\n" + USAGE, file=sys.stderr)
        sys.exit(2)
    return tool, args


TOOL, _rest = _arguments(sys.argv[1:])
OUT = _rest[0] if _rest else "."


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

    def rgba(self, y):
        """Row y as 8-bit straight (not premultiplied) RGBA bytes."""
        row = bytearray()
        for x in range(self.w):
            r, g, b, a = self.px[y * self.w + x]
            row += bytes(int(round(max(0, min(1, v)) * 255)) for v in (r, g, b, a))
        return row

    def save(self, name):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            raw += self.rgba(y)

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


# ---- shapes for the small icons

def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy or 1)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def stroke(c, points, width, col, alpha=1.0):
    """A polyline with round joins and ends."""
    pairs = list(zip(points, points[1:]))
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    c.shape(lambda x, y: min(segment_distance(x, y, *a, *b) for a, b in pairs) - width / 2, col, alpha,
            (min(xs) - width, min(ys) - width, max(xs) + width, max(ys) + width))


def polygon(c, points, col, alpha=1.0, round_by=0.0, shade=None):
    """A filled polygon, its outline pushed out by round_by (round corners)."""
    pairs = list(zip(points, points[1:] + points[:1]))

    def d(x, y):
        inside = False
        for (ax, ay), (bx, by) in pairs:
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                inside = not inside
        edge = min(segment_distance(x, y, ax, ay, bx, by) for (ax, ay), (bx, by) in pairs)
        return (-edge if inside else edge) - round_by
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    m = round_by + 1
    c.shape(d, col, alpha, (min(xs) - m, min(ys) - m, max(xs) + m, max(ys) + m), shade)


def lighter(col, by=0.18):
    return tuple(min(1, v + (1 - v) * by) for v in col)


def darker(col, by=0.15):
    return tuple(v * (1 - by) for v in col)


RED, AMBER, GREY = rgb(206, 60, 48), rgb(242, 166, 32), rgb(146, 154, 162)
PURPLE = rgb(120, 80, 170)


# Round status marks: a filled disc, a little lighter at the top, and a white
# sign drawn in unit coordinates (0..1 across the disc's square).

def sign_check(c, s, col=WHITE):
    stroke(c, [(.28 * s, .53 * s), (.44 * s, .68 * s), (.73 * s, .36 * s)], .115 * s, col)


def sign_cross(c, s, col=WHITE):
    stroke(c, [(.34 * s, .34 * s), (.66 * s, .66 * s)], .11 * s, col)
    stroke(c, [(.66 * s, .34 * s), (.34 * s, .66 * s)], .11 * s, col)


def sign_info(c, s, col=WHITE):
    c.circle(.5 * s, .29 * s, .075 * s, col)
    c.rrect(.44 * s, .42 * s, .56 * s, .76 * s, .03 * s, col)


def sign_exclamation(c, s, col=WHITE):
    stroke(c, [(.5 * s, .27 * s), (.5 * s, .56 * s)], .12 * s, col)
    c.circle(.5 * s, .72 * s, .07 * s, col)


def sign_pause(c, s, col=WHITE):
    c.rrect(.36 * s, .31 * s, .45 * s, .69 * s, .02 * s, col)
    c.rrect(.55 * s, .31 * s, .64 * s, .69 * s, .02 * s, col)


def badge(name, s, col, sign):
    c = Canvas(s, s)
    m = s / 2
    c.circle(m, m, m - .75, col, shade=vertical(lighter(col), col, 0, s))
    sign(c, s)
    c.save(name)


def warning_triangle(name, s):
    """An amber warning sign with a dark exclamation mark."""
    c = Canvas(s, s)
    r = .07 * s
    pts = [(.5 * s, .1 * s + r), (.95 * s - r, .9 * s - r * .7), (.05 * s + r, .9 * s - r * .7)]
    polygon(c, pts, AMBER, round_by=r, shade=vertical(lighter(AMBER, .25), darker(AMBER, .08), .1 * s, .9 * s))
    ink = rgb(70, 48, 10)
    stroke(c, [(.5 * s, .38 * s), (.5 * s, .62 * s)], .1 * s, ink)
    c.circle(.5 * s, .75 * s, .06 * s, ink)
    c.save(name)


def close_button(name, col):
    # Shown at 18 by 18 points in the corner of the small dialogs.
    s = 18
    c = Canvas(s, s)
    c.circle(9, 9, 8.5, col)
    stroke(c, [(6, 6), (12, 12)], 1.8, WHITE)
    stroke(c, [(12, 6), (6, 12)], 1.8, WHITE)
    c.save(name)


def settings_close_button(name, col):
    # The settings page's close button, 24 by 24 points at its top right.
    s = 24
    c = Canvas(s, s)
    c.circle(12, 12, 11.2, col)
    stroke(c, [(8, 8), (16, 16)], 2.2, WHITE)
    stroke(c, [(16, 8), (8, 16)], 2.2, WHITE)
    c.save(name)


def result_ok_button(name, base):
    # The OK button of the result dialogs, 120 by 44 points: a tick on the
    # left, the white caption drawn over the rest by the button.
    w, h = 120, 44
    c = Canvas(w, h)
    c.rrect(0, 0, w, h, 8, base, shade=vertical(lighter(base, .2), darker(base, .1), 0, h))
    stroke(c, [(14, 22.5), (20, 28.5), (31, 16)], 3.2, WHITE)
    c.save(name)


def schedule_switch(name, on):
    # The auto-maintenance switch, shown at 32 by 11 points; drawn at twice
    # that so it stays sharp on dense screens.
    w, h = 64, 22
    c = Canvas(w, h)
    track = GREEN if on else rgb(180, 186, 192)
    c.rrect(0, 0, w, h, h / 2, track)
    knob = w - h / 2 if on else h / 2
    c.circle(knob, h / 2, h / 2 - 2.5, WHITE)
    c.save(name)


def popup_check_box(name, checked):
    # 16 by 16 on the dark corner popups; ticked means "do not show again".
    s = 16
    c = Canvas(s, s)
    if checked:
        c.rrect(1, 1, 15, 15, 3, GREEN)
        stroke(c, [(4.4, 8.4), (7, 11), (11.8, 5.4)], 1.9, WHITE)
    else:
        c.rrect(1, 1, 15, 15, 3, rgb(200, 208, 216))
        c.rrect(2.3, 2.3, 13.7, 13.7, 2, WHITE)
    c.save(name)


def tool_button_face():
    # Stretched over the whole tool button, with a white caption on top.
    w, h = 120, 32
    c = Canvas(w, h)
    c.rrect(0, 0, w, h, 5, GREEN, shade=vertical(rgb(130, 205, 90), rgb(78, 158, 50), 0, h))
    c.save("fixIssues.png")


# Category icons of the issue outline: drawn at the 16-point size the rows show.

def icon_junk_files():
    c = Canvas(16, 16)
    polygon(c, [(3, 1.5), (9.5, 1.5), (13, 5), (13, 14.5), (3, 14.5)], ORANGE, round_by=.6)
    polygon(c, [(9.5, 1.5), (13, 5), (9.5, 5)], lighter(ORANGE, .45))
    for y in (7.5, 9.8, 12.1):
        c.rrect(5, y - .55, 11, y + .55, .5, WHITE)
    c.save("Junk Files.png")


def icon_internet_issues():
    c = Canvas(16, 16)
    c.circle(8, 8, 7, BLUE, shade=vertical(lighter(BLUE), BLUE, 1, 15))
    white = rgb(235, 244, 250)
    c.shape(lambda x, y: abs(math.hypot((x - 8) / 3, (y - 8) / 6.2) - 1) * 3 - .45, white, box=(4, 1, 12, 15))
    c.rrect(1.8, 7.4, 14.2, 8.6, 0, white)
    c.save("Internet Issues.png")


def icon_trash_files():
    c = Canvas(16, 16)
    body = rgb(112, 122, 132)
    c.rrect(2, 3, 14, 4.8, .8, body)
    c.rrect(6, 1.2, 10, 3.2, .6, body)
    polygon(c, [(3.3, 5.6), (12.7, 5.6), (11.8, 14.6), (4.2, 14.6)], body, round_by=.4)
    for x in (6.3, 9.7):
        c.rrect(x - .65, 7.4, x + .65, 12.8, .5, WHITE)
    c.save("Trash Files.png")


def icon_recent_applications():
    c = Canvas(16, 16)
    for (x, y), col in zip(((1.5, 1.5), (8.5, 1.5), (1.5, 8.5), (8.5, 8.5)), (GREEN, BLUE, ORANGE, PURPLE)):
        c.rrect(x, y, x + 6, y + 6, 1.6, col)
    c.save("Recent Applications.png")


def icon_binary_cutter():
    c = Canvas(16, 16)
    blade = rgb(96, 104, 112)
    stroke(c, [(4.6, 10.2), (13.2, 1.8)], 1.7, blade)
    stroke(c, [(11.4, 10.2), (2.8, 1.8)], 1.7, blade)
    c.ring(4.2, 12.3, 2.3, 1.5, RED)
    c.ring(11.8, 12.3, 2.3, 1.5, RED)
    c.circle(8, 6.6, .9, WHITE)
    c.save("Binary Cutter 16.png")


# ---- frame animations (multi-page TIFF, straight alpha, deflate)

def save_tiff(name, frames):
    entries_per_page = 15
    ifd_size = 2 + entries_per_page * 12 + 4
    out = bytearray(b"II*\0" + struct.pack("<I", 0))
    pages = []
    for f in frames:
        data = zlib.compress(b"".join(bytes(f.rgba(y)) for y in range(f.h)), 9)
        pages.append((f, len(out), len(data)))
        out += data
        if len(out) % 2:
            out.append(0)
    extras = len(out)  # per page: 4 bits-per-sample shorts, two resolutions
    extra_size = 8 + 16
    first_ifd = extras + extra_size * len(frames)
    for i, (f, _, _) in enumerate(pages):
        out += struct.pack("<4H", 8, 8, 8, 8) + struct.pack("<4I", 72, 1, 72, 1)
    struct.pack_into("<I", out, 4, first_ifd)
    for i, (f, offset, size) in enumerate(pages):
        extra = extras + extra_size * i
        nxt = first_ifd + ifd_size * (i + 1) if i + 1 < len(pages) else 0
        tags = [
            (254, 4, 1, 2),                 # a page of a multi-page file
            (256, 4, 1, f.w), (257, 4, 1, f.h),
            (258, 3, 4, extra),             # 8 bits per sample
            (259, 3, 1, 8),                 # deflate
            (262, 3, 1, 2),                 # RGB
            (273, 4, 1, offset),
            (277, 3, 1, 4), (278, 4, 1, f.h), (279, 4, 1, size),
            (282, 5, 1, extra + 8), (283, 5, 1, extra + 16),
            (284, 3, 1, 1), (296, 3, 1, 2),
            (338, 3, 1, 2),                 # the fourth sample is straight alpha
        ]
        assert len(tags) == entries_per_page
        out += struct.pack("<H", len(tags))
        for tag, kind, count, value in tags:
            out += struct.pack("<HHI", tag, kind, count)
            out += struct.pack("<HH", value, 0) if kind == 3 and count == 1 else struct.pack("<I", value)
        out += struct.pack("<I", nxt)
    with open(os.path.join(OUT, name), "wb") as fh:
        fh.write(out)


def category_animation():
    # Shown in the 48-point status field of the category being counted: a blue
    # arc turning once a cycle over a pale track, 18 frames.
    s, r, width = 40, 14, 4.5
    frames = []
    for k in range(18):
        c = Canvas(s, s)
        c.ring(20, 20, r, width, rgb(214, 226, 236))
        start = math.radians(-90 + 20 * k)
        span = math.radians(110)

        def arc(x, y, start=start):
            a = (math.atan2(y - 20, x - 20) - start) % (2 * math.pi)
            return abs(math.hypot(x - 20, y - 20) - r) - width / 2 if a <= span else 1
        c.shape(arc, BLUE, box=(20 - r - width, 20 - r - width, 20 + r + width, 20 + r + width))
        for a in (start, start + span):
            c.circle(20 + r * math.cos(a), 20 + r * math.sin(a), width / 2, BLUE)
        frames.append(c)
    save_tiff("animation.tiff", frames)


def please_wait_animation():
    # Nine dots in a ring, the bright one moving on each frame. The field is
    # centred over the "Initializing..." text, so the dots sit at the top of a
    # tall, mostly clear frame and stay clear of the words.
    w, h, cx, cy, r = 60, 112, 30, 24, 14
    frames = []
    for k in range(9):
        c = Canvas(w, h)
        for i in range(9):
            age = (k - i) % 9
            a = -math.pi / 2 + i * 2 * math.pi / 9
            c.circle(cx + r * math.cos(a), cy + r * math.sin(a), 3.2, BLUE, alpha=max(.18, 1 - age * .2))
        frames.append(c)
    save_tiff("please wait.tiff", frames)


# ---- the photo boxes of the iPhoto cleaner

def photo_box_check(name, ticked):
    # 16 by 16 on the box's dark (or, when marked, red) strip.
    c = Canvas(16, 16)
    c.rrect(1, 1, 15, 15, 3, WHITE)
    if ticked:
        stroke(c, [(4.4, 8.4), (7, 11), (11.8, 5.4)], 1.9, rgb(160, 20, 20))
    else:
        c.rrect(2.4, 2.4, 13.6, 13.6, 2, rgb(70, 70, 70))
    c.save(name)


def edit_icon(name, draw):
    # 16 by 16 on the dark strip under the copy to keep.
    c = Canvas(16, 16)
    draw(c)
    c.save(name)


def draw_rotated(c):
    c.shape(lambda x, y: abs(math.hypot(x - 8, y - 8.5) - 5) - .8
            if not (x > 8 and y < 8.5) else 1, WHITE, 1.0, (1, 1, 15, 15))
    polygon(c, [(8, 1.2), (12, 3.6), (8, 6)], WHITE)


def draw_cropped(c):
    stroke(c, [(4, 1.5), (4, 12), (14.5, 12)], 1.6, WHITE)
    stroke(c, [(1.5, 4), (12, 4), (12, 14.5)], 1.6, WHITE)


def draw_enhanced(c):
    pts = []
    for i in range(8):
        r = 7 if i % 2 == 0 else 2.6
        a = math.pi / 4 * i - math.pi / 2
        pts.append((8 + r * math.cos(a), 8 + r * math.sin(a)))
    polygon(c, pts, rgb(255, 214, 90))


def draw_red_eye(c):
    c.shape(lambda x, y: max(math.hypot(x - 8, y - 14) - 9, math.hypot(x - 8, y - 2) - 9), WHITE, 1.0, (0, 3, 16, 13))
    c.circle(8, 8, 3, rgb(210, 30, 30))
    c.circle(8, 8, 1.2, rgb(30, 30, 30))


def trash_overlay(name, restore):
    # Over the left half of a photo box: what a click does (into the trash,
    # or back out of it).
    w, h = 180, 145
    c = Canvas(w, h)
    c.rrect(0, 0, w, h, 0, rgb(0, 0, 0), alpha=0.45)
    c.rrect(68, 66, 112, 72, 2, WHITE)
    c.rrect(84, 60, 96, 66, 2, WHITE)
    c.shape(lambda x, y: -1 if 71 <= x <= 109 and 74 <= y <= 118 and not (
        (79 <= x <= 82 or 88.5 <= x <= 91.5 or 98 <= x <= 101) and 80 <= y <= 112) else 1, WHITE, 1.0, (70, 73, 110, 119))
    tip, tail = ((90, 24), (90, 54)) if restore else ((90, 54), (90, 24))
    stroke(c, [tail, tip], 4, WHITE)
    d = 8 if restore else -8
    polygon(c, [(tip[0] - 9, tip[1] + d), (tip[0] + 9, tip[1] + d), tip], WHITE)
    c.save(name)


def arrow_up():
    # The collapse button between lines of photo boxes.
    c = Canvas(20, 20)
    stroke(c, [(5, 12.5), (10, 7.5), (15, 12.5)], 2.2, rgb(90, 96, 104))
    c.save("arrow-up.png")


def photo_box_images():
    photo_box_check("checkbox-blank.png", False)
    photo_box_check("checkbox-tick.png", True)
    edit_icon("photo-rotated.png", draw_rotated)
    edit_icon("photo-cropped.png", draw_cropped)
    edit_icon("photo-enhanced.png", draw_enhanced)
    edit_icon("photo-red-eye.png", draw_red_eye)
    trash_overlay("trash-move-in.png", False)
    trash_overlay("trash-move-out.png", True)
    arrow_up()


# The tool shell's buttons (About, the maker's pages, the portal link): 28 by
# 28 points, a shaded disc or tile with a white mark, so they read alike in
# every tool's bar.

SHELL = 28


def shell_disc(name, col, mark):
    c = Canvas(SHELL, SHELL)
    m = SHELL / 2
    c.circle(m, m, m - .75, col, shade=vertical(lighter(col, .22), darker(col, .08), 0, SHELL))
    mark(c, SHELL)
    c.save(name)


def mark_question(c, s, col=WHITE):
    arc = [(.5 + .16 * math.cos(a), .36 + .14 * math.sin(a))
           for a in (math.radians(d) for d in range(200, 405, 15))]
    stroke(c, [(x * s, y * s) for x, y in arc] + [(.5 * s, .58 * s)], .1 * s, col)
    c.circle(.5 * s, .74 * s, .065 * s, col)


def mark_f(c, s, col=WHITE):
    arc = [(.62 + .1 * math.cos(a), .34 + .1 * math.sin(a))
           for a in (math.radians(d) for d in range(-60, -181, -20))]
    stroke(c, [(.72 * s, .25 * s)] + [(x * s, y * s) for x, y in arc] + [(.52 * s, .8 * s)], .1 * s, col)
    stroke(c, [(.38 * s, .48 * s), (.68 * s, .48 * s)], .09 * s, col)


def mark_bird(c, s, col=WHITE):
    # A small bird: round body, a wing raised behind and a short beak.
    c.circle(.47 * s, .56 * s, .17 * s, col)
    polygon(c, [(.3 * s, .55 * s), (.2 * s, .33 * s), (.45 * s, .45 * s)], col, round_by=.02 * s)
    polygon(c, [(.6 * s, .42 * s), (.78 * s, .36 * s), (.66 * s, .52 * s)], col)
    c.circle(.58 * s, .4 * s, .09 * s, col)


def mark_g_plus(c, s, col=WHITE):
    arc = [(.36 + .17 * math.cos(a), .5 + .17 * math.sin(a))
           for a in (math.radians(d) for d in range(-40, -361, -20))]
    stroke(c, [(x * s, y * s) for x, y in arc] + [(.38 * s, .5 * s)], .08 * s, col)
    stroke(c, [(.74 * s, .36 * s), (.74 * s, .6 * s)], .07 * s, col)
    stroke(c, [(.62 * s, .48 * s), (.86 * s, .48 * s)], .07 * s, col)


def mark_faq(c, s, col=WHITE):
    # A speech bubble with a question in it.
    c.rrect(.2 * s, .24 * s, .8 * s, .66 * s, .1 * s, col)
    polygon(c, [(.3 * s, .6 * s), (.28 * s, .8 * s), (.46 * s, .62 * s)], col)
    ink = rgb(60, 130, 80)
    arc = [(.5 + .08 * math.cos(a), .38 + .07 * math.sin(a))
           for a in (math.radians(d) for d in range(200, 405, 20))]
    stroke(c, [(x * s, y * s) for x, y in arc] + [(.5 * s, .5 * s)], .06 * s, ink)
    c.circle(.5 * s, .58 * s, .035 * s, ink)


def mark_lifebuoy(c, s, col=WHITE):
    m = s / 2
    c.ring(m, m, .24 * s, .13 * s, col)
    for a in (45, 135, 225, 315):
        x, y = math.cos(math.radians(a)), math.sin(math.radians(a))
        stroke(c, [(m + .18 * s * x, m + .18 * s * y), (m + .3 * s * x, m + .3 * s * y)], .07 * s, RED)


def mark_cloud(c, s, col=WHITE):
    c.circle(.38 * s, .56 * s, .14 * s, col)
    c.circle(.53 * s, .45 * s, .18 * s, col)
    c.circle(.68 * s, .58 * s, .12 * s, col)
    c.rrect(.24 * s, .56 * s, .8 * s, .7 * s, .07 * s, col)


def volume_item():
    # Tindrel's volume items: a drive seen from the front, 48 by 48 points.
    s = 48
    c = Canvas(s, s)
    body = rgb(150, 160, 172)
    c.rrect(4, 12, 44, 38, 5, body, shade=vertical(lighter(body, .35), darker(body, .1), 12, 38))
    c.rrect(8, 29, 40, 31, 1, darker(body, .3))
    c.circle(36, 19, 2.2, GREEN)
    c.save("volume-item.png")


def shell_buttons():
    shell_disc("shell-about.png", BLUE, sign_info)
    shell_disc("shell-facebook.png", rgb(59, 89, 152), mark_f)
    shell_disc("shell-twitter.png", rgb(29, 161, 226), mark_bird)
    shell_disc("shell-googleplus.png", RED, mark_g_plus)
    shell_disc("shell-help.png", rgb(90, 100, 112), mark_question)
    shell_disc("shell-faq.png", GREEN, mark_faq)
    shell_disc("shell-support.png", ORANGE, mark_lifebuoy)
    shell_disc("shell-portal.png", PURPLE, mark_cloud)


# The risk scale of the clean result page, 578 by 100 points. The meter draws
# its captions over it at fixed places (measured from the bottom edge): the
# title centred at 289 points across, 71 up, on the dark tab; the three levels
# centred 39 up on their bands, which span 30 to 200, 206 to 376 and 378 to
# 548 points across.

def risk_meter():
    w, h = 578, 100
    c = Canvas(w, h)
    slate = rgb(52, 64, 78)
    c.rrect(215, 16, 363, 42, 7, slate, shade=vertical(lighter(slate, .12), slate, 16, 42))
    top, bottom = h - 39 - 17, h - 39 + 17
    for (x0, x1), col in zip(((30, 200), (206, 376), (378, 548)), (GREEN, AMBER, RED)):
        c.rrect(x0, top, x1, bottom, 8, col, shade=vertical(lighter(col, .18), darker(col, .12), top, bottom))
    # A thin rising wedge under the bands: the risk grows from left to right.
    polygon(c, [(30, bottom + 10), (548, bottom + 4), (548, bottom + 14)], rgb(176, 184, 192))
    c.save("Risk Meter.png")


# The tools' page buttons: a rounded face with a white glyph, drawn only as
# an image by the tool kit's hover button (no caption of its own).

def page_button(name, base, glyph, w=60, h=28):
    c = Canvas(w, h)
    c.rrect(0.5, 0.5, w - 0.5, h - 0.5, 6, base, shade=vertical(lighter(base, .15), darker(base, .1), 0, h))
    glyph(c, w / 2, h / 2)
    c.save(name)


def glyph_home(c, x, y, face=BLUE):
    polygon(c, [(x - 9, y - 1), (x, y - 9), (x + 9, y - 1)], WHITE, round_by=0.6)
    c.rrect(x - 6, y - 2, x + 6, y + 8, 1, WHITE)
    c.rrect(x - 2, y + 2, x + 2, y + 8.5, 0.5, darker(face, .2))


def glyph_back(c, x, y):
    stroke(c, [(x + 8, y), (x - 7, y)], 2.6, WHITE)
    stroke(c, [(x - 1, y - 6.5), (x - 8, y), (x - 1, y + 6.5)], 2.6, WHITE)


# Pellowin's home tiles, 110 by 110 points: white artwork on the tile's own
# colour (the tile fills its face; the image is drawn over it).

def tile_drive():
    c = Canvas(110, 110)
    c.rrect(14, 38, 96, 78, 8, WHITE)
    c.rrect(20, 44, 90, 64, 4, rgb(214, 232, 200))
    c.circle(80, 71, 3, rgb(107, 185, 69))
    stroke(c, [(24, 71), (58, 71)], 2, rgb(150, 190, 120))
    c.save("Find Duplicate Drive.png")


def tile_folder():
    c = Canvas(110, 110)
    polygon(c, [(14, 30), (44, 30), (52, 38), (96, 38), (96, 82), (14, 82)], WHITE, round_by=2)
    c.rrect(14, 44, 96, 82, 3, rgb(206, 228, 246))
    c.rrect(30, 56, 62, 72, 2, WHITE)
    c.rrect(46, 50, 78, 66, 2, WHITE, alpha=0.85)
    c.save("Find Duplicate Folder.png")


def arrow_32():
    c = Canvas(32, 32)
    c.circle(16, 16, 15, WHITE, alpha=0.9)
    stroke(c, [(9, 16), (22, 16)], 3, BLUE)
    stroke(c, [(16, 9.5), (23, 16), (16, 22.5)], 3, BLUE)
    c.save("arrow-32.png")


# Morventa's home tiles, 110 by 110: white artwork on the tile's own colour.

def shred_strips(c, x0, x1, top, bottom, n, col, alpha=1.0):
    w = (x1 - x0) / n
    for i in range(n):
        left = x0 + i * w + 1.2
        right = x0 + (i + 1) * w - 1.2
        b = bottom - (6 if i % 2 else 0)
        c.rrect(left, top, right, b, 1.2, col, alpha)


def tile_erase_files():
    c = Canvas(110, 110)
    # a page going into the shredder's slot, strips below
    polygon(c, [(34, 14), (66, 14), (78, 26), (78, 50), (34, 50)], WHITE, round_by=1.5)
    polygon(c, [(66, 14), (78, 26), (66, 26)], rgb(200, 226, 184), round_by=0.5)
    for y in (28, 35, 42):
        stroke(c, [(41, y), (70, y)], 2, rgb(150, 196, 120))
    c.rrect(20, 48, 90, 62, 4, WHITE)
    c.rrect(28, 53, 82, 56, 1.5, rgb(46, 125, 50))
    shred_strips(c, 34, 78, 66, 96, 6, WHITE, 0.95)
    c.save("Erase Files.png")


def trash_can(c, lid_y=22):
    c.rrect(30, lid_y, 80, lid_y + 7, 2.5, WHITE)
    c.rrect(46, lid_y - 6, 64, lid_y + 2, 2.5, WHITE)
    polygon(c, [(33, lid_y + 10), (77, lid_y + 10), (73, 92), (37, 92)], WHITE, round_by=2)


def tile_erase_trash():
    c = Canvas(110, 110)
    trash_can(c)
    # shred strips on the can: the contents cut to pieces
    for i, x in enumerate((44, 52, 60, 68)):
        top = 42 + (5 if i % 2 else 0)
        c.rrect(x - 2.2, top, x + 2.2, top + 36, 1.5, rgb(21, 101, 192))
    c.save("Erase Trash.png")


def tile_remove_trash():
    c = Canvas(110, 110)
    trash_can(c)
    # an arrow out of the can: its items taken away
    col = rgb(180, 83, 9)
    stroke(c, [(55, 82), (55, 48)], 5, col)
    stroke(c, [(43, 58), (55, 46), (67, 58)], 5, col)
    c.save("Remove Trash.png")


def morventa_images():
    page_button("Home Normal.png", BLUE, glyph_home)
    page_button("Back Normal.png", BLUE, glyph_back)
    tile_erase_files()
    tile_erase_trash()
    tile_remove_trash()


def pellowin_images():
    # The Home buttons' four faces (the pressed one shares the Back picture's
    # name); the button itself only ever shows the normal one.
    for name, face in (("Home Normal.png", BLUE), ("Home Hover.png", lighter(BLUE, .12)),
                       ("Home Normal Disabled.png", GREY)):
        page_button(name, face, lambda c, x, y, face=face: glyph_home(c, x, y, face))
    page_button("Back Onclick.png", darker(BLUE, .2), glyph_back)
    page_button("Back Normal.png", BLUE, glyph_back)
    tile_drive()
    tile_folder()
    arrow_32()


TOOLS = {"Morventa": morventa_images, "Pellowin": pellowin_images}


# Icons of four add-on kinds of the extension lists, at the 32-point size of
# the list rows.

def extension_icon_base(col):
    c = Canvas(32, 32)
    c.rrect(1.5, 1.5, 30.5, 30.5, 6, col, shade=vertical(lighter(col, .25), col, 1, 31))
    return c


def icon_internet_plugins():
    c = extension_icon_base(BLUE)
    white = rgb(235, 244, 250)
    c.ring(16, 16, 9.5, 2, white)
    c.shape(lambda x, y: abs(math.hypot((x - 16) / 4.2, (y - 16) / 9.5) - 1) * 4.2 - 1, white, box=(10, 5, 22, 27))
    c.rrect(7, 15, 25, 17, 0, white)
    c.rrect(8.5, 10.2, 23.5, 11.6, 0, white)
    c.rrect(8.5, 20.4, 23.5, 21.8, 0, white)
    c.save("Internet Plugins.png")


def icon_quick_look_plugins():
    c = extension_icon_base(rgb(96, 104, 112))
    white = rgb(245, 247, 250)
    c.shape(lambda x, y: max(math.hypot(x - 16, y - 26) - 15.5, math.hypot(x - 16, y - 6) - 15.5), white,
            box=(4, 8, 28, 24))
    c.circle(16, 16, 4.6, rgb(38, 124, 187))
    c.circle(16, 16, 2, DARK)
    c.save("Quick Look Plugins.png")


def icon_spotlight_plugins():
    c = extension_icon_base(PURPLE)
    white = rgb(245, 243, 250)
    c.ring(13.5, 13.5, 6.5, 3, white)
    stroke(c, [(18.5, 18.5), (25, 25)], 3.6, white)
    c.save("Spotlight Plugins.png")


def icon_login_items():
    c = extension_icon_base(GREEN)
    white = rgb(245, 250, 242)
    # A power sign: an open ring with a bar through its gap.
    c.shape(lambda x, y: abs(math.hypot(x - 16, y - 17) - 8) - 1.5
            if not (y < 17 and abs(x - 16) < 4.5) else 1, white)
    stroke(c, [(16, 6.5), (16, 16)], 3, white)
    c.save("Login Items.png")


# The three round buttons at the foot of the side bar (24 points): plain
# signs on coloured discs, no outside artwork.

def social_button(name, col, sign):
    c = Canvas(24, 24)
    c.circle(12, 12, 11.25, col, shade=vertical(lighter(col), col, 0, 24))
    sign(c)
    c.save(name)


def sign_plus(c):
    c.rrect(10.8, 6.5, 13.2, 17.5, .6, WHITE)
    c.rrect(6.5, 10.8, 17.5, 13.2, .6, WHITE)


def sign_bubble(c):
    c.rrect(5.5, 6.5, 18.5, 15.5, 3, WHITE)
    polygon(c, [(8, 14.5), (12, 14.5), (7.5, 18.5)], WHITE)


def sign_f(c):
    stroke(c, [(11, 19), (11, 9.5), (11.6, 7.2), (13.6, 6.3), (15.5, 6.5)], 2.4, WHITE)
    stroke(c, [(8.2, 11.5), (14.8, 11.5)], 2.2, WHITE)


# The backdrops of the category description buttons: pale when not chosen,
# light blue when chosen, both light enough for the black caption.

def description_buttons():
    w, h = 170, 30
    for name, top, bottom in (("Buttons Image1.png", rgb(234, 238, 242), rgb(222, 228, 234)),
                              ("Buttons Image2.png", rgb(182, 218, 244), rgb(150, 200, 236))):
        c = Canvas(w, h)
        c.rrect(0, 0, w, h, 0, top, shade=vertical(top, bottom, 0, h))
        c.save(name)


if __name__ == "__main__" and TOOL:
    os.makedirs(OUT, exist_ok=True)
    TOOLS[TOOL]()
elif __name__ == "__main__":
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
    badge("check-mark.png", 32, GREEN, sign_check)
    badge("cancel.png", 32, RED, sign_cross)
    badge("info.png", 32, BLUE, sign_info)
    badge("pause.png", 32, GREY, sign_pause)
    badge("check-mark2.png", 55, GREEN, sign_check)
    warning_triangle("55x55.png", 55)
    badge("desc completed.png", 40, GREEN, sign_check)
    badge("desc error.png", 40, RED, sign_exclamation)
    warning_triangle("desc warning.png", 40)
    close_button("close-dialog-normal.png", rgb(160, 168, 176))
    close_button("close-dialog-hover.png", RED)
    # On the corner popups' bright box: a deeper disc of the box's own hue.
    close_button("popup_close.png", rgb(0, 118, 138))
    settings_close_button("Close Button Normal.png", rgb(160, 168, 176))
    settings_close_button("Close Button Onclick.png", RED)
    result_ok_button("Result OK normal.png", GREEN)
    result_ok_button("Result OK hover.png", lighter(GREEN, .15))
    result_ok_button("Result OK selected.png", darker(GREEN, .2))
    schedule_switch("Scheduling-On.png", True)
    schedule_switch("Scheduling-Off.png", False)
    popup_check_box("popup_unchecked.png", False)
    popup_check_box("popup_checked.png", True)
    tool_button_face()
    icon_junk_files()
    icon_internet_issues()
    icon_trash_files()
    icon_recent_applications()
    icon_binary_cutter()
    photo_box_images()
    icon_internet_plugins()
    icon_quick_look_plugins()
    icon_spotlight_plugins()
    icon_login_items()
    social_button("Social Google Plus.png", RED, sign_plus)
    social_button("Social Twitter.png", rgb(64, 164, 226), sign_bubble)
    social_button("Social Facebook.png", rgb(59, 89, 152), sign_f)
    description_buttons()
    category_animation()
    please_wait_animation()
    risk_meter()
    OUT = _rest[1] if len(_rest) > 1 else os.path.join(OUT, os.pardir, "Toolkit")
    os.makedirs(OUT, exist_ok=True)
    shell_buttons()
    volume_item()
