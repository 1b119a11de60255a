#!/usr/bin/env python3
"""Checks the bbox and ppi of folinex-export --json against a computation of its own.

Writes documents with images placed every way a page can place them (cm with turns, skews and
flips, nested forms with /Matrix, inline images, tiling patterns, annotation appearances, pages
moved off the origin, cropped and turned by /Rotate), works out each draw's box and resolution from the
matrices it wrote, and compares them with the report, draw by draw.

Usage: bench/placement-check.py build/dev/tools/folinex-export [DOCUMENTS] [SEED]
"""
import json
import math
import os
import random
import subprocess
import sys
import tempfile


def mul(a, b):
    """a then b, as PDF matrices [a b c d e f]."""
    return [a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3],
            a[2] * b[0] + a[3] * b[2], a[2] * b[1] + a[3] * b[3],
            a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]]


def apply(m, x, y):
    return m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]


def box_of(m, x0, y0, x1, y1):
    pts = [apply(m, x, y) for x in (x0, x1) for y in (y0, y1)]
    return [min(p[0] for p in pts), min(p[1] for p in pts),
            max(p[0] for p in pts), max(p[1] for p in pts)]


def placement(m, w, h):
    return box_of(m, 0, 0, 1, 1), [w * 72 / math.hypot(m[0], m[1]), h * 72 / math.hypot(m[2], m[3])]


def random_matrix(rng, scale):
    turn = rng.uniform(0, 2 * math.pi)
    sx = rng.uniform(0.3, 1.5) * scale * rng.choice([1, -1])
    sy = rng.uniform(0.3, 1.5) * scale
    skew = rng.choice([0, 0, rng.uniform(-0.8, 0.8)])
    base = [sx, 0, skew * sy, sy, 0, 0]
    rot = [math.cos(turn), math.sin(turn), -math.sin(turn), math.cos(turn),
           rng.uniform(0, 500), rng.uniform(0, 700)]
    return mul(base, rot)


def fmt(m):
    return " ".join("%.6f" % v for v in m)


class Doc:
    def __init__(self):
        self.objects = []

    def add(self, body):
        self.objects.append(body)
        return len(self.objects)

    def stream(self, entries, data):
        return self.add("<< %s /Length %d >>\nstream\n%s\nendstream" % (entries, len(data), data))

    def bytes(self, root):
        out = "%PDF-1.7\n"
        offsets = []
        for i, body in enumerate(self.objects, 1):
            offsets.append(len(out))
            out += "%d 0 obj\n%s\nendobj\n" % (i, body)
        xref = len(out)
        out += "xref\n0 %d\n0000000000 65535 f \n" % (len(self.objects) + 1)
        out += "".join("%010d 00000 n \n" % o for o in offsets)
        out += "trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
            len(self.objects) + 1, root, xref)
        return out.encode("latin-1")


def make_document(rng):
    """A document and the expected (bbox, ppi) of its draws in report order."""
    doc = Doc()
    catalog = doc.add("")
    pages_obj = doc.add("")
    page_refs, expected = [], []
    for _ in range(rng.randint(1, 4)):
        w, h = rng.randint(1, 40), rng.randint(1, 40)
        image = doc.stream("/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace "
                           "/DeviceGray /BitsPerComponent 8" % (w, h), "a" * (w * h))
        x0, y0 = rng.choice([0, rng.uniform(-300, 300)]), rng.choice([0, rng.uniform(-300, 300)])
        media = [x0, y0, x0 + rng.uniform(200, 900), y0 + rng.uniform(200, 900)]
        ops, draws, patterns = [], [], []
        for _ in range(rng.randint(1, 6)):
            kind = rng.choice(["cm", "cm", "form", "nested", "inline", "pattern"])
            outer = random_matrix(rng, 1)
            img = [rng.uniform(20, 200), 0, 0, rng.uniform(20, 200), 0, 0]
            if kind == "cm":
                ops.append("q %s cm %s cm /Im Do Q" % (fmt(outer), fmt(img)))
                draws.append((mul(img, outer), w, h))
            elif kind == "pattern":
                # A tiling pattern lives in the page's default space, whatever the cm before the
                # fill; its cell is drawn once, at the pattern's origin.
                pm = random_matrix(rng, 1)
                pattern = doc.stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 "
                                     "/BBox [0 0 5000 5000] /XStep 5000 /YStep 5000 /Matrix [%s] "
                                     "/Resources << /XObject << /Im %d 0 R >> >>" % (fmt(pm), image),
                                     "%s cm /Im Do" % fmt(img))
                patterns.append("/P%d %d 0 R" % (pattern, pattern))
                # The fill covers the page, so that it is drawn (a fill off the page is not).
                ops.append("q /Pattern cs /P%d scn %.3f %.3f %.3f %.3f re f Q" % (
                    pattern, media[0], media[1], media[2] - media[0], media[3] - media[1]))
                draws.append((mul(img, pm), w, h))
            elif kind == "inline":
                ops.append("q %s cm %s cm BI /W 2 /H 3 /CS /G /BPC 8 ID aaaaaa EI Q" %
                           (fmt(outer), fmt(img)))
                draws.append((mul(img, outer), 2, 3))
            else:
                fm1 = random_matrix(rng, 0.5)
                inner = doc.stream("/Type /XObject /Subtype /Form /BBox [-9999 -9999 9999 9999] "
                                   "/Matrix [%s] /Resources << /XObject << /Im %d 0 R >> >>" %
                                   (fmt(fm1), image), "%s cm /Im Do" % fmt(img))
                chain = mul(mul(img, fm1), outer)
                if kind == "nested":
                    fm2 = random_matrix(rng, 0.7)
                    inner = doc.stream("/Type /XObject /Subtype /Form /BBox [-9999 -9999 9999 "
                                       "9999] /Matrix [%s] /Resources << /XObject << /F %d 0 R >> "
                                       ">>" % (fmt(fm2), inner), "/F Do")
                    chain = mul(mul(mul(img, fm1), fm2), outer)
                ops.append("q %s cm /F%d Do Q" % (fmt(outer), inner))
                draws.append((chain, w, h))
        forms = " ".join("/F%d %d 0 R" % (n, n) for n in range(1, len(doc.objects) + 1))
        entries = "/MediaBox [%s] /Rotate %d" % (" ".join("%.3f" % v for v in media),
                                                  rng.choice([0, 90, 180, 270]))
        if rng.random() < 0.3:
            entries += " /CropBox [%.3f %.3f %.3f %.3f]" % (media[0] + 10, media[1] + 10,
                                                            media[2] - 10, media[3] - 10)
        contents = doc.stream("", "\n".join(ops))
        annots = ""
        if rng.random() < 0.5:
            bbox = [0, 0, rng.uniform(50, 200), rng.uniform(50, 200)]
            am = random_matrix(rng, 1) if rng.random() < 0.5 else [1, 0, 0, 1, 0, 0]
            rect = [rng.uniform(0, 300), rng.uniform(0, 300)]
            rect += [rect[0] + rng.uniform(30, 200), rect[1] + rng.uniform(30, 200)]
            img = [rng.uniform(20, 100), 0, 0, rng.uniform(20, 100), 5, 5]
            ap = doc.stream("/Type /XObject /Subtype /Form /BBox [%s] /Matrix [%s] /Resources "
                            "<< /XObject << /Im %d 0 R >> >>" % (fmt(bbox), fmt(am), image),
                            "%s cm /Im Do" % fmt(img))
            # The appearance's transformed box is fitted to the rectangle.
            tb = box_of(am, *bbox)
            sx, sy = (rect[2] - rect[0]) / (tb[2] - tb[0]), (rect[3] - rect[1]) / (tb[3] - tb[1])
            fit = [sx, 0, 0, sy, rect[0] - tb[0] * sx, rect[1] - tb[1] * sy]
            annot = doc.add("<< /Type /Annot /Subtype /Stamp /F 4 /Rect [%s] /AP << /N %d 0 R >> >>"
                            % (fmt(rect), ap))
            annots = " /Annots [%d 0 R]" % annot
            draws.append((mul(mul(img, am), fit), w, h))
        page_refs.append(doc.add("<< /Type /Page /Parent %d 0 R %s /Contents %d 0 R /Resources "
                                 "<< /XObject << /Im %d 0 R %s >> /Pattern << %s >> >>%s >>" %
                                 (pages_obj, entries, contents, image, forms, " ".join(patterns),
                                  annots)))
        expected += [placement(m, pw, ph) for m, pw, ph in draws]
    doc.objects[catalog - 1] = "<< /Type /Catalog /Pages %d 0 R >>" % pages_obj
    doc.objects[pages_obj - 1] = "<< /Type /Pages /Kids [%s] /Count %d >>" % (
        " ".join("%d 0 R" % p for p in page_refs), len(page_refs))
    return doc.bytes(catalog), expected


def main():
    tool = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 33)
    draws = box_ok = ppi_ok = 0
    worst_box = worst_ppi = 0.0
    with tempfile.TemporaryDirectory() as tmp:
        for k in range(count):
            data, expected = make_document(rng)
            path = os.path.join(tmp, "d%03d.pdf" % k)
            with open(path, "wb") as f:
                f.write(data)
            run = subprocess.run([tool, "--json", "--list", "-o", tmp, path], capture_output=True)
            images = json.loads(run.stdout.decode().splitlines()[0])["images"]
            if len(images) != len(expected):
                print("%s: %d draws reported, %d made" % (path, len(images), len(expected)))
            for image, (bbox, ppi) in zip(images, expected):
                draws += 1
                dbox = max(abs(a - b) for a, b in zip(image["bbox"] or [1e9] * 4, bbox))
                dppi = max(abs(a - b) / b for a, b in zip(image["ppi"] or [1e9] * 2, ppi))
                worst_box, worst_ppi = max(worst_box, dbox), max(worst_ppi, dppi)
                box_ok += dbox <= 0.6
                ppi_ok += dppi <= 0.01
    print("%d draws: bbox within 0.6 pt for %d (%.2f%%, worst %.4f pt); ppi within 1%% for %d "
          "(%.2f%%, worst %.4f%%)" % (draws, box_ok, 100.0 * box_ok / draws, worst_box, ppi_ok,
                                      100.0 * ppi_ok / draws, 100 * worst_ppi))
    return 0 if box_ok >= 0.98 * draws and ppi_ok >= 0.99 * draws else 1


if __name__ == "__main__":
    sys.exit(main())
