#!/usr/bin/env python3
"""Checks candles-view --ans against a real ANSI renderer: Debian's ansilove
draws the ANSI file and, with its PCBoard reader, the bulletin's own @X
codes; the two pictures must agree cell for cell (8 x 16 pixels each).

Usage: ansilove_cells.py VIEW MKUSERS CANDLES5 CANDLES10 RUN_ON_DATE DATA

VIEW, MKUSERS, CANDLES5 and CANDLES10 are the built programs, RUN_ON_DATE is
scripts/run-on-date.sh (libfaketime preloaded, no wrapper) and DATA the
folder of the preview's test bulletins. The bulletins:
  - data/every_colour_code.txt: all 256 @X codes, every byte both readers
    show as a glyph, wrapped rows and a row of exactly 80 cells;
  - data/worked_example_colour.txt;
  - bulletins written by candles5 and candles10 on boards made here with
    candles-mkusers, on a fixed day: birthdays today and later this month,
    and a board with no birthday this month ("no parties" and the frown),
    with colour on and off; together they hold all six colour codes.
For each bulletin:
  - `--ans --ice`, which ansilove reads with the SAUCE record's settings
    (-S: the iCE flag), equals the PCBoard picture of the bulletin, which
    always shows backgrounds 8 to F bright;
  - `--ans` with -S draws the blinking cells on their base colour (a still
    picture of the console's blink): it equals the PCBoard picture of the
    bulletin with those backgrounds written as 0 to 7;
  - the two files differ only in the SAUCE flags, use only the console's
    SGR parameters (0, 1, 5, 30-37, 40-47) and CR LF line ends, and ansilove
    reads their SAUCE record as 80 columns of the bulletin's rows.
Where ansilove's PCBoard reader misreads, the bulletin it gets is changed,
and only there: it prints "@MOREON@" of the first line "@CLS@@MOREON@" as
text, so both codes are taken out of that line (its line end stays; both
codes draw nothing). It also drops every other '@' and acts on TAB, SUB and
ESC, and draws BEL, BS and FF as glyphs where the ANSI file has blanks: the
test requires that the bulletins hold none of those.
Exits 77 (skipped) when ansilove is not installed, 1 when a check fails.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

import png_reader

SKIPPED = 77
CELL_W, CELL_H = 8, 16
COLUMNS = 80
DAY = "2024-05-10"  # a Friday

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


# --- PNG ------------------------------------------------------------------

def read_png(path):
    """ansilove's picture as (width, height, rows of palette indices)."""
    header, palette, raw = png_reader.read_chunks(path)
    width, height, depth, colour_type, _, _, interlace = header
    if colour_type != 3 or depth not in (1, 2, 4, 8) or interlace != 0:
        sys.exit(f"{path}: PNG kind not handled (depth {depth}, colour type {colour_type})")
    stride = (width * depth + 7) // 8
    per_byte = 8 // depth
    mask = (1 << depth) - 1
    rows = []
    for line in png_reader.unfiltered_rows(raw, height, stride, 1):
        pixels = []
        for x in range(width):
            byte = line[x // per_byte]
            shift = 8 - depth * (x % per_byte + 1)
            pixels.append(palette[(byte >> shift) & mask])
        rows.append(pixels)
    return width, height, rows


def cells(picture):
    """The picture as rows of cells, each the tuple of its pixels' colours."""
    width, height, rows = picture
    grid = []
    for top in range(0, height, CELL_H):
        grid.append([tuple(tuple(rows[y][left:left + CELL_W]) for y in range(top, top + CELL_H))
                     for left in range(0, width, CELL_W)])
    return grid


def compare(what, ansi_png, pcb_png):
    a, p = read_png(ansi_png), read_png(pcb_png)
    if not check(a[:2] == p[:2], f"{what}: the ANSI picture is {a[0]}x{a[1]}, "
                                 f"the PCBoard one {p[0]}x{p[1]}"):
        return
    ga, gp = cells(a), cells(p)
    wrong = [(r, c) for r in range(len(ga)) for c in range(len(ga[r])) if ga[r][c] != gp[r][c]]
    check(not wrong, f"{what}: {len(wrong)} cells differ, the first (row, column from 0): "
                     f"{wrong[:8]}")
    return len(ga)


# --- The bulletins --------------------------------------------------------

def run(args, cwd=None, env=None, stdin=subprocess.DEVNULL):
    result = subprocess.run(args, cwd=cwd, env=env, stdin=stdin, capture_output=True)
    if result.returncode != 0:
        sys.exit(f"{args[0]} failed ({result.returncode}): "
                 f"{result.stderr.decode(errors='replace')}")
    return result.stdout


def board_bulletins(work, mkusers, editions, run_on_date):
    """Bulletins written by the programs on boards made here."""
    boards = {
        # Today's birthdays and the rest of the month.
        "party": ["JANE DOE | Jane | 05/10/70 | 20", "JOHN ROE | Johnny | 05/10/81 | 20",
                  "MARY MAJOR | | 05/21/90 | 20", "ALEX SAMPLE | | 05/30/66 | 20",
                  "EARLY BIRD | | 05/02/77 | 20", "LOW LEVEL | | 05/10/90 | 5"],
        # Nobody this month: the no-parties lines and the frown.
        "empty": ["JUNE BUG | | 06/10/70 | 20", "APRIL SHOWERS | | 04/10/70 | 20"],
    }
    # The sanitizer build's runtime must not insist on coming first: the
    # preloaded libfaketime does.
    env = dict(os.environ, TZ="UTC",
               ASAN_OPTIONS="verify_asan_link_order=0:" + os.environ.get("ASAN_OPTIONS", ""))
    bulletins = {}
    for name, users in boards.items():
        for edition, program in editions.items():
            for colour, whole in (("Y", "R"), ("Y", "A"), ("N", "R")):
                folder = os.path.join(work, f"{name}{edition}{colour}{whole}")
                os.makedirs(os.path.join(folder, "mwork"))
                with open_list(work, users) as listing:
                    run([mkusers, "--edition", edition, "--output",
                         os.path.join(folder, "mwork", "users.dat"), "-"], stdin=listing)
                config = ["BDAY.TXT", ".", colour, "Test Board", "Happy birthday!", "10", "N",
                          "Y", whole]
                with open(os.path.join(folder, "candles.cfg"), "wb") as f:
                    f.write(b"".join(line.encode() + b"\r\n" for line in config))
                run([run_on_date, DAY, program, "candles.cfg"], cwd=folder, env=env)
                with open(os.path.join(folder, "BDAY.TXT"), "rb") as f:
                    bulletins[f"candles{edition} {name} colour {colour} {whole}"] = f.read()
    return bulletins


def open_list(work, users):
    path = os.path.join(work, "users.txt")
    with open(path, "w") as f:
        f.write("\n".join(users) + "\n")
    return open(path, "rb")


def for_pcboard(bulletin, still):
    """The bulletin as ansilove's PCBoard reader gets it: the first line's
    codes taken out; with `still`, backgrounds 8 to F as 0 to 7."""
    if bulletin.startswith(b"@CLS@@MOREON@\r\n"):
        bulletin = bulletin[len(b"@CLS@@MOREON@"):]
    if still:
        bulletin = re.sub(rb"@X([89A-F])", lambda m: b"@X" + b"01234567"[
            int(m.group(1), 16) - 8:int(m.group(1), 16) - 7], bulletin)
    return bulletin


def check_readable(what, bulletin):
    """The bulletin holds nothing the PCBoard reader misreads but the first
    line's codes."""
    body = for_pcboard(bulletin, False)
    rest = re.sub(rb"@X[0-9A-F]{2}", b"", body)
    check(b"@" not in rest, f"{what}: an '@' that is no colour code")
    for byte, name in ((9, "TAB"), (0x1A, "SUB"), (0x1B, "ESC"), (7, "BEL"), (8, "BS"),
                       (12, "FF")):
        check(bytes([byte]) not in rest, f"{what}: holds {name}")


SGR = re.compile(rb"\x1b\[([0-9;]*)m")


def check_file(what, ans, ice_ans, rows):
    text, record = ans[:-129], ans[-129:]
    check(record[:8] == b"\x1aSAUCE00", f"{what}: no SAUCE record at the end")
    check(ice_ans[:-129] == text and ice_ans[-129:-23] == record[:-23] and
          ice_ans[-22:] == record[-22:] and ice_ans[-23] == 1 and record[-23] == 0,
          f"{what}: --ice changes more than the SAUCE flags")
    for match in SGR.finditer(text):
        for parameter in match.group(1).split(b";"):
            check(parameter and (int(parameter) in (0, 1, 5) or 30 <= int(parameter) <= 37 or
                                 40 <= int(parameter) <= 47),
                  f"{what}: SGR parameter {parameter!r}")
    bare = SGR.sub(b"", text)
    check(b"\x1b" not in bare, f"{what}: an escape that is no colour sequence")
    check(re.search(rb"(?<!\r)\n|\r(?!\n)", bare) is None, f"{what}: a line end other than CR LF")
    check(struct.unpack("<HH", record[97:101]) == (COLUMNS, rows),
          f"{what}: SAUCE width and lines {struct.unpack('<HH', record[97:101])}, "
          f"expected {COLUMNS} and {rows}")


def main():
    if len(sys.argv) != 7:
        sys.exit(__doc__)
    view, mkusers, candles5, candles10, run_on_date, data = sys.argv[1:]
    ansilove = shutil.which("ansilove")
    if ansilove is None:
        print("ansilove (Debian package ansilove) is not installed: skipped")
        return SKIPPED

    with tempfile.TemporaryDirectory(prefix="candles-ansilove-") as work:
        bulletins = {}
        for name in ("every_colour_code.txt", "worked_example_colour.txt"):
            with open(os.path.join(data, name), "rb") as f:
                bulletins[name] = f.read()
        codes = set(re.findall(rb"@X[0-9A-F]{2}", bulletins["every_colour_code.txt"]))
        check(len(codes) == 256, f"every_colour_code.txt holds {len(codes)} of the 256 codes")
        made = board_bulletins(work, mkusers, {"5": candles5, "10": candles10}, run_on_date)
        written = set(re.findall(rb"@X[0-9A-F]{2}", b"".join(made.values())))
        check(written == {b"@X0A", b"@X0B", b"@X09", b"@X08", b"@X0C", b"@X0D"},
              f"the boards' bulletins hold the codes {sorted(written)}")
        bulletins.update(made)

        compared = 0
        for what, bulletin in bulletins.items():
            check_readable(what, bulletin)
            source = os.path.join(work, "bulletin.txt")
            with open(source, "wb") as f:
                f.write(bulletin)
            files = {}
            for ice in (False, True):
                files[ice] = run([view, "--ans"] + (["--ice"] if ice else []) + [source])
                with open(os.path.join(work, f"ice{ice:d}.ans"), "wb") as f:
                    f.write(files[ice])
                with open(os.path.join(work, f"still{not ice:d}.pcb"), "wb") as f:
                    f.write(for_pcboard(bulletin, still=not ice))
            for ice in (False, True):
                for kind, source_file in (("ans", f"ice{ice:d}.ans"),
                                          ("pcb", f"still{not ice:d}.pcb")):
                    run([ansilove, "-q", "-S", "-t", kind, "-o",
                         os.path.join(work, f"{kind}{ice:d}.png"),
                         os.path.join(work, source_file)])
                rows = compare(f"{what}{' --ice' if ice else ''}",
                               os.path.join(work, f"ans{ice:d}.png"),
                               os.path.join(work, f"pcb{ice:d}.png"))
            check_file(what, files[False], files[True], rows if rows is not None else -1)
            compared += 1

    for failure in failures:
        print("FAILED:", failure)
    print(f"{compared} bulletins compared, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
