#!/usr/bin/python3
"""What Pillow does with the same textures, for kilndat's benchmark.

encode RECORDS OUT: each texture record in RECORDS/Texture (as `kilndat extract` writes them, palettes in
RECORDS/Palette) decoded by Pillow's own decoders and saved as OUT/<id>.png at Pillow's defaults, in one
process. compare OURS THEIRS: every picture in OURS read back by Pillow and compared with THEIRS, pixel by
pixel (DXT within 1 a channel); the sizes of both sets of files.
"""
import os
import struct
import sys

from PIL import Image, ImageChops

DXT = {0x31545844: 1, 0x33545844: 2, 0x35545844: 3}


def palette_of(records, palette_id, kept):
    if palette_id not in kept:
        with open(os.path.join(records, "Palette", "0x%08X.bin" % palette_id), "rb") as f:
            data = f.read()
        count = struct.unpack_from("<I", data, 4)[0]
        bgra = data[8:8 + 4 * count]
        rgba = bytearray(len(bgra))
        rgba[0::4], rgba[1::4], rgba[2::4], rgba[3::4] = bgra[2::4], bgra[1::4], bgra[0::4], bgra[3::4]
        kept[palette_id] = bytes(rgba)
    return kept[palette_id]


def picture(records, data, kept):
    _, _, width, height, code, length = struct.unpack_from("<IIiiIi", data)
    pixels = data[24:24 + length]
    size = (width, height)
    if code == 20:
        return Image.frombytes("RGB", size, pixels, "raw", "BGR")
    if code == 243:
        return Image.frombytes("RGB", size, pixels)
    if code == 21:
        return Image.frombytes("RGBA", size, pixels, "raw", "BGRA")
    if code == 23:
        return Image.frombytes("RGB", size, pixels, "raw", "BGR;16")
    if code == 26:  # Pillow's nibbles come blue, green, red, alpha
        b, g, r, a = Image.frombytes("RGBA", size, pixels, "raw", "RGBA;4B").split()
        return Image.merge("RGBA", (r, g, b, a))
    if code in (28, 244):
        return Image.frombytes("L", size, pixels)
    if code == 41:
        image = Image.frombytes("P", size, pixels)
        palette_id = struct.unpack_from("<I", data, 24 + length)[0]
        image.putpalette(palette_of(records, palette_id, kept), "RGBA")
        return image.convert("RGBA")
    if code in DXT:
        return Image.frombytes("RGBA", size, pixels, "bcn", DXT[code])
    raise ValueError("format %d is not in the benchmark" % code)


def encode(records, out):
    os.makedirs(out, exist_ok=True)
    kept = {}
    folder = os.path.join(records, "Texture")
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            image = picture(records, f.read(), kept)
        image.save(os.path.join(out, name[:-4] + ".png"))


def compare(ours, theirs):
    sizes = [0, 0]
    names = sorted(os.listdir(theirs))
    for name in names:
        a = Image.open(os.path.join(ours, name))
        b = Image.open(os.path.join(theirs, name))
        if a.mode != b.mode or a.size != b.size:
            sys.exit("%s: %s %s against Pillow's %s %s" % (name, a.mode, a.size, b.mode, b.size))
        extrema = ImageChops.difference(a, b).getextrema()
        worst = max(high for _, high in extrema) if isinstance(extrema[0], tuple) else extrema[1]
        if worst > 1:
            sys.exit("%s: a channel differs from Pillow's by %d" % (name, worst))
        sizes[0] += os.path.getsize(os.path.join(ours, name))
        sizes[1] += os.path.getsize(os.path.join(theirs, name))
    print("%d pictures alike (within 1 a channel); PNG bytes %d against Pillow's %d: %.3f" %
          (len(names), sizes[0], sizes[1], sizes[0] / sizes[1]))


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] not in ("encode", "compare"):
        sys.exit("usage: pillow_textures.py encode RECORDS OUT | compare OURS THEIRS")
    (encode if sys.argv[1] == "encode" else compare)(sys.argv[2], sys.argv[3])
