#!/usr/bin/env python3
"""A UF2 reader written from the format's published layout, to check the files
the program writes: every block's magic numbers, flags, payload size,
numbering and family, the unused data bytes zero, the target addresses
256-aligned and ascending.

  uf2_blocks.py image FILE.uf2 FAMILY FILL OUT.bin
      checks the file, then writes the image it carries from its lowest to
      its highest address, gaps as FILL, and prints the first address and
      each run of pages ("0x10000000 16").
  uf2_blocks.py make OUT.uf2 BLOCK...
      writes blocks for the reader's tests: each BLOCK is
      target:number:count:family[:flags[:size[:magic]]], payload bytes the
      block number's low byte.
"""
import struct
import sys

MAGIC0, MAGIC1, MAGIC_END = 0x0A324655, 0x9E5D5157, 0x0AB16F30
FAMILY_PRESENT = 0x2000
ABSOLUTE = 0xE48BFF57


def fail(message):
    sys.exit("uf2_blocks: " + message)


def image(path, family, fill, out):
    data = open(path, "rb").read()
    if len(data) % 512:
        fail("size %d is no multiple of 512" % len(data))
    blocks = [data[i:i + 512] for i in range(0, len(data), 512)]
    pages = {}
    seen = {}
    for i, b in enumerate(blocks):
        m0, m1, flags, target, size, number, count, fam = struct.unpack("<8I", b[:32])
        (end,) = struct.unpack("<I", b[508:])
        if (m0, m1, end) != (MAGIC0, MAGIC1, MAGIC_END):
            fail("block %d: magic numbers" % i)
        if flags != FAMILY_PRESENT:
            fail("block %d: flags 0x%x" % (i, flags))
        if size != 256 or target % 256:
            fail("block %d: %d bytes at 0x%x" % (i, size, target))
        if any(b[32 + 256:508]):
            fail("block %d: bytes after the payload are not zero" % i)
        if fam == ABSOLUTE and target == 0x10FFFF00 and count == 1:
            continue  # the RP2350's block for its boot ROM
        if fam != family:
            fail("block %d: family 0x%08x, not 0x%08x" % (i, fam, family))
        seen.setdefault(fam, []).append((number, count))
        if target in pages:
            fail("block %d: page 0x%x written twice" % (i, target))
        if pages and target < max(pages):
            fail("block %d: target 0x%x below the one before" % (i, target))
        pages[target] = b[32:32 + 256]
    for fam, numbers in seen.items():
        count = numbers[0][1]
        if [n for n, _ in numbers] != list(range(count)) or any(c != count for _, c in numbers):
            fail("family 0x%08x: numbering %s" % (fam, numbers[:4]))
    first, last = min(pages), max(pages) + 256
    flat = bytearray([fill]) * (last - first)
    for target, payload in pages.items():
        flat[target - first:target - first + 256] = payload
    open(out, "wb").write(flat)
    runs = []
    for target in sorted(pages):
        if runs and runs[-1][0] + 256 * runs[-1][1] == target:
            runs[-1][1] += 1
        else:
            runs.append([target, 1])
    for target, n in runs:
        print("0x%08X %d" % (target, n))


def make(out, blocks):
    blob = b""
    for block_text in blocks:
        f = [int(x, 0) for x in block_text.split(":")]
        target, number, count, family = f[:4]
        flags = f[4] if len(f) > 4 else FAMILY_PRESENT
        size = f[5] if len(f) > 5 else 256
        magic = f[6] if len(f) > 6 else MAGIC0
        payload = bytes([number & 255]) * min(size, 476)
        block = struct.pack("<8I", magic, MAGIC1, flags, target, size, number, count, family)
        block += payload.ljust(476, b"\0") + struct.pack("<I", MAGIC_END)
        blob += block
    open(out, "wb").write(blob)


if __name__ == "__main__":
    if sys.argv[1] == "image":
        image(sys.argv[2], int(sys.argv[3], 0), int(sys.argv[4], 0), sys.argv[5])
    else:
        make(sys.argv[2], sys.argv[3:])
