#!/usr/bin/env python3
"""Makes haoma.ico from the icon set's PNGs, one image per size as Windows shows them (Explorer's
large icons, the taskbar at 200 %): python3 make-ico.py haoma.ico ../linux/icons/16.png ..."""
import struct
import sys


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("not a PNG")
    return struct.unpack(">II", data[16:24])


def main():
    out, pngs = sys.argv[1], sys.argv[2:]
    images = sorted((open(p, "rb").read() for p in pngs), key=lambda d: png_size(d)[0])
    header = struct.pack("<HHH", 0, 1, len(images))
    entries, offset = b"", 6 + 16 * len(images)
    for data in images:
        width, height = png_size(data)
        # 256 is written as 0; PNG-compressed images, 32 bits a pixel.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data),
                               offset)
        offset += len(data)
    with open(out, "wb") as f:
        f.write(header + entries + b"".join(images))


if __name__ == "__main__":
    main()
