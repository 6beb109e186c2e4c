"""A PNG reader for the preview's picture tests: the chunks of a file, and
its rows with the scanline filters undone. Only what the standard library
has (zlib, struct), so that the tests need no imaging package."""
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def read_chunks(path):
    """The file's header fields (width, height, depth, colour type,
    compression, filter, interlace), its palette as (r, g, b) tuples (None
    without one) and its image data, inflated."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != SIGNATURE:
        sys.exit(f"{path}: not a PNG file")
    pos, idat, header, palette = 8, b"", None, None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if header is None:
        sys.exit(f"{path}: no PNG header")
    return header, palette, zlib.decompress(idat)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfiltered_rows(raw, height, stride, bytes_per_pixel):
    """Each of `height` rows of `stride` bytes, its filter undone; a filter
    looks `bytes_per_pixel` bytes back (1 for pixels smaller than a byte)."""
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        back = bytes_per_pixel
        for i in range(stride):
            left = line[i - back] if i >= back else 0
            up = previous[i]
            up_left = previous[i - back] if i >= back else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + paeth(left, up, up_left)) & 0xFF
        rows.append(line)
        previous = line
    return rows
