#!/usr/bin/env python3
"""Writes the small seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Run it from anywhere; it replaces only the seed-NN files it makes, so the
regression cases kept beside them stay.
"""
import pathlib
import re
import struct

HERE = pathlib.Path(__file__).resolve().parent
LAYOUT_HEADER = HERE.parent / "src" / "userfile" / "user_record_layout.h"


def read_layouts(header):
    """The record size and the (offset, width) of the real name, alias, birth
    date and level of each edition, read from the programs' layout header:
    the members of struct UserRecordLayout in their order, and the values of
    kLayout5xx and kLayout10 in the same order."""
    text = re.sub(r"//[^\n]*", "", header.read_text())
    body = re.search(r"struct UserRecordLayout \{(.*?)\};", text, re.S).group(1)
    members = re.findall(r"(\w+)\s*;", body)
    layouts = {}
    for edition, name in ((5, "kLayout5xx"), (10, "kLayout10")):
        init = re.search(r"UserRecordLayout " + name + r"\s*\{(.*?)\};", text, re.S).group(1)
        numbers = [int(n) for n in re.findall(r"\d+", init)]
        places = dict(zip(members, [numbers[0]] + [tuple(numbers[i:i + 2])
                                                   for i in range(1, len(numbers), 2)]))
        layouts[edition] = (places["record_size_bytes"], places["real_name"], places["alias"],
                            places["birth_date"], places["level"])
    return layouts


# Per edition: the record size, then the (offset, width) of the real name,
# alias, birth date and level.
LAYOUTS = read_layouts(LAYOUT_HEADER)

CONFIG = (b"BDAY.TXT\r\nC:\\BBS\r\nY\r\nLakeside BBS\r\nHappy birthday!\r\n10\r\n"
          b"N\r\nY\r\nR\r\n")


def record(edition, name, alias, date, level):
    size, real_at, alias_at, date_at, level_at = LAYOUTS[edition]
    data = bytearray(size)
    for (offset, width), text in ((real_at, name), (alias_at, alias), (date_at, date)):
        data[offset:offset + min(width, len(text))] = text[:width]
    data[level_at[0]:level_at[0] + 2] = struct.pack("<h", level)
    return bytes(data)


def write(target, seeds):
    folder = HERE / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.glob("seed-*"):
        old.unlink()
    for number, seed in enumerate(seeds):
        (folder / f"seed-{number:02d}").write_bytes(seed)


def config_seeds():
    return [
        CONFIG,
        CONFIG.replace(b"\r\n", b"\n"),
        CONFIG[:40] + b"\x1a" + CONFIG[40:],
        b"x" * 300 + b"\r\n" + CONFIG,
        CONFIG.replace(b"\r\nN\r\n", b"\r\nQ\r\n"),
        CONFIG.replace(b"10\r\n", b"$FFFF\r\n").replace(b"C:\\BBS", b""),
        b"",
        b"\r\r\n\n\r" * 4,
    ]


def parse_int_seeds():
    return [b"12", b"  -12", b"+7", b"$1F", b"-$ff", b"40000", b"2147483647", b"2147483648",
            b"-2147483648", b"$FFFFFFFF", b"$100000000", b"12 ", b"", b" ", b"+", b"$", b"1x"]


def user_record_seeds():
    seeds = []
    for edition, flag in ((5, 0), (10, 1)):
        for date in (b"05/03/61", b"05/21/70", b"05-03-61", b"5/03/61", b"05/3\x00/6", b"05/99/61"):
            # header: flags, month 5, day 3, lowest level 10
            header = bytes([flag | 2 | 4, 4, 2, 10, 0])
            seeds.append(header + record(edition, b"JANE DOE", b"Janie\xe9", date, 10))
    return seeds


def run_seeds(edition):
    config_rest = b".\r\nN\r\nLakeside BBS\r\nHappy birthday!\r\n0\r\nN\r\nY\r\nR\r\n"
    users = b"".join([
        record(edition, b"JOHN DOE", b"Johnny", b"05/03/61", 5),
        record(edition, b"JANE DOE", b"Jane", b"05/03/70", 10),
        record(edition, b"MARY MAJOR", b"Mary", b"05/09/61", 0),
        record(edition, b"RICHARD ROE", b"Rick", b"05/21/58", -3),
        record(edition, b"ALEX SAMPLE", b"Alex", b"05/21/70", 1),
        record(edition, b"\xe9\x00\xff", b"", b"12/31/99", 2),
    ])

    def seed(files, user_form, config, users, name=b"", weekday=5):
        # today: May 3rd, 1996, a Friday
        header = bytes([files, user_form, 4, 2, 16, weekday, len(name)])
        return header + struct.pack("<H", len(config)) + name + config + users

    colour = config_rest.replace(b"\r\nN\r\nLakeside", b"\r\nY\r\nLakeside")
    whole = config_rest[:-3] + b"A\r\n"
    return [
        seed(0x00, 0, config_rest, users),
        seed(0x18, 0, colour, users),
        seed(0x08, 0, whole.replace(b"N\r\nY\r\nA", b"A\r\nY\r\nA"), users),
        seed(0x02, 0, config_rest, users + b"\x01" * 100),
        seed(0x0C, 0, config_rest, users),
        seed(0x5D, 0, config_rest, b""),
        seed(0x28, 5, config_rest, users),
        seed(0x07, 0, config_rest, users, name=bytes(range(90))),
        seed(0x85, 6, config_rest, users),
        seed(0x06, 7, config_rest.replace(b"\r\nR\r\n", b"\r\nX\r\n"), users),
    ]


def main():
    write("config_fuzzer", config_seeds())
    write("parse_int_fuzzer", parse_int_seeds())
    write("user_record_fuzzer", user_record_seeds())
    write("run5_fuzzer", run_seeds(5))
    write("run10_fuzzer", run_seeds(10))


if __name__ == "__main__":
    main()
