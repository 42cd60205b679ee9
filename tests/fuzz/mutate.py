#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
# Writes COUNT mutations of the WMF and EMF files given into OUT_DIR, from SEED so that a run
# can be made again: bytes changed, files cut short, records and headers lying about their
# sizes and counts, records repeated or taken from another file.
#   mutate.py SEED COUNT OUT_DIR FILE...
import os
import random
import struct
import sys

INTERESTING32 = [0, 1, 2, 3, 4, 7, 8, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x40000000,
                 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF]
INTERESTING16 = [0, 1, 2, 3, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF]


def is_emf(data):
    return len(data) >= 44 and data[40:44] == b" EMF"


def emf_records(data):
    """(offset, size) of each EMF record, as far as their sizes hold."""
    out, at = [], 0
    while at + 8 <= len(data):
        size = struct.unpack_from("<I", data, at + 4)[0]
        out.append((at, size))
        if size < 8 or size % 4 or at + size > len(data):
            break
        at += size
    return out


def wmf_records(data):
    """(offset, size in bytes) of each WMF record after the header(s)."""
    at = 22 if data[:4] == b"\xd7\xcd\xc6\x9a" else 0
    if at + 18 > len(data):
        return []
    at += struct.unpack_from("<H", data, at + 2)[0] * 2 or 18
    out = []
    while at + 6 <= len(data):
        words = struct.unpack_from("<I", data, at)[0]
        out.append((at, words * 2))
        if words < 3 or at + words * 2 > len(data):
            break
        at += words * 2
    return out


def put(data, at, value, width):
    if 0 <= at and at + width <= len(data):
        data[at:at + width] = struct.pack("<I" if width == 4 else "<H", value & (
            0xFFFFFFFF if width == 4 else 0xFFFF))


def mutate(rng, data, others):
    data = bytearray(data)
    emf = is_emf(data)
    records = emf_records(data) if emf else wmf_records(data)
    width = 4 if emf else 2
    interesting = INTERESTING32 if emf else INTERESTING16
    kind = rng.choice(["flip", "truncate", "size", "count", "header", "repeat", "splice"])
    if kind == "flip" or not records:
        for _ in range(rng.randint(1, 16)):
            if data:
                at = rng.randrange(len(data))
                data[at] = rng.randrange(256) if rng.random() < 0.5 else data[at] ^ (
                    1 << rng.randrange(8))
    elif kind == "truncate":
        at, size = rng.choice(records)
        cut = at + rng.randrange(max(1, size + 1)) if rng.random() < 0.7 else rng.randrange(
            len(data))
        del data[cut:]
    elif kind == "size":
        at, size = rng.choice(records)
        lie = rng.choice([0, 1, 2, 3, 4, 6, 7, size - 4, size + 4, size * 2, len(data) - at,
                          len(data) - at + 4, rng.randrange(1 << 16)] + interesting)
        if emf:
            put(data, at + 4, lie, 4)
        else:
            put(data, at, lie // 2 if lie < 1 << 17 else lie, 4)
    elif kind == "count":
        at, size = rng.choice(records)
        first = at + (8 if emf else 6)
        fields = max(1, (min(at + size, len(data)) - first) // width)
        put(data, first + rng.randrange(fields) * width, rng.choice(interesting)
            if rng.random() < 0.8 else rng.getrandbits(8 * width), width)
    elif kind == "header":
        if emf:
            # bounds, frame, nBytes, nRecords, nHandles, device and millimetre sizes
            field = rng.choice([8, 12, 16, 20, 24, 28, 32, 36, 48, 52, 56, 72, 76, 80, 84])
            put(data, field, rng.choice(INTERESTING32) if rng.random() < 0.7
                else rng.getrandbits(32), 2 if field == 56 else 4)
        else:
            base = 22 if data[:4] == b"\xd7\xcd\xc6\x9a" else 0
            field = rng.choice([6, 8, 10, 12, 14] if base and rng.random() < 0.5
                               else [base + 2, base + 4, base + 6, base + 10, base + 12])
            put(data, field, rng.choice(INTERESTING16), 2)
    elif kind == "repeat":
        at, size = rng.choice(records[1:] or records)
        chunk = bytes(data[at:at + size])
        for _ in range(rng.choice([1, 2, 100, 1000])):
            data[at:at] = chunk
            if len(data) > 4 << 20:
                break
    else:
        other = rng.choice(others)
        theirs = emf_records(other) if is_emf(other) else wmf_records(other)
        if len(theirs) > 1:
            o_at, o_size = rng.choice(theirs[1:])
            at, _ = rng.choice(records[1:] or records)
            data[at:at] = other[o_at:o_at + o_size]
    return bytes(data)


def main():
    seed, count, out_dir, files = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4:]
    rng = random.Random(seed)
    seeds = []
    for path in files:
        with open(path, "rb") as f:
            seeds.append((os.path.basename(path), f.read()))
    for n in range(count):
        name, data = rng.choice(seeds)
        for _ in range(rng.choice([1, 1, 1, 2, 3])):
            data = mutate(rng, data, [s for _, s in seeds])
        ending = ".emf" if name.lower().endswith(".emf") else ".wmf"
        with open(os.path.join(out_dir, "%d-%05d-%s%s" % (seed, n, os.path.splitext(name)[0][:40], ending)), "wb") as f:
            f.write(data)


main()
