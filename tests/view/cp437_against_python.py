#!/usr/bin/env python3
"""Checks candles-view's code-page-437 table against Python's own cp437
codec, for every byte from 0x20 to 0xFF (0x7F, which the codec leaves as the
control character, is the house glyph on the screen).

Usage: cp437_against_python.py VIEW
"""
import re
import subprocess
import sys


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    bulletin = bytes(range(0x20, 0x100))
    shown = subprocess.run([sys.argv[1]], input=bulletin, capture_output=True, check=True).stdout
    text = re.sub(r"\x1b\[[0-9;]*m", "", shown.decode("utf-8")).replace("\n", "")
    expected = bulletin.decode("cp437").replace("\x7f", "\u2302")
    wrong = [f"0x{0x20 + i:02X}: U+{ord(got):04X}, not U+{ord(want):04X}"
             for i, (got, want) in enumerate(zip(text, expected)) if got != want]
    if len(text) != len(expected) or wrong:
        print(f"{len(text)} characters shown for {len(expected)} bytes")
        print("\n".join(wrong))
        sys.exit(1)
    print(f"{len(expected)} characters agree with Python's cp437 codec")


if __name__ == "__main__":
    main()
