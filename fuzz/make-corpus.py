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


# The run fuzzers' input: the header bytes in order (see fuzz/run_input.h),
# three length-prefixed texts, then the records.
RUN_HEADER = [
    "path", "files", "config", "config_lines", "main_dir", "cut_short", "colour",
    "line7", "line8", "line9", "level_low", "level_high", "level_form",
    "month", "day", "year", "weekday", "disturb", "key", "key_poll", "request_at",
    "signal", "fault_call", "fault_nth", "fault_code", "fault_target", "max_read", "max_write",
]

# Bits of the "disturb" byte.
KEY, FAULT, REQUEST, SIGNAL, TERMINAL_OUT, TERMINAL_IN, SHORT_READS, SHORT_WRITES = (
    1, 2, 4, 8, 16, 32, 64, 128)
# HostCall kinds, in their order, and fault codes and targets by index.
CALLS = ["inspect", "list", "open", "read", "write", "close", "length", "erase", "rename", "link",
         "key_poll", "key_read"]
CODES = {101: 0, 100: 1, "interrupted": 2, 5: 3}
TARGETS = ["any", "stdout", "config", "users", "bulletin", "backup", "new bulletin"]
# The "fault_code" byte's other bits: the fault's code is kHostHeld; the
# command line (COMMAND times its form: 1 --help, 2 -h, 3 --version, 4 -V,
# 5 "CONFIG --check", 6 "CONFIG --version", 7 a further parameter); the new
# bulletin's temporary file held by another run; the user file cut during
# the scan.
HOST_HELD, COMMAND, HELD_BY_ANOTHER_RUN, SHRINK = 64, 4, 32, 128


def run_input(board=b"Lakeside BBS", trailer=b"Happy birthday!", name=b"", records=(), **fields):
    """One run fuzzer input; `fields` sets header bytes by name (default 0).

    By default: bulletin BDAY.TXT, configuration candles.cfg present, main
    directory "", colour on, real names, month section on, whole month; today
    Friday, May 3rd, 1996.
    """
    values = dict.fromkeys(RUN_HEADER, 0)
    values.update(month=4, day=2, year=16, weekday=5, line7=3, line8=0, line9=0)
    for key, value in fields.items():
        if key not in values:
            raise KeyError(key)
        values[key] = value
    header = bytes(values[key] & 0xFF for key in RUN_HEADER)
    texts = b"".join(bytes([len(t)]) + t for t in (board, trailer, name))
    return header + texts + b"".join(records)


def run_record(name, alias=b"", date=b"today", level=10, repeat=1, year=70):
    """A record template. `date`: b"today", (b"month", day text byte), (month byte,
    day text byte) or nine raw bytes."""
    if repeat == 1:
        head = bytes([0])
    elif repeat <= 16:
        head = bytes([0xF0 + repeat - 2])
    else:
        head = bytes([0xFF, 0xA5]) + struct.pack("<H", repeat - 1)
    if date == b"today":
        body = bytes([0]) + bytes([len(name)]) + name + bytes([len(alias)]) + alias + bytes([year])
    elif isinstance(date, tuple) and date[0] == b"month":
        body = bytes([1, len(name)]) + name + bytes([len(alias)]) + alias + bytes([date[1], year])
    elif isinstance(date, tuple):
        body = bytes([2, len(name)]) + name + bytes([len(alias)]) + alias + bytes([date[0], date[1], year])
    else:
        body = bytes([3, len(name)]) + name + bytes([len(alias)]) + alias + date[:9].ljust(9, b"\0")
    return head + body + struct.pack("<h", level)


def day(number):
    """The day text byte for two digits."""
    return number << 3


def run_seeds():
    users = [
        run_record(b"JOHN DOE", b"Johnny"),
        run_record(b"JANE DOE", b"Jane", level=3),
        run_record(b"MARY MAJOR", b"Mary", date=(b"month", day(9))),
        run_record(b"RICHARD ROE", b"Rick", date=(b"month", day(21))),
        run_record(b"ALEX SAMPLE", b"Alex", date=(b"month", day(21))),
        run_record(b"ALEX SAMPLE", b"Alex2", date=(b"month", 4 | (1 << 3))),  # " 1"
        run_record(b"\xe9\x00\xff", b"", date=(11, day(31))),
    ]
    return [
        run_input(records=users, level_low=5),
        run_input(records=users, colour=3, line7=0, line9=3, files=0x03, level_form=1,
                  level_low=0xFF, level_high=0xFF),
        run_input(records=users, path=6, name=bytes([1, 2, 13, 0xFF, 5]), files=0x43,
                  main_dir=2 | 4, config=3),
        run_input(records=users, path=5, disturb=TERMINAL_OUT | SHORT_WRITES, max_write=7),
        run_input(records=users, path=1 | (2 << 3), files=0x13, disturb=KEY, key_poll=3,
                  main_dir=3, config=2),
        run_input(records=users, files=0x01, disturb=FAULT, fault_call=CALLS.index("read"),
                  fault_nth=0, fault_code=CODES[100], fault_target=TARGETS.index("users")),
        run_input(records=users, files=0x03, disturb=FAULT, fault_call=CALLS.index("write"),
                  fault_nth=1, fault_code=CODES[101], fault_target=TARGETS.index("stdout")),
        run_input(records=users, files=0x01, disturb=REQUEST, request_at=20),
        run_input(records=users, files=0x81, disturb=REQUEST | SIGNAL, request_at=14, signal=2),
        run_input(records=[run_record(b"ONE OF MANY", repeat=1150)], files=0x01),
        # The name store's last node: 1,142 of today's birthdays stand in
        # both lists, one more this month fits, the next one does not.
        run_input(records=[run_record(b"EDGE OF TODAY", repeat=1142),
                           run_record(b"EDGE OF MONTH", date=(b"month", day(20)), repeat=2)]),
        run_input(records=users, config=5 << 2),
        run_input(records=users, files=0x01, main_dir=7 << 3),
        run_input(records=users, files=0x01, main_dir=0x80, cut_short=99,
                  disturb=SHORT_READS | TERMINAL_IN, max_read=3),
        run_input(records=users, path=2 | (3 << 3), line8=3, line7=6),
        run_input(records=users, files=0x03, fault_code=HELD_BY_ANOTHER_RUN),
        run_input(records=users, path=5, fault_code=HELD_BY_ANOTHER_RUN),
        run_input(records=users, files=0x01, disturb=FAULT, fault_call=CALLS.index("open"),
                  fault_nth=0, fault_code=HOST_HELD, fault_target=TARGETS.index("new bulletin")),
        run_input(records=users, fault_code=SHRINK),
        run_input(records=[run_record(b"ONE OF MANY", repeat=300)], files=0x01,
                  disturb=SHORT_READS, max_read=1, fault_code=SHRINK),
    ] + [run_input(records=users, config=1, fault_code=COMMAND * form) for form in range(1, 8)]


# The check fuzzer's input: two bytes of board, today (Friday, May 3rd,
# 1996), the configuration's length, the user file's repeat byte, then the
# configuration and the user file (see fuzz/check_fuzzer.cc).
# `fault`: (kind of call, its number from 0, code index), put on the host
# calls with byte 1's bit 6.
CHECK_FAULT = 64


def check_input(config=CONFIG, users=b"", board=0, files=0, repeat=0, edition=5, fault=None):
    if fault is not None:
        files |= CHECK_FAULT
    header = bytes([board | (1 if edition == 10 else 0), files, 4, 2, 16, 5])
    header += struct.pack("<H", len(config)) + bytes([repeat])
    if fault is not None:
        header += bytes(fault)
    return header + config + users


def check_seeds():
    config = CONFIG.replace(b"C:\\BBS", b"bbs")
    seeds = []
    for edition in (5, 10):
        users = ((b"JOHN DOE", b"Johnny", b"05/03/60", 10), (b"JANE DOE", b"Jane", b"05/03/61", 3),
                 (b"MARY MAJOR", b"Mary", b"05/09/61", 10), (b"APRIL SHOWER", b"", b"04/21/70", 10))
        lakeside = b"".join(record(edition, *user) for user in users)
        seeds += [
            check_input(config, lakeside, edition=edition, board=0x40),
            check_input(config, lakeside + b"part", edition=edition, board=0x40 | 0x80),
            check_input(config.replace(b"\r\n", b"\n"), lakeside, edition=edition),
            check_input(b"\xef\xbb\xbf" + config.replace(b"BDAY.TXT", b"BDAY.TXT "), lakeside,
                        edition=edition, board=2 | 32),
            check_input(config.replace(b"\r\nN\r\nY", b"\r\nX\r\nmaybe"), lakeside,
                        edition=edition, board=4),
            check_input(config.replace(b"BDAY.TXT", b"sub\\BDAY.BAK"), lakeside, edition=edition,
                        board=6, files=16),
            check_input(config.replace(b"BDAY.TXT", b""), lakeside, edition=edition, files=32),
            check_input(config.replace(b"BDAY.TXT", b"\\"), lakeside, edition=edition, files=5),
            check_input(config.replace(b"R\r\n", b"A\r\n"),
                        record(edition, b"MAY BIRD", b"", b"05/03/70", 10), edition=edition,
                        repeat=0xFF),
            check_input(config.replace(b"Lakeside BBS", b"B" * 70), lakeside, edition=edition,
                        board=8 | 16, files=8),
        ]
    # The other edition's records, one of them and many.
    seeds += [check_input(config, record(10, b"MAY BIRD", b"", b"05/09/70", 10), edition=5),
              check_input(config, record(5, b"MAY BIRD", b"", b"05/09/70", 10) * 9, edition=10)]
    # Faults on the check's calls: the user file's reads, its length, the
    # configuration's open, a lookup, the report's first write.
    users = b"".join(record(5, b"JOHN DOE", b"", b"05/03/60", 10) for _ in range(40))
    for fault in ((CALLS.index("read"), 1, 1), (CALLS.index("read"), 2, 0),
                  (CALLS.index("length"), 0, 3), (CALLS.index("open"), 0, 4),
                  (CALLS.index("inspect"), 3, 2), (CALLS.index("write"), 0, 0)):
        seeds.append(check_input(config, users, board=0x40, fault=fault))
    # The user file cut to half its records while the check reads it.
    CHECK_CUT = 128
    seeds += [check_input(config, users, board=0x40, files=CHECK_CUT),
              check_input(config, users[:256], files=CHECK_CUT),
              check_input(config, users * 40, files=CHECK_CUT)]
    return seeds


def main():
    write("config_fuzzer", config_seeds())
    write("parse_int_fuzzer", parse_int_seeds())
    write("user_record_fuzzer", user_record_seeds())
    write("run5_fuzzer", run_seeds())
    write("run10_fuzzer", run_seeds())
    write("check_fuzzer", check_seeds())


if __name__ == "__main__":
    main()
