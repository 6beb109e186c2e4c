#!/usr/bin/env python3
"""Opens the HTML preview of a bulletin in headless Chromium and checks the
picture's pixels.

Usage: chromium_pixels.py VIEW BULLETIN COLOUR [--preview-out PNG]

VIEW is the built candles-view, BULLETIN the Lakeside board's bulletin (under
data/) and COLOUR "colour" or "plain" (which bulletin it is). The page is rendered to a
screenshot; then:
  - the page's geometry is what the preview fixes: 16 px margin, 20 px rows,
    the first rule standing in columns 3 to 78 of its row;
  - the first rule is drawn in light green (#55FF55), light grey (#AAAAAA)
    for the plain bulletin, and nothing else is in its row;
  - the first name (JANE DOE) is drawn in light cyan (#55FFFF), light grey
    for the plain bulletin;
  - the margins, the blanks before the rule and the rows below the text are
    black.
With --preview-out the screenshot is also copied to PNG once the checks pass.
Exits 77 (skipped) when no chromium is installed, 1 when a check fails.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import png_reader

MARGIN_PX = 16
ROW_PX = 20
WINDOW = (840, 680)
SKIPPED = 77

LIGHT_GREEN = (0x55, 0xFF, 0x55)
LIGHT_CYAN = (0x55, 0xFF, 0xFF)
LIGHT_GREY = (0xAA, 0xAA, 0xAA)
BLACK = (0, 0, 0)

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


# --- PNG ------------------------------------------------------------------

def read_png(path):
    """The picture as (width, height, rows of (r, g, b) tuples)."""
    header, _, raw = png_reader.read_chunks(path)
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in (2, 6) or interlace != 0:
        sys.exit(f"{path}: PNG kind not handled (depth {depth}, colour type {colour_type}, "
                 f"interlace {interlace})")
    channels = 3 if colour_type == 2 else 4
    stride = width * channels
    rows = [[tuple(line[x:x + 3]) for x in range(0, stride, channels)]
            for line in png_reader.unfiltered_rows(raw, height, stride, channels)]
    return width, height, rows


# --- Checks ---------------------------------------------------------------

def is_shade_of(pixel, colour, tolerance=10):
    """True when `pixel` is `colour` blended with black (anti-aliased)."""
    peak = max(colour)
    level = max(pixel) / peak
    return all(abs(p - c * level) <= tolerance for p, c in zip(pixel, colour))


def band(rows, top, bottom, left, right):
    """The pixels of the rectangle, clipped to the picture."""
    bottom, right = min(bottom, len(rows)), min(right, len(rows[0]))
    return [rows[y][x] for y in range(max(top, 0), bottom) for x in range(max(left, 0), right)]


def check_run(rows, row, first_column, last_column, advance, colour, what, least_level):
    """Cells first_column..last_column of `row` (0-based) hold text drawn in
    `colour`: only its shades there, and its brightest pixels at least
    `least_level` (1.0: the exact colour) of the full colour."""
    top = MARGIN_PX + row * ROW_PX
    left = round(MARGIN_PX + first_column * advance) + 1
    right = round(MARGIN_PX + (last_column + 1) * advance) - 1
    pixels = band(rows, top, top + ROW_PX, left, right)
    lit = [p for p in pixels if p != BLACK]
    if not check(lit, f"{what}: nothing drawn in row {row + 1}, columns "
                      f"{first_column + 1}-{last_column + 1}"):
        return
    strangers = [p for p in lit if not is_shade_of(p, colour)]
    check(not strangers, f"{what}: pixels not in {colour}: {sorted(set(strangers))[:5]}")
    brightest = max(lit, key=max)
    if least_level >= 1.0:
        full = [p for p in lit if p == colour]
        check(len(full) >= 10, f"{what}: only {len(full)} pixels in the full colour {colour}")
    else:
        check(max(brightest) >= least_level * max(colour),
              f"{what}: brightest pixel {brightest} is too dim for {colour}")


def line_y(rows, row, x):
    """The y of the brightest pixel at column x of `row` (0-based): where a
    horizontal line drawn in that row stands."""
    top = MARGIN_PX + row * ROW_PX
    ys = range(top, min(top + ROW_PX, len(rows)))
    return max(ys, key=lambda y: (max(rows[y][x]), -y))


def find_rule(rows, row, width):
    """The first and last x of anything drawn in `row` (0-based)."""
    top = MARGIN_PX + row * ROW_PX
    xs = [x for y in range(top, top + ROW_PX) for x in range(width) if rows[y][x] != BLACK]
    return (min(xs), max(xs)) if xs else (None, None)


def check_picture(rows, width, height, colour_on):
    # Rows (0-based): the first rule, the second rule, the first name; and
    # how many rows the page has.
    rule_row, second_rule_row, name_row, text_rows = (1, 4, 6, 29) if colour_on else (0, 3, 5, 28)
    rule_colour = LIGHT_GREEN if colour_on else LIGHT_GREY
    name_colour = LIGHT_CYAN if colour_on else LIGHT_GREY

    # The rule is 76 cells wide, in columns 3 to 78: it gives the cell width.
    first_x, last_x = find_rule(rows, rule_row, width)
    if not check(first_x is not None, f"nothing drawn in row {rule_row + 1}, the first rule"):
        return
    advance = (last_x - first_x + 1) / 76
    check(8.5 <= advance <= 11, f"cell width {advance:.2f} px is not a 16 px monospace font's")
    check(abs(first_x - (MARGIN_PX + 2 * advance)) <= 1.5,
          f"the first rule starts at x={first_x}, not in column 3")

    # The second rule is drawn three rows, 60 px, below the first.
    middle_x = round(MARGIN_PX + 40.5 * advance)
    first_y = line_y(rows, rule_row, middle_x)
    second_y = line_y(rows, second_rule_row, middle_x)
    check(second_y - first_y == 3 * ROW_PX,
          f"rows are not {ROW_PX} px apart: the rules' lines are at y={first_y} and y={second_y}")

    # A thin line may fall between two pixel rows; letters' stems are solid.
    check_run(rows, rule_row, 2, 77, advance, rule_colour, "first rule", 0.85)
    check_run(rows, name_row, 12, 19, advance, name_colour, "first name", 1.0)

    text_right = round(MARGIN_PX + 80 * advance) + 1
    text_bottom = MARGIN_PX + text_rows * ROW_PX
    black_areas = {
        "left margin": (0, height, 0, MARGIN_PX),
        "right margin": (0, height, text_right, width),
        "top margin": (0, MARGIN_PX, 0, width),
        "below the text": (text_bottom, height, 0, width),
        "blanks before the first rule": (MARGIN_PX + rule_row * ROW_PX,
                                         MARGIN_PX + (rule_row + 1) * ROW_PX,
                                         MARGIN_PX, first_x),
    }
    if colour_on:
        black_areas["the empty first row"] = (MARGIN_PX, MARGIN_PX + ROW_PX, 0, width)
    for what, (top, bottom, left, right) in black_areas.items():
        lit = [p for p in band(rows, top, bottom, left, right) if p != BLACK]
        check(not lit, f"{what}: {len(lit)} pixels not black, e.g. {lit[:3]}")


# --- Main -----------------------------------------------------------------

def screenshot(html_path, png_path, profile_dir):
    chromium = shutil.which("chromium")
    command = [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
               "--disable-background-networking", "--disable-dev-shm-usage",
               f"--user-data-dir={profile_dir}",
               "--force-color-profile=srgb", "--hide-scrollbars",
               f"--screenshot={png_path}", f"--window-size={WINDOW[0]},{WINDOW[1]}",
               "file://" + html_path]
    result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True,
                            timeout=120)
    if result.returncode != 0 or not os.path.exists(png_path):
        sys.exit(f"chromium failed ({result.returncode}):\n{result.stderr.decode(errors='replace')}")


def main():
    args = sys.argv[1:]
    preview_out = None
    if "--preview-out" in args:
        i = args.index("--preview-out")
        preview_out = os.path.abspath(args[i + 1])
        del args[i:i + 2]
    if len(args) != 3 or args[2] not in ("colour", "plain"):
        sys.exit(__doc__)
    view, bulletin, kind = os.path.abspath(args[0]), os.path.abspath(args[1]), args[2]
    if shutil.which("chromium") is None:
        print("chromium is not installed: skipped")
        sys.exit(SKIPPED)

    with tempfile.TemporaryDirectory() as work:
        html_path = os.path.join(work, "bulletin.html")
        png_path = os.path.join(work, "bulletin.png")
        with open(html_path, "wb") as f:
            subprocess.run([view, "--html", bulletin], stdin=subprocess.DEVNULL, stdout=f,
                           check=True)
        screenshot(html_path, png_path, os.path.join(work, "profile"))
        width, height, rows = read_png(png_path)
        check((width, height) == WINDOW, f"screenshot is {width}x{height}, not {WINDOW}")
        if not failures:
            check_picture(rows, width, height, kind == "colour")
        if failures:
            print("\n".join(failures))
            sys.exit(1)
        if preview_out:
            shutil.copyfile(png_path, preview_out)
            print(f"wrote {preview_out}")
    print(f"{kind} bulletin: the picture is right")


if __name__ == "__main__":
    main()
