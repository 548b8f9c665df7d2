#!/usr/bin/env python3
"""Reads the renderer's PNG files with a reader of its own (zlib and struct only): the chunks'
order (IHDR, the text chunks, IDAT, IEND), every CRC, the text of Software and quorrals-options,
and the pixel data's length; then renders each picture again with --from and compares the bytes.
   png_text_chunks_test.py QUORRALS_RENDER SCRATCH_FOLDER VERSION"""
import os
import shutil
import struct
import subprocess
import sys
import zlib

render, scratch, version = sys.argv[1], sys.argv[2], sys.argv[3]
shutil.rmtree(scratch, ignore_errors=True)
os.makedirs(scratch)
failures = []


def chunks_of(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no PNG signature")
    at, found = 8, []
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        if len(body) != length or zlib.crc32(kind + body) != crc:
            raise ValueError("bad length or CRC in %r" % kind)
        found.append((kind.decode("latin-1"), body))
        at += 12 + length
    return found


def check(name, options, stored):
    path = os.path.join(scratch, name)
    subprocess.run([render, *options, "-o", path], check=True)
    try:
        chunks = chunks_of(path)
    except ValueError as problem:
        failures.append("%s: %s" % (name, problem))
        return
    kinds = [kind for kind, _ in chunks]
    idats = kinds.count("IDAT")
    if kinds != ["IHDR", "tEXt", "tEXt"] + ["IDAT"] * idats + ["IEND"] or idats == 0:
        failures.append("%s: chunks in the order %s" % (name, kinds))
        return
    width, height = struct.unpack(">II", chunks[0][1][:8])
    texts = [body.split(b"\0", 1) for _, body in chunks[1:3]]
    expected = [[b"Software", ("quorrals-render " + version).encode()], [b"quorrals-options", stored.encode()]]
    if texts != expected:
        failures.append("%s: texts %r, expected %r" % (name, texts, expected))
    rows = zlib.decompress(b"".join(body for kind, body in chunks if kind == "IDAT"))
    if len(rows) != (1 + 3 * width) * height:
        failures.append("%s: %d bytes of rows for %dx%d" % (name, len(rows), width, height))
    again = os.path.join(scratch, "again-" + name)
    subprocess.run([render, "--from", path, "-o", again], check=True)
    if open(again, "rb").read() != open(path, "rb").read():
        failures.append("%s: --from made other bytes" % name)
    print("%s: %s" % (name, stored.replace("\n", " ")))


check("default.png", ["--size", "60x40"], "--view -2,1,-1,1\n--size 60x40\n--samples 1\n--detail 200\n")
check("julia.png", ["--julia", "--constant", "-0.8,0.156", "--size", "50x30", "--samples", "2", "--threads", "2"],
      "--view -2,1,-1,1\n--size 50x30\n--samples 2\n--detail 200\n--constant -0.8,0.156\n--julia\n")
check("deep.png", ["--center", "-0.743643887037158704752191506114774,0.131825904205311970493132056385139",
                   "--radius", "1e-30", "--size", "48x32", "--detail", "6000"],
      "--center -0.743643887037158704752191506114774,0.131825904205311970493132056385139\n"
      "--radius 1e-30\n--size 48x32\n--samples 1\n--detail 6000\n")
# A row of 300001 bytes, longer than a strip: each row is cut into pieces.
check("wide.png", ["--size", "100000x2", "--detail", "20"],
      "--view -2,1,-1,1\n--size 100000x2\n--samples 1\n--detail 20\n")

for failure in failures:
    print("FAILED: " + failure, file=sys.stderr)
sys.exit(1 if failures else 0)
