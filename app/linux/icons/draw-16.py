#!/usr/bin/env python3
"""Draws the 16-pixel icon pixel by pixel (not a downscale): python3 draw-16.py 16.png preview.png"""
import zlib, struct, sys
rows = ['.DDDDDDDDDDDDDD.',
    'DRKKKKKKKKKRRRRD',
    'DRKKKGGGKKKRRGRD',
    'DRKCCCCCCCKRGGGD',
    'DRKCXXXXXCKRRGRD',
    'DRKCCCXCCCKRRRRD',
    'DRKCCXXXCCKRRRRD',
    'DRKCCCCCCCKRRRRD',
    'DRKCXXXXXCKRRRRD',
    'DRKCXCCCXCKRRRRD',
    'DRKCXXXXXCKRRRRD',
    'DRKCCCCCCCKRRRRD',
    'DRKKKKKKKKKRRGRD',
    'DRKKKKGKKKKRRRRD',
    'DRKKKKKKKKKRRRRD',
    '.DDDDDDDDDDDDDD.']
pal = {'.': (0,0,0,0), 'D': (0x8f,0x0d,0x0b,255), 'R': (0xd4,0x38,0x2a,255), 'K': (0x26,0x26,0x26,255),
       'C': (0xff,0xf3,0xd0,255), 'G': (0xf3,0xc4,0x4f,255), 'X': (0xc8,0x10,0x2e,255)}
def png(path, px, scale=1):
    h = len(px)*scale; w = len(px[0])*scale
    raw = b''
    for r in px:
        line = b'\0' + b''.join(bytes(pal[c])*scale for c in r)
        raw += line*scale
    def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t+d) & 0xffffffff)
    open(path,'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
assert all(len(r)==16 for r in rows) and len(rows)==16
png(sys.argv[1], rows); png(sys.argv[2], rows, 16)
