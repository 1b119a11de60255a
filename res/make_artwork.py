#!/usr/bin/env python3
"""Draws Folinex's own artwork and writes it as PNG files beside this script:
icon128.png (application icon, 64 x 64), bitmap133.png (the dialog's banner, 92 x 340),
bitmap135.png (the About box picture, 119 x 144), and the application icon for the desktop at
the hicolor theme's sizes, hicolor/NxN/apps/folinex.png (16 to 256). Standard library only; run
it again after a change and commit the files. Shapes are drawn at four times the size and
averaged down, which smooths their edges; the icon is drawn afresh at each size, not scaled."""
import os
import struct
import zlib

SS = 4  # supersampling factor


HICOLOR_SIZES = (16, 32, 48, 64, 128, 256)


class Canvas:
    """A w x h drawing in design units, rendered at scale pixels per unit."""

    def __init__(self, w, h, rgba=(0, 0, 0, 0), scale=1):
        self.k = SS * scale  # supersampled pixels per design unit
        self.w, self.h = round(w * scale) * SS, round(h * scale) * SS
        self.px = [list(rgba) for _ in range(self.w * self.h)]

    def blend(self, x, y, rgba):
        if 0 <= x < self.w and 0 <= y < self.h:
            p = self.px[y * self.w + x]
            a = rgba[3] / 255.0
            for i in range(3):
                p[i] = round(p[i] * (1 - a) + rgba[i] * a)
            p[3] = max(p[3], rgba[3])

    def rect(self, x0, y0, x1, y1, rgba):
        for y in range(int(y0 * self.k), int(y1 * self.k)):
            for x in range(int(x0 * self.k), int(x1 * self.k)):
                self.blend(x, y, rgba)

    def vgradient(self, x0, y0, x1, y1, top, bottom):
        ys, ye = int(y0 * self.k), int(y1 * self.k)
        for y in range(ys, ye):
            t = (y - ys) / max(1, ye - ys - 1)
            c = tuple(round(top[i] + (bottom[i] - top[i]) * t) for i in range(4))
            for x in range(int(x0 * self.k), int(x1 * self.k)):
                self.blend(x, y, c)

    def polygon(self, pts, rgba):
        pts = [(x * self.k, y * self.k) for x, y in pts]
        ymin = int(min(p[1] for p in pts))
        ymax = int(max(p[1] for p in pts)) + 1
        n = len(pts)
        for y in range(ymin, ymax):
            yc = y + 0.5
            xs = []
            for i in range(n):
                (xa, ya), (xb, yb) = pts[i], pts[(i + 1) % n]
                if (ya <= yc < yb) or (yb <= yc < ya):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                for x in range(int(round(xs[i])), int(round(xs[i + 1]))):
                    self.blend(x, y, rgba)

    def circle(self, cx, cy, r, rgba):
        cx, cy, r = cx * self.k, cy * self.k, r * self.k
        for y in range(int(cy - r), int(cy + r) + 1):
            for x in range(int(cx - r), int(cx + r) + 1):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.blend(x, y, rgba)

    def frame(self, x0, y0, x1, y1, width, rgba):
        self.rect(x0, y0, x1, y0 + width, rgba)
        self.rect(x0, y1 - width, x1, y1, rgba)
        self.rect(x0, y0 + width, x0 + width, y1 - width, rgba)
        self.rect(x1 - width, y0 + width, x1, y1 - width, rgba)

    def pixels(self):
        """Averages each SS x SS block into one pixel; returns rows of RGBA bytes."""
        w, h = self.w // SS, self.h // SS
        rows = []
        for y in range(h):
            row = bytearray()
            for x in range(w):
                acc = [0, 0, 0, 0]
                for dy in range(SS):
                    base = (y * SS + dy) * self.w + x * SS
                    for dx in range(SS):
                        p = self.px[base + dx]
                        for i in range(4):
                            acc[i] += p[i]
                row += bytes(round(v / (SS * SS)) for v in acc)
            rows.append(bytes(row))
        return w, h, rows


def write_png(path, canvas, alpha=True):
    w, h, rows = canvas.pixels()
    raw = bytearray()
    for row in rows:
        raw.append(0)  # filter type: none
        raw += row if alpha else bytes(b for i, b in enumerate(row) if i % 4 != 3)

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    colour_type = 6 if alpha else 2
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, colour_type, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


WHITE = (255, 255, 255, 255)
PAPER = (250, 251, 253, 255)
FOLD = (205, 214, 228, 255)
SKY = (120, 178, 228, 255)
SUN = (255, 196, 64, 255)
HILL_FAR = (74, 150, 110, 255)
HILL_NEAR = (40, 112, 80, 255)
RED = (204, 52, 45, 255)


def page(c, x, y, w, h, fold, shadow=True):
    """A sheet of paper with a folded top-right corner."""
    if shadow:
        c.polygon([(x + 2, y + 2), (x + w - fold + 2, y + 2), (x + w + 2, y + fold + 2),
                   (x + w + 2, y + h + 2), (x + 2, y + h + 2)], (0, 0, 0, 60))
    c.polygon([(x, y), (x + w - fold, y), (x + w, y + fold), (x + w, y + h), (x, y + h)], PAPER)
    c.polygon([(x + w - fold, y), (x + w, y + fold), (x + w - fold, y + fold)], FOLD)


def picture(c, x, y, w, h):
    """A small landscape photograph: sky, sun and two hills."""
    c.rect(x, y, x + w, y + h, SKY)
    c.circle(x + w * 0.72, y + h * 0.32, h * 0.16, SUN)
    c.polygon([(x, y + h), (x, y + h * 0.62), (x + w * 0.35, y + h * 0.38),
               (x + w * 0.75, y + h * 0.7), (x + w, y + h * 0.58), (x + w, y + h)], HILL_FAR)
    c.polygon([(x, y + h), (x + w * 0.2, y + h * 0.78), (x + w * 0.55, y + h * 0.6),
               (x + w, y + h * 0.86), (x + w, y + h)], HILL_NEAR)


def arrow_down(c, x, y, w, h, rgba):
    t = w * 0.34
    c.polygon([(x + w / 2 - t / 2, y), (x + w / 2 + t / 2, y), (x + w / 2 + t / 2, y + h * 0.5),
               (x + w, y + h * 0.5), (x + w / 2, y + h), (x, y + h * 0.5),
               (x + w / 2 - t / 2, y + h * 0.5)], rgba)


def icon(size=64):
    c = Canvas(64, 64, scale=size / 64)
    page(c, 8, 3, 40, 52, 12)
    c.rect(13, 8, 24, 11, RED)  # the "PDF" tag
    for i in range(3):
        c.rect(13, 14 + i * 4, 38, 15.5 + i * 4, (170, 180, 196, 255))
    c.frame(27, 29, 61, 60, 2, WHITE)
    picture(c, 29, 31, 30, 27)
    return c


def banner():
    c = Canvas(92, 340, (0, 0, 0, 255))
    c.vgradient(0, 0, 92, 340, (22, 58, 112, 255), (18, 120, 140, 255))
    # Soft diagonal bands for depth.
    for i in range(5):
        y = 40 + i * 70
        c.polygon([(0, y), (92, y - 46), (92, y - 30), (0, y + 16)], (255, 255, 255, 14))
    # A stack of pages, and the pictures that come out of them.
    page(c, 18, 34, 50, 64, 14)
    c.rect(24, 40, 37, 44, RED)
    for i in range(4):
        c.rect(24, 50 + i * 6, 60, 52 + i * 6, (170, 180, 196, 255))
    arrow_down(c, 32, 108, 26, 30, (255, 255, 255, 210))
    for i, (x, y) in enumerate([(14, 150), (30, 196), (12, 242)]):
        c.frame(x, y, x + 54, y + 40, 3, WHITE)
        picture(c, x + 3, y + 3, 48, 34)
    c.rect(10, 300, 82, 301, (255, 255, 255, 90))
    return c


def about():
    c = Canvas(119, 144, (0, 0, 0, 255))
    c.vgradient(0, 0, 119, 144, (232, 238, 246, 255), (196, 210, 230, 255))
    page(c, 14, 12, 62, 82, 18)
    c.rect(21, 19, 38, 24, RED)
    for i in range(4):
        c.rect(21, 30 + i * 6, 62, 32 + i * 6, (170, 180, 196, 255))
    c.frame(44, 66, 108, 126, 3, WHITE)
    picture(c, 47, 69, 58, 54)
    return c


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    write_png(os.path.join(here, "icon128.png"), icon(), alpha=True)
    write_png(os.path.join(here, "bitmap133.png"), banner(), alpha=False)
    write_png(os.path.join(here, "bitmap135.png"), about(), alpha=False)
    for size in HICOLOR_SIZES:
        folder = os.path.join(here, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        write_png(os.path.join(folder, "folinex.png"), icon(size), alpha=True)
