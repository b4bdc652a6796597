#!/usr/bin/env python3
"""Writes the small picture and mesh files the fuzz targets start from:
bmp/ and dds/ (one file per header variant and pixel format the readers
know) and x-forms/ (the text fixtures of x/ in binary and compressed form).
Run from anywhere; the files land beside this script. The unit tests build
their own inputs and do not read these."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(rel, data):
    path = os.path.join(HERE, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# ---- BMP ------------------------------------------------------------------

def bmp(w, h, bpp, compression=0, header=40, masks=(0, 0, 0, 0), palette=b"", top_down=False, pixel=None):
    stride = (w * bpp + 31) // 32 * 4
    extra = struct.pack("<3I", *masks[:3]) if header == 40 and compression == 3 else b""
    offset = 14 + header + len(extra) + len(palette)
    rows = []
    for y in range(h):
        row = b"".join(pixel(x, y) for x in range(w))
        rows.append(row + b"\0" * (stride - len(row)))
    if not top_down:
        rows.reverse()
    info = struct.pack("<IiiHHIIiiII", header, w, -h if top_down else h, 1, bpp, compression,
                       stride * h, 2835, 2835, len(palette) // 4, 0)
    if header >= 108:
        info += struct.pack("<4I", *masks) + b"\0" * (header - 56)
    body = info + extra + palette
    return b"BM" + struct.pack("<IHHI", offset + stride * h, 0, 0, offset) + body + b"".join(rows)


def rgb(x, y):
    return bytes([x * 40 & 255, y * 40 & 255, (x + y) * 20 & 255])


write("bmp/rgb24.bmp", bmp(5, 3, 24, pixel=rgb))
write("bmp/rgb24_topdown.bmp", bmp(4, 4, 24, top_down=True, pixel=rgb))
write("bmp/x32.bmp", bmp(4, 2, 32, pixel=lambda x, y: rgb(x, y) + bytes([x * 60])))
write("bmp/a32_v5.bmp", bmp(4, 2, 32, 3, 124, (0xFF0000, 0xFF00, 0xFF, 0xFF000000),
                            pixel=lambda x, y: rgb(x, y) + bytes([x * 60])))
write("bmp/a32_v4.bmp", bmp(2, 2, 32, 3, 108, (0xFF0000, 0xFF00, 0xFF, 0xFF000000),
                            pixel=lambda x, y: rgb(x, y) + bytes([128])))
write("bmp/r5g6b5.bmp", bmp(3, 2, 16, 3, 40, (0xF800, 0x7E0, 0x1F, 0),
                            pixel=lambda x, y: struct.pack("<H", x * 0x1234 + y)))
write("bmp/x1r5g5b5.bmp", bmp(3, 2, 16, pixel=lambda x, y: struct.pack("<H", x * 0x0421 + y)))
write("bmp/pal8.bmp", bmp(3, 3, 8, palette=b"".join(bytes([i, 255 - i, i // 2, 0]) for i in range(4)),
                          pixel=lambda x, y: bytes([(x + y) % 4])))
write("bmp/pal4.bmp", bmp(5, 2, 4, palette=b"".join(bytes([i * 16, 0, 0, 0]) for i in range(16)),
                          pixel=lambda x, y: b""))  # rows of zero nibbles
write("bmp/mono.bmp", bmp(9, 2, 1, palette=b"\0\0\0\0\xff\xff\xff\0", pixel=lambda x, y: b""))
# Palette files the reader refuses: pixels naming entries past a short palette.
write("bmp/pal8_past_palette.bmp", bmp(3, 2, 8, palette=b"".join(bytes([i, 0, 255 - i, 0]) for i in range(3)),
                                       pixel=lambda x, y: bytes([x * 2 + y])))
write("bmp/pal4_past_written.bmp", bmp(4, 2, 4, palette=b"".join(bytes([i * 60, i, 0, 0]) for i in range(4)),
                                       pixel=lambda x, y: bytes([(x * 2 + y) << 4 | (x + y + 3)]) if x % 2 == 0 else b""))


# OS/2 headers: 1.x (12 bytes, 3-byte palette entries) and 2.x, whole (64
# bytes) and short (16 bytes), with 4-byte entries.
def os2_bmp(w, h, bpp, palette, row, header=12):
    stride = (w * bpp + 31) // 32 * 4
    offset = 14 + header + len(palette)
    rows = b"".join(row(y) + b"\0" * (stride - len(row(y))) for y in reversed(range(h)))
    if header == 12:
        info = struct.pack("<IHHHH", 12, w, h, 1, bpp)
    else:
        info = struct.pack("<IiiHH", header, w, h, 1, bpp)
        if header == 64:
            info += struct.pack("<IIiiII", 0, len(rows), 2835, 2835, 0, 0) + b"\0" * 24
    return b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset) + info + palette + rows


write("bmp/os2_pal8.bmp", os2_bmp(4, 2, 8, b"".join(bytes([i, i // 2, 255 - i]) for i in range(256)),
                                  lambda y: bytes([0, 100, 254, 255 - y])))
write("bmp/os2_pal1.bmp", os2_bmp(10, 2, 1, b"\0\0\0\xff\xff\xff", lambda y: bytes([0xA5 ^ y, 0xC0])))
write("bmp/os2v2_pal4.bmp", os2_bmp(5, 2, 4, b"".join(bytes([i * 16, 255 - i, i, 0]) for i in range(16)),
                                    lambda y: bytes([0x01 + y, 0x23, 0xF0]), header=64))
write("bmp/os2v2_short_pal8.bmp", os2_bmp(3, 2, 8, b"".join(bytes([i, 0, 255 - i, 0]) for i in range(8)),
                                          lambda y: bytes([7, y, 3]), header=16))

# ---- DDS ------------------------------------------------------------------

PF_ALPHA, PF_FOURCC, PF_RGB = 0x1, 0x4, 0x40


def dds(w, h, mips, pf_flags, fourcc=b"\0\0\0\0", bits=0, masks=(0, 0, 0, 0), level=None, caps2=0):
    flags = 0x1007 | (0x20000 if mips > 1 else 0)
    header = struct.pack("<7I", 124, flags, h, w, 0, 0, mips) + b"\0" * 44
    header += struct.pack("<II4sI4I", 32, pf_flags, fourcc, bits, *masks)
    header += struct.pack("<5I", 0x1000 | (0x400008 if mips > 1 else 0), caps2, 0, 0, 0)
    data = b"".join(level(max(1, w >> i), max(1, h >> i), i) for i in range(mips))
    return b"DDS " + header + data


def packed(nbytes, value):
    return lambda w, h, i: b"".join(struct.pack("<I", value(x, y, i))[:nbytes] for y in range(h) for x in range(w))


def blocks(size):
    def level(w, h, i):
        n = ((w + 3) // 4) * ((h + 3) // 4)
        out = b""
        for b in range(n):
            alpha = bytes([255 - 30 * i, 10 * b & 255, 0x24, 0x92, 0x49, 0x24, 0x92, 0x49]) if size == 16 else b""
            out += alpha + struct.pack("<HHI", 0xF800 >> i, 0x07E0 + b, 0x1B1B1B1B * (i + 1) & 0xFFFFFFFF)
        return out
    return level


ARGB = (0xFF0000, 0xFF00, 0xFF, 0xFF000000)
write("dds/a8r8g8b8_mips.dds", dds(8, 4, 4, PF_RGB | PF_ALPHA, bits=32, masks=ARGB,
                                   level=packed(4, lambda x, y, i: 0x80000000 | x * 0x102030 + y * 7 + i)))
write("dds/x8r8g8b8.dds", dds(4, 4, 1, PF_RGB, bits=32, masks=ARGB[:3] + (0,),
                              level=packed(4, lambda x, y, i: x * 0x010203 + y)))
write("dds/a8b8g8r8.dds", dds(2, 2, 2, PF_RGB | PF_ALPHA, bits=32, masks=(0xFF, 0xFF00, 0xFF0000, 0xFF000000),
                              level=packed(4, lambda x, y, i: 0x11223344 + x + y)))
write("dds/r8g8b8.dds", dds(3, 3, 2, PF_RGB, bits=24, masks=(0xFF0000, 0xFF00, 0xFF, 0),
                            level=packed(3, lambda x, y, i: x * 0x400000 + y * 0x40)))
write("dds/r5g6b5.dds", dds(4, 2, 3, PF_RGB, bits=16, masks=(0xF800, 0x7E0, 0x1F, 0),
                            level=packed(2, lambda x, y, i: x * 0x0841 + y)))
write("dds/a1r5g5b5.dds", dds(4, 2, 1, PF_RGB | PF_ALPHA, bits=16, masks=(0x7C00, 0x3E0, 0x1F, 0x8000),
                              level=packed(2, lambda x, y, i: (x & 1) << 15 | y * 0x421)))
write("dds/a4r4g4b4.dds", dds(2, 4, 3, PF_RGB | PF_ALPHA, bits=16, masks=(0xF00, 0xF0, 0xF, 0xF000),
                              level=packed(2, lambda x, y, i: x * 0x1111 + y)))
write("dds/dxt1_mips.dds", dds(8, 8, 4, PF_FOURCC, b"DXT1", level=blocks(8)))
write("dds/dxt1_odd.dds", dds(6, 3, 1, PF_FOURCC, b"DXT1", level=blocks(8)))
write("dds/dxt3.dds", dds(8, 4, 2, PF_FOURCC, b"DXT3", level=blocks(16)))
write("dds/dxt5_mips.dds", dds(16, 8, 5, PF_FOURCC, b"DXT5", level=blocks(16)))

# ---- .x in binary and compressed form --------------------------------------

TYPES = ["WORD", "DWORD", "FLOAT", "DOUBLE", "CHAR", "UCHAR", "SWORD", "SDWORD",
         "void", "STRING", "unicode", "cstring", "array"]


def x_binary(body):
    """The text body as binary tokens: numbers with a point or exponent in float
    lists, the others in integer lists; separators between numbers dropped."""
    out = bytearray()
    pending, pending_float = [], False

    def flush():
        nonlocal pending
        if pending:
            out.extend(struct.pack("<HI", 7 if pending_float else 6, len(pending)))
            for v in pending:
                out.extend(struct.pack("<f", v) if pending_float else struct.pack("<I", int(v) & 0xFFFFFFFF))
            pending = []

    i, n = 0, len(body)
    while i < n:
        c = body[i]
        if c in " \t\r\n,;":
            i += 1
        elif c == "#" or body.startswith("//", i):
            while i < n and body[i] != "\n":
                i += 1
        elif c in "{}[]":
            flush()
            out.extend(struct.pack("<H", {"{": 10, "}": 11, "[": 14, "]": 15}[c]))
            i += 1
        elif c == '"':
            flush()
            end = body.index('"', i + 1)
            s = body[i + 1:end].encode()
            out.extend(struct.pack("<HI", 2, len(s)) + s + struct.pack("<H", 20))
            i = end + 1
            while i < n and body[i] in ";,":
                i += 1
        elif c == "<":
            flush()
            out.extend(struct.pack("<H", 5) + bytes(range(16)))
            i = body.index(">", i) + 1
        else:
            j = i
            while j < n and body[j] not in " \t\r\n{},;\"<[]":
                j += 1
            w, i = body[i:j], j
            if w[0].isdigit() or w[0] in "-.":
                is_float = any(ch in w for ch in ".eE")
                if pending and is_float != pending_float:
                    flush()
                pending_float = is_float
                pending.append(float(w) if is_float else int(w))
                continue
            flush()
            if w == "template":
                out.extend(struct.pack("<H", 31))
            elif w in TYPES:
                out.extend(struct.pack("<H", 40 + TYPES.index(w)))
            else:
                out.extend(struct.pack("<HI", 1, len(w)) + w.encode())
    flush()
    return bytes(out)


def mszip(body):
    out = struct.pack("<I", len(body) + 16)
    for at in range(0, len(body), 32768):
        chunk = body[at:at + 32768]
        kw = {"zdict": body[at - 32768:at]} if at else {}
        c = zlib.compressobj(9, zlib.DEFLATED, -15, **kw)
        packed_chunk = c.compress(chunk) + c.flush()
        out += struct.pack("<HH", len(chunk), len(packed_chunk) + 2) + b"CK" + packed_chunk
    return out


for name in sorted(os.listdir(os.path.join(HERE, "x"))):
    if not name.endswith(".x"):
        continue
    with open(os.path.join(HERE, "x", name)) as f:
        text = f.read()
    version, body = text[4:8], text[16:]
    stem = name[:-2]
    binary = x_binary(body)
    write("x-forms/%s_bin.x" % stem, ("xof %sbin 0032" % version).encode() + binary)
    write("x-forms/%s_tzip.x" % stem, ("xof %stzip0032" % version).encode() + mszip(body.encode()))
    write("x-forms/%s_bzip.x" % stem, ("xof %sbzip0032" % version).encode() + mszip(binary))
