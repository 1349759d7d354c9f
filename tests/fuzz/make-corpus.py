#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus: state records as the effect stores them (132 bytes,
little-endian: magic "TRVX" as a big-endian number, version 1, count 10, then ten pairs of a
32-bit parameter ID and a double), and the malformed variants a reader must refuse or tolerate.
The component tests check that each file holds exactly the record it is named after."""
import math
import pathlib
import struct

MAGIC = 0x54525658
SLOT_IDS = [0x70727374, 0x62706173, 0, 1, 2, 3, 4, 5, 6, 7]
DEFAULTS = [0.0, 0.0, 0.7868361902876972, 0.8250095620788229, 1.0, 0.0, 1.0, 1.0, 0.8, 0.5]
RESTORED = [0.25, 0.75, 0.125, 0.5, 0.375, 1.0, 0.0, 0.625, 0.3, 0.9]


def record(entries, count=None, magic=MAGIC, version=1):
    count = len(entries) if count is None else count
    data = struct.pack("<III", magic, version, count)
    for parameter_id, value in entries:
        data += struct.pack("<Id", parameter_id, value)
    return data


def main():
    entries = list(zip(SLOT_IDS, RESTORED))
    seeds = {
        "valid": record(entries),
        "defaults": record(list(zip(SLOT_IDS, DEFAULTS))),
        "reversed-order": record(entries[::-1]),
        "count-9": record(entries[:9]),
        "count-11": record(entries + [(7, 0.5)]),
        "nan-last": record(entries[:9] + [(entries[9][0], math.nan)]),
        "trailing-bytes": record(entries) + bytes([0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01]),
    }
    folder = pathlib.Path(__file__).resolve().parent / "corpus"
    folder.mkdir(exist_ok=True)
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
