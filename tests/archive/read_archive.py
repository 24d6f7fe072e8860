#!/usr/bin/python3
"""Reads a backup archive from its byte layout alone, with Python's zlib, as an independent check.

Usage: read_archive.py ARCHIVE OUTDIR
Writes every stored file into OUTDIR under its last name component (the file list member as
FILE_LIST) and prints one line per entry: name, date, chunk count, negative chunk count, size.
Follows NEXT:DISKnnn volume markers into ARCHIVE's .nnn files. Exits 1 on any layout error.
"""
import os
import struct
import sys
import zlib


def main():
    archive, outdir = sys.argv[1], sys.argv[2]
    base = os.path.splitext(archive)[0]
    f = open(archive, 'rb')

    def read(n):
        data = f.read(n)
        if len(data) != n:
            raise ValueError('archive ends early')
        return data

    def i32():
        return struct.unpack('<i', read(4))[0]

    title = read(i32()).decode('latin-1')
    total, count = i32(), i32()
    print('TITLE\t%s\t%d\t%d' % (title, total, count))
    out = None
    stats = None
    while True:
        n = i32()
        if n == 0:
            break
        name = read(n).decode('latin-1')
        if name.startswith('NEXT:DISK'):
            f.close()
            f = open(base + '.' + name[9:], 'rb')
        else:
            if out is not None:
                out.close()
                print('ENTRY\t%s\t%d\t%d\t%d\t%d' % tuple(stats))
            date = i32()
            target = 'FILE_LIST' if name == 'FILE:LIST' else name.replace('\\', '/').split('/')[-1]
            out = open(os.path.join(outdir, target), 'wb')
            stats = [name, date, 0, 0, 0]
        if read(4) != b'EC2\x00':
            raise ValueError('bad member signature')
        while True:
            s = i32()
            if s == 0:
                break
            payload = read(abs(s))
            if s > 0:
                d = zlib.decompressobj()
                data = d.decompress(payload)
                if not d.eof or len(data) > 16384:
                    raise ValueError('chunk is not one complete zlib stream')
            else:
                data = payload
                stats[3] += 1
            stats[2] += 1
            stats[4] += len(data)
            out.write(data)
    if out is not None:
        out.close()
        print('ENTRY\t%s\t%d\t%d\t%d\t%d' % tuple(stats))
    print('END')


if __name__ == '__main__':
    try:
        main()
    except (ValueError, OSError, zlib.error) as e:
        print('error: %s' % e, file=sys.stderr)
        sys.exit(1)
