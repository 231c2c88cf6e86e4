#!/usr/bin/env python3
"""Prints what an independent reader finds in a ZIP archive, as JSON, for the C++ tests."""
import json
import struct
import sys
import zipfile


def extra_ids(extra):
    ids, at = [], 0
    while at + 4 <= len(extra):
        header_id, size = struct.unpack_from("<HH", extra, at)
        ids.append(header_id)
        at += 4 + size
    return ids


def main(path):
    with open(path, "rb") as f:
        raw = f.read()
    with zipfile.ZipFile(path) as archive:
        entries = []
        for info in archive.infolist():
            # The local header's own extra field: 30 fixed bytes, then the name, then the extra.
            name_len, extra_len = struct.unpack_from("<HH", raw, info.header_offset + 26)
            local_extra = raw[info.header_offset + 30 + name_len:info.header_offset + 30 + name_len + extra_len]
            entries.append({
                "name": info.filename,
                "compress_type": info.compress_type,
                "mode": info.external_attr >> 16,
                "create_system": info.create_system,
                "date_time": list(info.date_time),
                "flag_bits": info.flag_bits,
                "extra_ids": extra_ids(info.extra) + extra_ids(local_extra),
                "content": None if info.is_dir() else archive.read(info).decode("utf-8", "replace"),
            })
        report = {
            "entries": entries,
            "bad_file": archive.testzip(),
            "zip64_end_record": b"PK\x06\x06" in raw or b"PK\x06\x07" in raw,
        }
    json.dump(report, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
