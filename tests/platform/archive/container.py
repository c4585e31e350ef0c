#!/usr/bin/env python3
"""An independent writer and reader of the picture container, for the tests.

write OUT CODEPAGE NAME FILE [NAME FILE ...]   packs the files (level 9)
read ARCHIVE CODEPAGE OUTDIR                    unpacks entry i to OUTDIR/i and
                                                prints one JSON line per entry
"""
import json
import os
import struct
import sys
import zlib


def write(out, codepage, pairs):
    with open(out, "wb") as f:
        f.write(struct.pack("<i", len(pairs)))
        for name, path in pairs:
            raw = name.encode(codepage)
            data = open(path, "rb").read()
            f.write(struct.pack("<i", len(raw)) + raw)
            if not data:
                f.write(struct.pack("<i", -1))
                continue
            f.write(struct.pack("<i", len(data)))
            f.write(zlib.compress(data, 9))


def read(archive, codepage, outdir):
    blob = open(archive, "rb").read()
    (count,) = struct.unpack_from("<i", blob, 0)
    pos = 4
    for i in range(max(count, 0)):
        (length,) = struct.unpack_from("<i", blob, pos)
        pos += 4
        name = blob[pos:pos + length].decode(codepage)
        pos += length
        (size,) = struct.unpack_from("<i", blob, pos)
        pos += 4
        data = b""
        if size != -1:
            d = zlib.decompressobj()
            data = d.decompress(blob[pos:])
            if not d.eof:
                raise SystemExit("stream %d does not end" % i)
            # What the stream left over is where the next entry starts.
            pos = len(blob) - len(d.unused_data)
        open(os.path.join(outdir, str(i)), "wb").write(data)
        print(json.dumps({"name": name, "size": size, "length": len(data)}))
    if pos != len(blob):
        raise SystemExit("%d bytes after the last entry" % (len(blob) - pos))


if __name__ == "__main__":
    if sys.argv[1] == "write":
        args = sys.argv[4:]
        write(sys.argv[2], sys.argv[3], list(zip(args[0::2], args[1::2])))
    else:
        read(sys.argv[2], sys.argv[3], sys.argv[4])
