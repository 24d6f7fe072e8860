#!/usr/bin/python3
"""An independent reader of unencrypted containers.

Walks the part header, the container header, the directory chain and every file's map chain,
checks page and header checksums, and prints one line per file: size, tab, CRC-32 in hex, tab,
path with "\\" separators. Exits 1 with a message on anything it cannot read.
"""
import struct
import sys
import zlib


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def xor_words(data):
    value = 0
    for (word,) in struct.iter_unpack("<I", data):
        value ^= word
    return value


def main(path):
    with open(path, "rb") as f:
        image = f.read()
    start = image.find(b"ZQMVHFSS")
    while start >= 0 and image[start + 280:start + 288] != b"ZQSFSSGN":
        start = image.find(b"ZQMVHFSS", start + 1)
    if start < 0:
        fail("no part header")
    base = start + 280
    header = image[base:base + 256]
    if xor_words(header[12:256]) != struct.unpack_from("<I", header, 8)[0]:
        fail("header checksum")
    if header[12:16] != bytes([0xEC, 0x51, 0x08, 0x40]):
        fail("version")
    (page_size, extent, first_mapped, gam_count, pfs_count, dir_pages, first_dir, entry_count,
     total) = struct.unpack_from("<IIIIIIiII", header, 16)
    if header[224] != 0:
        fail("encrypted containers are not read here")
    data_size = page_size - 32

    def page(number, kind):
        if not 0 < number < total:
            fail("page %d out of range" % number)
        at = base + number * page_size
        raw = image[at:at + page_size]
        if len(raw) != page_size:
            fail("page %d truncated" % number)
        next_page, checksum, page_kind, cipher, checksum_kind = struct.unpack_from("<iIBBB", raw, 0)
        if page_kind != kind or cipher != 0 or checksum_kind != 0:
            fail("page %d: kind %d cipher %d" % (number, page_kind, cipher))
        if xor_words(raw[32:]) != checksum:
            fail("page %d checksum" % number)
        return next_page, raw[32:]

    entries = []
    next_page = first_dir
    for _ in range(dir_pages):
        next_page, data = page(next_page, 1)
        for k in range(data_size // 512):
            if len(entries) < entry_count:
                entries.append(data[k * 512:(k + 1) * 512])
    if next_page != -1:
        fail("directory chain does not end")

    def name_of(entry):
        return entry[224:].split(b"\0", 1)[0].decode("latin-1")

    def path_of(index):
        parts = []
        while index != -1:
            parts.append(name_of(entries[index]))
            index = struct.unpack_from("<i", entries[index], 40)[0]
        return "\\".join(reversed(parts))

    per_map = data_size // 4
    for index, entry in enumerate(entries):
        first_map, size = struct.unpack_from("<iq", entry, 0)
        is_dir, deleted = entry[220], entry[221]
        if is_dir or deleted:
            continue
        count = (size + data_size - 1) // data_size
        pages = []
        map_page = first_map
        while len(pages) < count:
            map_page, data = page(map_page, 5)[0], page(map_page, 5)[1]
            numbers = struct.unpack_from("<%di" % per_map, data)
            pages.extend(numbers[:count - len(pages)])
        content = b"".join(page(p, 6)[1] for p in pages)[:size]
        print("%d\t%08x\t%s" % (size, zlib.crc32(content) & 0xFFFFFFFF, path_of(index)))


if __name__ == "__main__":
    main(sys.argv[1])
