#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Makes a set of WMF and EMF files for judging the metafile player by eye.

Writes varied drawings (flat ODF drawings for LibreOffice, SVG files for Inkscape: text in
several scripts, sizes and angles, symbol fonts, hatches, gradients, clip paths, embedded
bitmaps, dashed and wide pens, Bezier curves, transparency, groups), exports each as WMF and EMF
with the program that drew it, and renders each drawing itself to NAME.source.png beside its
metafiles, which scripts/metafile-sheets.sh shows as the first column.

    scripts/metafile-set.py OUT_FOLDER [--count N]   (N drawings of each kind, default 55)

Needs soffice (libreoffice-draw) and inkscape. The drawings are the same for the same N.
"""

import argparse
import base64
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

TEXTS = {
    "latin": "Quick brown fox jumps",
    "greek": "Γρήγορη καφέ αλεπού",
    "cyrillic": "Съешь же ещё этих булок",
    "chinese": "敏捷的棕色狐狸跳过",
    "japanese": "いろはにほへと 日本語",
    "arabic": "نص عربي للتجربة",
    "hebrew": "טקסט בעברית לבדיקה",
}
FONTS = {
    "latin": ["Liberation Serif", "Liberation Sans", "DejaVu Sans Mono", "Nimbus Roman"],
    "greek": ["DejaVu Sans", "Liberation Serif"],
    "cyrillic": ["DejaVu Serif", "Liberation Sans"],
    "chinese": ["WenQuanYi Zen Hei"],
    "japanese": ["IPAGothic", "WenQuanYi Zen Hei"],
    "arabic": ["DejaVu Sans"],
    "hebrew": ["DejaVu Sans", "Liberation Sans"],
}
SYMBOL_FONTS = ["OpenSymbol", "Standard Symbols PS", "D050000L"]
SYMBOL_TEXT = "abgdpqSW\u2211\u221e\u2660\u2663\u2665"
COLORS = ["#c00000", "#0060c0", "#008040", "#e0a000", "#800080", "#202020", "#00a0a0"]


def png_bytes(width, height, rng):
    """A small RGB PNG of coloured blocks and a gradient, written without any library."""
    base = [rng.randrange(256) for _ in range(3)]
    rows = b""
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            block = ((x * 4 // width) + (y * 4 // height)) % 2
            row += bytes(
                [
                    (base[0] + x * 255 // width) % 256,
                    (base[1] + y * 255 // height) % 256,
                    255 if block else base[2],
                ]
            )
        rows += bytes(row)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(rows))
        + chunk(b"IEND", b"")
    )


def xml_escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def pick_text(rng, index):
    script = list(TEXTS)[index % len(TEXTS)]
    return script, TEXTS[script], rng.choice(FONTS[script])


# ---- Flat ODF drawings (LibreOffice Draw) -------------------------------------------------

ODF_HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.graphics">
"""


class OdfDrawing:
    def __init__(self, rng):
        self.rng = rng
        self.styles = []  # named fills and dashes
        self.auto = []  # automatic styles
        self.shapes = []
        self.count = 0

    def name(self, prefix):
        self.count += 1
        return f"{prefix}{self.count}"

    def graphic(self, fill="solid", **props):
        rng = self.rng
        name = self.name("gr")
        attrs = {
            "draw:fill": fill,
            "draw:fill-color": rng.choice(COLORS),
            "draw:stroke": "solid",
            "svg:stroke-color": rng.choice(COLORS),
            "svg:stroke-width": f"{rng.choice([0, 0.02, 0.05, 0.1, 0.3])}cm",
            "draw:textarea-vertical-align": "middle",
            "draw:auto-grow-height": "false",
            "fo:padding": "0cm",
        }
        if fill == "hatch":
            hatch = self.name("hatch")
            self.styles.append(
                f'<draw:hatch draw:name="{hatch}" draw:style="{rng.choice(["single", "double", "triple"])}"'
                f' draw:color="{rng.choice(COLORS)}" draw:distance="{rng.choice([0.05, 0.1, 0.2])}cm"'
                f' draw:rotation="{rng.choice([0, 300, 450, 900, 1350])}"/>'
            )
            attrs["draw:fill-hatch-name"] = hatch
            attrs["draw:fill-hatch-solid"] = rng.choice(["true", "false"])
        elif fill == "gradient":
            gradient = self.name("grad")
            self.styles.append(
                f'<draw:gradient draw:name="{gradient}" draw:style="{rng.choice(["linear", "axial", "radial", "ellipsoid", "square", "rectangular"])}"'
                f' draw:start-color="{rng.choice(COLORS)}" draw:end-color="{rng.choice(COLORS)}"'
                f' draw:angle="{rng.choice([0, 300, 450, 900])}" draw:border="0%"'
                ' draw:cx="50%" draw:cy="50%"/>'
            )
            attrs["draw:fill-gradient-name"] = gradient
        attrs.update(props)
        body = " ".join(f'{k}="{v}"' for k, v in attrs.items())
        self.auto.append(
            f'<style:style style:name="{name}" style:family="graphic">'
            f"<style:graphic-properties {body}/></style:style>"
        )
        return name

    def dash(self):
        name = self.name("dash")
        self.styles.append(
            f'<draw:stroke-dash draw:name="{name}" draw:style="{self.rng.choice(["rect", "round"])}"'
            f' draw:dots1="1" draw:dots1-length="{self.rng.choice([0.05, 0.2, 0.4])}cm"'
            f' draw:dots2="1" draw:dots2-length="0.05cm" draw:distance="0.1cm"/>'
        )
        return name

    def paragraph(self, font, size, bold=False, italic=False, underline=False):
        name = self.name("P")
        props = (
            f'fo:font-family="\'{font}\'" style:font-family-asian="\'{font}\'"'
            f' style:font-family-complex="\'{font}\'" fo:font-size="{size}pt"'
            f' style:font-size-asian="{size}pt" style:font-size-complex="{size}pt"'
            f' fo:color="{self.rng.choice(COLORS)}"'
        )
        if bold:
            props += ' fo:font-weight="bold" style:font-weight-asian="bold"'
        if italic:
            props += ' fo:font-style="italic"'
        if underline:
            props += ' style:text-underline-style="solid" style:text-underline-width="auto"'
        self.auto.append(
            f'<style:style style:name="{name}" style:family="paragraph">'
            f"<style:text-properties {props}/></style:style>"
        )
        return name

    def text(self, x, y, text, font, size, angle=0, **flags):
        para = self.paragraph(font, size, **flags)
        frame = self.graphic(fill="none", **{"draw:stroke": "none"})
        place = f'svg:x="{x}cm" svg:y="{y}cm"'
        if angle:
            place = f'draw:transform="rotate({math.radians(angle):.5f}) translate({x}cm {y}cm)"'
        self.shapes.append(
            f'<draw:frame draw:style-name="{frame}" {place} svg:width="12cm" svg:height="{size / 20:.2f}cm">'
            f'<draw:text-box><text:p text:style-name="{para}">{xml_escape(text)}</text:p>'
            "</draw:text-box></draw:frame>"
        )

    def shape(self, kind, style, x, y, w, h, extra=""):
        self.shapes.append(
            f'<draw:{kind} draw:style-name="{style}" svg:x="{x}cm" svg:y="{y}cm"'
            f' svg:width="{w}cm" svg:height="{h}cm" {extra}/>'
        )

    def document(self):
        return (
            ODF_HEAD
            + "<office:styles>"
            + "".join(self.styles)
            + "</office:styles><office:automatic-styles>"
            '<style:page-layout style:name="PM1"><style:page-layout-properties fo:margin-top="0cm"'
            ' fo:margin-bottom="0cm" fo:margin-left="0cm" fo:margin-right="0cm"'
            ' fo:page-width="16cm" fo:page-height="12cm"/></style:page-layout>'
            '<style:style style:name="dp1" style:family="drawing-page"/>'
            + "".join(self.auto)
            + "</office:automatic-styles><office:master-styles>"
            '<style:master-page style:name="Default" style:page-layout-name="PM1" draw:style-name="dp1"/>'
            "</office:master-styles><office:body><office:drawing>"
            '<draw:page draw:name="page1" draw:master-page-name="Default">'
            + "".join(self.shapes)
            + "</draw:page></office:drawing></office:body></office:document>\n"
        )


def odf_drawing(index):
    rng = random.Random(1000 + index)
    d = OdfDrawing(rng)
    theme = index % 5
    # Every drawing has some text; the theme decides what else dominates.
    script, text, font = pick_text(rng, index)
    if theme == 0:  # text: scripts, sizes, angles, weights
        for row in range(4):
            size = rng.choice([6, 9, 12, 18, 28, 40])
            d.text(0.5, 0.5 + row * 2.6, text, font, size, angle=rng.choice([0, 0, 15, 90, 180, 330]),
                   bold=rng.random() < 0.3, italic=rng.random() < 0.3, underline=rng.random() < 0.2)
        d.text(1, 10.5, SYMBOL_TEXT, rng.choice(SYMBOL_FONTS), 20)
    elif theme == 1:  # hatches and gradients
        for i in range(6):
            style = d.graphic(fill=rng.choice(["hatch", "gradient", "hatch", "solid"]))
            kind = rng.choice(["rect", "ellipse", "rect"])
            d.shape(kind, style, 0.5 + (i % 3) * 5, 0.5 + (i // 3) * 5.5, 4.5, 4.5)
        d.text(1, 11, text, font, 12)
    elif theme == 2:  # pens: dashes, widths, Bezier paths, lines
        for i in range(5):
            props = {"svg:stroke-width": f"{rng.choice([0, 0.01, 0.05, 0.15, 0.4])}cm"}
            if rng.random() < 0.6:
                props["draw:stroke"] = "dash"
                props["draw:stroke-dash"] = d.dash()
            style = d.graphic(fill=rng.choice(["none", "solid"]), **props)
            pts = " ".join(f"{rng.randrange(1000)},{rng.randrange(1000)}" for _ in range(6))
            path = f"M {pts.split()[0]} C {' '.join(pts.split()[1:4])} S {' '.join(pts.split()[4:6])}"
            d.shapes.append(
                f'<draw:path draw:style-name="{style}" svg:x="{0.5 + i * 3}cm" svg:y="1cm"'
                f' svg:width="3cm" svg:height="6cm" svg:viewBox="0 0 1000 1000" svg:d="{path} Z"/>'
            )
            line = d.graphic(fill="none", **props)
            d.shapes.append(
                f'<draw:line draw:style-name="{line}" svg:x1="{0.5 + i * 3}cm" svg:y1="8cm"'
                f' svg:x2="{3 + i * 3}cm" svg:y2="{9 + rng.random() * 2:.2f}cm"/>'
            )
        d.text(1, 11, text, font, 10)
    elif theme == 3:  # bitmaps, transparency
        for i in range(3):
            data = base64.b64encode(png_bytes(rng.choice([16, 40, 64]), rng.choice([16, 30, 64]), rng)).decode()
            style = d.graphic(fill="none", **{"draw:stroke": "none"})
            d.shapes.append(
                f'<draw:frame draw:style-name="{style}" svg:x="{0.5 + i * 5}cm" svg:y="0.5cm"'
                f' svg:width="4.5cm" svg:height="{rng.choice([3, 4.5])}cm"><draw:image>'
                f"<office:binary-data>{data}</office:binary-data></draw:image></draw:frame>"
            )
        for i in range(3):
            style = d.graphic(**{"draw:opacity": f"{rng.choice([30, 50, 80])}%"})
            d.shape("ellipse", style, 1 + i * 3, 4, 6, 5)
        d.text(1, 10.5, text, font, 14, angle=rng.choice([0, 10]))
    else:  # groups, rounded rectangles, polygons, arcs
        group = []
        for i in range(4):
            style = d.graphic(fill=rng.choice(["solid", "hatch", "none"]))
            pts = " ".join(f"{rng.randrange(1000)},{rng.randrange(1000)}" for _ in range(rng.randrange(3, 8)))
            group.append(
                f'<draw:polygon draw:style-name="{style}" svg:x="{0.5 + i * 3.8}cm" svg:y="0.5cm"'
                f' svg:width="3.5cm" svg:height="4cm" svg:viewBox="0 0 1000 1000" draw:points="{pts}"/>'
            )
        d.shapes.append("<draw:g>" + "".join(group) + "</draw:g>")
        for i in range(3):
            style = d.graphic(fill="solid")
            d.shape("rect", style, 0.5 + i * 5, 5.5, 4.5, 2.5, f'draw:corner-radius="{rng.choice([0.2, 0.6, 1])}cm"')
            arc = d.graphic(fill=rng.choice(["none", "solid"]))
            d.shape("circle", arc, 0.5 + i * 5, 8.2, 2.5, 2.5,
                    f'draw:kind="{rng.choice(["arc", "section", "cut"])}" draw:start-angle="{rng.randrange(360)}"'
                    f' draw:end-angle="{rng.randrange(360)}"')
        d.text(8, 9, text, font, 16, angle=rng.choice([0, 45]))
    return d.document()


# ---- SVG drawings (Inkscape) ------------------------------------------------------------------


def svg_drawing(index):
    rng = random.Random(5000 + index)
    theme = index % 5
    script, text, font = pick_text(rng, index + 2)
    defs, body = [], []

    def color():
        return rng.choice(COLORS)

    if theme == 0:  # text
        for row in range(4):
            size = rng.choice([8, 12, 18, 26, 40])
            angle = rng.choice([0, 0, 20, 90, 270, 180])
            weight = rng.choice(["normal", "bold"])
            style = rng.choice(["normal", "italic"])
            y = 60 + row * 95
            body.append(
                f'<text x="30" y="{y}" font-family="{font}" font-size="{size}" font-weight="{weight}"'
                f' font-style="{style}" fill="{color()}" transform="rotate({angle} 200 {y})">{xml_escape(text)}</text>'
            )
        body.append(
            f'<text x="30" y="440" font-family="{rng.choice(SYMBOL_FONTS)}" font-size="24" fill="{color()}">{SYMBOL_TEXT}</text>'
        )
    elif theme == 1:  # gradients and patterns as hatches
        for i in range(6):
            fill = color()
            choice = rng.random()
            if choice < 0.4:
                kind = rng.choice(["linearGradient", "radialGradient"])
                defs.append(
                    f'<{kind} id="g{i}"><stop offset="0" stop-color="{color()}"/>'
                    f'<stop offset="1" stop-color="{color()}" stop-opacity="{rng.choice([1, 0.3])}"/></{kind}>'
                )
                fill = f"url(#g{i})"
            elif choice < 0.8:
                gap = rng.choice([6, 10, 16])
                defs.append(
                    f'<pattern id="p{i}" width="{gap}" height="{gap}" patternUnits="userSpaceOnUse"'
                    f' patternTransform="rotate({rng.choice([0, 45, 90, 135])})">'
                    f'<line x1="0" y1="0" x2="0" y2="{gap}" stroke="{color()}" stroke-width="1.5"/></pattern>'
                )
                fill = f"url(#p{i})"
            x, y = 20 + (i % 3) * 200, 20 + (i // 3) * 210
            shape = rng.choice(["rect", "circle"])
            if shape == "rect":
                body.append(f'<rect x="{x}" y="{y}" width="180" height="180" fill="{fill}" stroke="{color()}"/>')
            else:
                body.append(f'<circle cx="{x + 90}" cy="{y + 90}" r="90" fill="{fill}" stroke="{color()}"/>')
        body.append(f'<text x="30" y="460" font-family="{font}" font-size="16">{xml_escape(text)}</text>')
    elif theme == 2:  # pens and curves
        for i in range(6):
            pts = [(rng.randrange(600), rng.randrange(420)) for _ in range(4)]
            dash = rng.choice(["", "10,5", "2,3", "20,6,4,6"])
            cap = rng.choice(["butt", "round", "square"])
            join = rng.choice(["miter", "round", "bevel"])
            d = f"M{pts[0][0]},{pts[0][1]} C{pts[1][0]},{pts[1][1]} {pts[2][0]},{pts[2][1]} {pts[3][0]},{pts[3][1]}"
            body.append(
                f'<path d="{d}" fill="{rng.choice(["none", color()])}" stroke="{color()}"'
                f' stroke-width="{rng.choice([0.5, 1, 3, 8, 20])}" stroke-dasharray="{dash or "none"}"'
                f' stroke-linecap="{cap}" stroke-linejoin="{join}"/>'
            )
        body.append(
            f'<polyline points="20,440 120,400 220,450 320,390 420,445" fill="none" stroke="{color()}"'
            f' stroke-width="{rng.choice([2, 6, 12])}" stroke-linejoin="{rng.choice(["miter", "round"])}"/>'
        )
        body.append(f'<text x="440" y="470" font-family="{font}" font-size="14">{xml_escape(text)}</text>')
    elif theme == 3:  # bitmaps, clip paths, transparency
        data = base64.b64encode(png_bytes(rng.choice([20, 48, 64]), rng.choice([20, 32, 64]), rng)).decode()
        defs.append(f'<clipPath id="c"><circle cx="150" cy="130" r="{rng.choice([60, 100])}"/></clipPath>')
        body.append(
            f'<image x="30" y="20" width="240" height="220" preserveAspectRatio="none"'
            f' xlink:href="data:image/png;base64,{data}" clip-path="url(#c)"/>'
        )
        body.append(
            f'<image x="330" y="20" width="240" height="{rng.choice([120, 220])}" preserveAspectRatio="none"'
            f' xlink:href="data:image/png;base64,{data}"/>'
        )
        defs.append('<clipPath id="c2"><rect x="40" y="270" width="250" height="120"/></clipPath>')
        body.append(
            f'<g clip-path="url(#c2)"><circle cx="100" cy="330" r="90" fill="{color()}"/>'
            f'<text x="20" y="340" font-family="{font}" font-size="30">{xml_escape(text)}</text></g>'
        )
        for i in range(3):
            body.append(
                f'<rect x="{320 + i * 60}" y="{260 + i * 40}" width="150" height="120" fill="{color()}"'
                f' opacity="{rng.choice([0.3, 0.5, 0.8])}"/>'
            )
    else:  # groups with transforms, ellipses, polygons
        for i in range(4):
            items = []
            for _ in range(3):
                pts = " ".join(f"{rng.randrange(120)},{rng.randrange(120)}" for _ in range(rng.randrange(3, 7)))
                items.append(
                    f'<polygon points="{pts}" fill="{color()}" stroke="{color()}"'
                    f' fill-rule="{rng.choice(["evenodd", "nonzero"])}" stroke-width="{rng.choice([1, 2, 4])}"/>'
                )
            items.append(f'<ellipse cx="60" cy="60" rx="50" ry="25" fill="none" stroke="{color()}"/>')
            body.append(
                f'<g transform="translate({20 + i * 150},{rng.randrange(20, 200)}) rotate({rng.choice([0, 15, 45, 90])} 60 60)'
                f' scale({rng.choice([0.8, 1, 1.2])})">{"".join(items)}</g>'
            )
        body.append(
            f'<text x="40" y="430" font-family="{font}" font-size="22" transform="rotate(-10 40 430)">{xml_escape(text)}</text>'
        )
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"'
        ' width="160mm" height="120mm" viewBox="0 0 640 480">'
        f'<rect width="640" height="480" fill="white"/><defs>{"".join(defs)}</defs>{"".join(body)}</svg>\n'
    )


# ---- Exports ------------------------------------------------------------------------------


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, timeout=1800, **kwargs)
    if result.returncode != 0:
        sys.stderr.write(f"{command[0]} failed: {result.stderr[-2000:]}\n")


def export_office(folder, names):
    """LibreOffice exports and renders all drawings in one run per format, from a private profile."""
    with tempfile.TemporaryDirectory() as profile:
        for target in ["wmf", "emf", "png"]:
            with tempfile.TemporaryDirectory() as out:
                run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless",
                     "--convert-to", target, "--outdir", out]
                    + [os.path.join(folder, f"{n}.fodg") for n in names])
                for n in names:
                    made = os.path.join(out, f"{n}.{target}")
                    if os.path.exists(made):
                        dest = f"{n}.source.png" if target == "png" else f"{n}.{target}"
                        shutil.move(made, os.path.join(folder, dest))


def export_inkscape(folder, names):
    actions = []
    for n in names:
        svg = os.path.join(folder, f"{n}.svg")
        for target, dest in [("emf", f"{n}.emf"), ("wmf", f"{n}.wmf"), ("png", f"{n}.source.png")]:
            actions.append(f"file-open:{svg};export-filename:{os.path.join(folder, dest)};"
                           f"export-type:{target};export-do;file-close")
    # One Inkscape for all: its start-up dominates otherwise.
    run(["inkscape", "--shell"], input="\n".join(actions) + "\nquit\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--count", type=int, default=55)
    args = parser.parse_args()
    for tool in ["soffice", "inkscape"]:
        if not shutil.which(tool):
            sys.exit(f"{tool} is not installed")
    os.makedirs(args.out, exist_ok=True)
    office, inkscape = [], []
    for i in range(args.count):
        name = f"lo-{i:03d}"
        with open(os.path.join(args.out, f"{name}.fodg"), "w", encoding="utf-8") as f:
            f.write(odf_drawing(i))
        office.append(name)
        name = f"ink-{i:03d}"
        with open(os.path.join(args.out, f"{name}.svg"), "w", encoding="utf-8") as f:
            f.write(svg_drawing(i))
        inkscape.append(name)
    export_office(args.out, office)
    export_inkscape(args.out, inkscape)
    made = [f for f in os.listdir(args.out) if f.endswith((".wmf", ".emf"))]
    print(f"{len(made)} metafiles in {args.out}")


if __name__ == "__main__":
    main()
