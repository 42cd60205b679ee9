#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
# Writes the metafile player's small seed files into the folder it lives in: each a few records
# of one kind of drawing (bitmaps and pattern brushes, text, clipping and regions, paths and
# transforms, layout and brush origin, a WMF carrying an EMF), for the fuzz target to mutate
# from. Run again after changing it.
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def d(*values):
    return b"".join(struct.pack("<I", v & 0xFFFFFFFF) for v in values)


def f(*values):
    return b"".join(struct.pack("<f", v) for v in values)


def emr(kind, body=b""):
    return d(kind, 8 + len(body)) + body


def emf(records, width=200, height=150):
    end = emr(14, d(0, 16, 20))
    size = 108 + len(records) + len(end)
    header = d(1, 108, 0, 0, width - 1, height - 1, 0, 0, width * 26, height * 26,
               0x464D4520, 0x10000, size, 64) + struct.pack("<HH", 16, 0)
    header += d(0, 0, 0, 1920, 1080, 508, 286, 0, 0, 0, 508000, 285750)
    return header + records + end


def wmr(function, body=b""):
    assert len(body) % 2 == 0
    return d(3 + len(body) // 2) + struct.pack("<H", function) + body


def w(*values):
    return b"".join(struct.pack("<H", v & 0xFFFF) for v in values)


def wmf(records, width=200, height=150):
    body = records + wmr(0)
    placeable = d(0x9AC6CDD7) + w(0, 0, 0, width, height, 96) + d(0)
    checksum = 0
    for (word,) in struct.iter_unpack("<H", placeable):
        checksum ^= word
    header = w(1, 9, 0x0300) + d((18 + len(body)) // 2) + w(16) + d(64) + w(0)
    return placeable + w(checksum) + header + body


def dib(width, height, bits, palette, rows):
    info = d(40, width, height) + w(1, bits) + d(0, len(rows), 2835, 2835, len(palette), 0)
    return info + b"".join(struct.pack("<I", c) for c in palette), rows


def checker8():
    stride = 4
    rows = b"".join(bytes(((x + y) % 4) for x in range(4)) + bytes(stride - 4) for y in range(4))
    return dib(4, 4, 8, [0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF], rows)


def rgb24():
    rows = b"".join(bytes([x * 60, y * 60, 128] * 1) for y in range(3) for x in range(3))
    rows = b"".join(rows[y * 9:(y + 1) * 9] + bytes(3) for y in range(3))
    return dib(3, 3, 24, [], rows)


def emf_font(slot, height, face, escapement=0, weight=400, charset=0, italic=0):
    name = face.encode("utf-16-le").ljust(64, b"\0")
    logfont = d(height, 0, escapement, escapement, weight) + bytes([italic, 0, 0, charset]) \
        + bytes([0, 0, 0, 0]) + name
    return emr(82, d(slot) + logfont) + emr(37, d(slot))


def emf_text(x, y, text, advances):
    chars = text.encode("utf-16-le")
    padded = chars + bytes(len(chars) % 4)
    off_string = 8 + 68
    off_dx = off_string + len(padded)
    body = d(0, 0, 199, 149, 1) + f(0, 0) + d(x, y, len(text), off_string, 0, 0, 0, 0, 0, off_dx)
    return emr(84, body + padded + d(*advances))


def emf_brush(slot, colour, style=0, hatch=0):
    return emr(39, d(slot, style, colour, hatch)) + emr(37, d(slot))


def emf_pen(slot, style, width, colour):
    return emr(38, d(slot, style, width, 0, colour)) + emr(37, d(slot))


def stretch_dibits(x, y, cx, cy, image, rop=0x00CC0020):
    info, rows = image
    src_w, src_h = struct.unpack_from("<ii", info, 4)
    off_bmi = 8 + 72
    body = d(0, 0, 199, 149, x, y, 0, 0, src_w, src_h, off_bmi, len(info),
             off_bmi + len(info), len(rows), 0, rop, cx, cy)
    return emr(81, body + info + rows)


def pattern_brush(slot, image):
    info, rows = image
    off_bmi = 8 + 24
    return emr(94, d(slot, 0, off_bmi, len(info), off_bmi + len(info), len(rows)) + info + rows) \
        + emr(37, d(slot))


def polygon(points, kind=3):
    flat = [c for p in points for c in p]
    return emr(kind, d(0, 0, 199, 149, len(points), *flat))


def seeds():
    yield "emf-bitmaps-and-patterns.emf", emf(
        emr(21, d(4)) + stretch_dibits(10, 10, 90, 60, checker8())
        + stretch_dibits(110, 10, 80, 120, rgb24(), 0x008800C6)
        + pattern_brush(1, checker8()) + emr(35, f(0.87, 0.5, -0.5, 0.87, 60, -20))
        + polygon([(20, 80), (120, 60), (100, 140), (10, 130)]))
    yield "emf-text.emf", emf(
        emr(22, d(24)) + emr(24, d(0x0000C0)) + emf_font(1, -24, "DejaVu Sans", 0, 700)
        + emf_text(10, 40, "Lumora", [14, 14, 14, 12, 12, 12])
        + emf_font(2, 20, "Symbol", 450, 400, 2) + emf_text(40, 120, "abgd", [16, 16, 16, 16])
        + emf_font(3, -18, "DejaVu Serif", 0, 400, 128, 1)
        + emf_text(100, 70, "\u65e5\u672c", [20, 20]))
    yield "emf-clips-and-regions.emf", emf(
        emr(33) + emr(30, d(20, 20, 180, 130)) + emr(29, d(60, 50, 120, 90))
        + emf_brush(1, 0x00A0FF, 2, 3) + emr(18, d(2)) + emr(25, d(0x303030))
        + emr(43, d(0, 0, 200, 150)) + emr(34, d(-1 & 0xFFFFFFFF))
        + emr(75, d(64, 5) + d(32, 1, 2, 32, 0, 0, 150, 120, 10, 10, 90, 60, 100, 70, 150, 120))
        + emr(26, d(15, 10)) + emf_brush(2, 0x40C040) + emr(42, d(0, 0, 200, 150))
        + emr(71, d(0, 0, 199, 149, 48, 2) + d(32, 1, 1, 16, 5, 5, 40, 40, 5, 5, 40, 40)))
    yield "emf-paths-and-transforms.emf", emf(
        emr(17, d(8)) + emr(9, d(1000, 750)) + emr(11, d(200, 150)) + emr(19, d(2))
        + emf_pen(1, 0x00002000 | 0x100, 30, 0x800000) + emf_brush(2, 0x00C0C0)
        + emr(59) + emr(27, d(100, 100)) + polygon([(300, 50), (600, 400), (900, 100)], 5)
        + emr(54, d(800, 700)) + emr(55, d(100, 100, 500, 700, 500, 100, 100, 400))
        + emr(61) + emr(60) + emr(63, d(0, 0, 999, 749))
        + emr(59) + emr(42, d(200, 200, 800, 600)) + emr(60) + emr(67, d(5))
        + emr(36, f(1, 0.2, 0, 1, 0, 0) + d(2)) + emf_brush(3, 0x0000FF, 2, 5)
        + emr(47, d(100, 100, 900, 700, 900, 400, 500, 100))
        + emr(41, d(500, 400, 200) + f(30, 200)))
    image = checker8()
    yield "wmf-shapes-text-bitmaps.wmf", wmf(
        wmr(0x020B, w(0, 0)) + wmr(0x020C, w(200, 150))
        + wmr(0x02FC, w(2) + d(0x0000FF) + w(1)) + wmr(0x012D, w(0))
        + wmr(0x02FA, w(0, 3, 0) + d(0x008000)) + wmr(0x012D, w(1))
        + wmr(0x0102, w(2)) + wmr(0x041B, w(140, 190, 10, 10))
        + wmr(0x0106, w(2)) + wmr(0x0538, w(2, 3, 4, 20, 20, 100, 20, 60, 120,
                                           30, 30, 90, 30, 90, 90, 30, 90))
        + wmr(0x0142, w(5, 0) + image[0] + image[1]) + wmr(0x012D, w(2))
        + wmr(0x0418, w(140, 190, 80, 110))
        + wmr(0x0F43, d(0x00CC0020) + w(0, 4, 4, 0, 0, 40, 60, 100, 130) + image[0] + image[1])
        + wmr(0x02FB, w(-20 & 0xFFFF, 0, 0, 0, 700) + bytes([0, 1, 0, 0, 0, 0, 0, 0])
              + b"DejaVu Sans".ljust(32, b"\0"))
        + wmr(0x012D, w(3)) + wmr(0x0209, d(0xC00000)) + wmr(0x0521, w(6) + b"Lumora" + w(60, 20))
        + wmr(0x06FF, w(0, 6, 0, 0, 40, 40, 20, 20, 60, 60, 1, 0, 30, 2, 20, 60))
        + wmr(0x012C, w(4)) + wmr(0x0817, w(150, 200, 50, 100, 145, 195, 5, 5)))

    yield "emf-layout-and-brush-origin.emf", emf(
        emr(115, d(1)) + emr(13, d(3, 5)) + pattern_brush(1, checker8())
        + polygon([(10, 10), (90, 20), (80, 90)])
        + emf_brush(2, 0x0000C0, 2, 4) + emr(43, d(100, 10, 190, 70))
        + stretch_dibits(10, 100, 60, 40, rgb24()) + emr(33) + emr(115, d(9))
        + emr(13, d(-7 & 0xFFFFFFFF, 2)) + stretch_dibits(100, 90, 60, 50, checker8())
        + emr(34, d(-1 & 0xFFFFFFFF)) + emf_font(3, -16, "DejaVu Sans")
        + emf_text(120, 140, "Lumora", [10, 10, 10, 10, 10, 10])
        + emr(75, d(32, 5) + d(32, 1, 1, 16, 0, 0, 100, 150, 0, 0, 100, 150))
        + emr(47, d(20, 20, 180, 130, 180, 75, 100, 20)))
    small8 = b"Lumora 8"
    small16 = "Lumora \u00e9\u00fc!".encode("utf-16-le")
    yield "emf-small-text.emf", emf(
        emf_font(1, -20, "DejaVu Sans") + emr(25, d(0x00FFFF))
        + emr(108, d(10, 30, len(small8), 0x300, 1) + f(1, 1) + small8)
        + emr(108, d(10, 80, len(small16) // 2, 0x002, 1) + f(1, 1) + d(5, 60, 150, 100)
              + small16)
        + emf_font(2, 18, "Symbol", 0, 400, 2)
        + emr(108, d(20, 130, 4, 0x204, 1) + f(1, 1) + d(10, 110, 90, 140) + b"abgd"))
    carried = emf(emf_brush(1, 0x00C0FF) + polygon([(10, 10), (190, 40), (60, 140)])
                  + emf_font(2, -24, "DejaVu Sans") + emf_text(20, 60, "EMF", [16, 16, 16]))
    pieces = b""
    step = 96
    for at in range(0, len(carried), step):
        part = carried[at:at + step]
        data = d(0x43464D57, 1, 0x10000) + w(0) \
            + d(0, (len(carried) + step - 1) // step, len(part), len(carried) - at - len(part),
                len(carried)) + part
        pieces += wmr(0x0626, w(0x000F, len(data)) + data)
    yield "wmf-carried-emf.wmf", wmf(
        wmr(0x0626, w(0x0017, 4) + d(5)) + wmr(0x0149, w(1, 0)) + pieces
        + wmr(0x0626, w(0x000F, 8) + b"MathType"))

if __name__ == "__main__":
    for name, data in seeds():
        with open(os.path.join(here, name), "wb") as out:
            out.write(data)
