#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/<target>/: small files written here by hand or made by
the tools of the package list (zip, 7z, gzip, bzip2, ImageMagick, Python's zlib). Run it from
anywhere; it replaces the seed files it makes and leaves other files of the corpus alone (inputs
kept from findings)."""
import gzip
import os
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(ROOT, "corpus")
ARCHIVE_DATA = os.path.join(ROOT, "..", "archive", "tests", "data")


def put(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def run(*args, cwd=None):
    subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def zip_items(data):
    """(method, flags, uncompressed size, compressed bytes) of each local header of a zip."""
    items, at = [], 0
    while data[at:at + 4] == b"PK\x03\x04":
        flags, method = struct.unpack_from("<HH", data, at + 6)
        csize, usize, nlen, xlen = struct.unpack_from("<IIHH", data, at + 18)
        start = at + 30 + nlen + xlen
        items.append((method, flags, usize, data[start:start + csize]))
        at = start + csize
        if flags & 8:
            at += 16 if data[at:at + 4] == b"PK\x07\x08" else 12
    return items


TEXT = b"Kivo keeps frames, bones and strokes.\n" * 20 + bytes(range(256))


def token_streams():
    legacy = ("\t[\n\t\tref false\n\t\tkeys 2\n\t\t\t0 1 0.1 0.5 1 0 0 0 0\n"
              "\t\t\t24 1 0.1 0.5 1 0 0 0 2.5\n\t]\n")
    samples = {
        "numbers.txt": "\x00\x01\x02\x03 12 -7 4294967295 99999999999999999999 1.5e3 -0 nan inf 1e-400\n",
        "strings.txt": "\x09\x07\x0a\x10 \"quoted \\\" text\" \"C:\\\\dir\\\\file.png\" \"../up/x.png\" word\n",
        "records.txt": "\x0b\x0c\x0d\x0e\x0f\x10 1 2 3 4 5.5 6.5 7 8 9 10 255 300 -1 0.1 0.2 0.3 0.4\n",
        "lines.txt": "\x08\x11\x12\x13\x14\x15line one\r\nline two\rline three\n\"unterminated",
        "channel.txt": "\x05\x00" + legacy,
    }
    for target in ("token_stream_memory", "token_stream_file"):
        for name, text in samples.items():
            put(target, name, text)


def channels():
    block = ("\t[\n\t\tref false\n\t\tkeys 2\n\t\t\t0 1 0.1 0.5 1 0 0 0 0\n"
             "\t\t\t24 1 0.1 0.5 1 0 0 0 2.5\n\t\tactions 1\n\t\t\t\"wave\"\n\t\t\t[\n"
             "\t\t\t\tref false\n\t\t\t\tkeys 2\n\t\t\t\t\t0 1 0.1 0.5 1 0 0 0 0\n"
             "\t\t\t\t\t12 1 0.1 0.5 1 0 0 0 1\n\t\t\t]\n\t]\n")
    put("channel_legacy", "val-v54.txt", b"\x00\x08" + block.encode())
    put("channel_legacy", "val-v1.txt", b"\x00\x00[\nkeys 3\n0 1 0 0 0\n10 3 0 0 0 5\n20 1 0 0 0 1\n]\n")
    put("channel_legacy", "string-v54.txt",
        b"\x04\x08[\n\tref false\n\tkeys 1\n\t\t0 1 0.1 0.5 1 0 0 0 \"hello\"\n]\n")
    put("channel_legacy", "vec2-v54.txt",
        b"\x01\x08[\n\tref false\n\tkeys 1\n\t\t0 1 0.1 0.5 1 0 0 0 1.5 2.5\n]\n")
    interp = '{"im":1,"v1":0.1,"v2":0.5,"in":1,"h":0,"s":false,"t":0}'
    val = ('{"type":"Val","ref":false,"mute":false,"when":[0,24],"val":[0.0,2.5],"interp":[%s,%s],'
           '"actions":[{"name":"wave","pose":{"type":"Val","ref":false,"mute":false,"when":[0,12],'
           '"val":[0.0,1.0],"interp":[%s,%s]}}]}' % (interp, interp, interp, interp))
    put("doc_reader_channel", "val-file.json", b"\x80" + val.encode())
    put("doc_reader_channel", "val-memory.json", b"\x00" + val.replace('"t":0}', '"t":0,"f":1}').encode())
    put("doc_reader_channel", "cycle.json",
        b'\x00{"when":[0,10,20],"val":[0.0,1.0,2.0],"interp":[{"im":1},{"im":3,"v1":0,"v2":-1},{"im":1}]}')
    put("doc_reader_channel", "color.json",
        b'\x02{"when":[0],"val":[[1.0,0.5,0.25,1.0]],"interp":[{"im":5,"b":[{"ao":1,"ai":2,"po":0.3,"pi":0.3}]}]}')
    doc = ('{"m":{"a":5,"b":2.5,"c":true,"d":{"e":"x"},"a":6},'
           '"psd_layer_bounds":{"left":1,"top":2,"right":3,"bottom":4},"image_bookmark":"zz",'
           '"pos":{"x":1.5,"y":-2},"v3":{"x":1,"y":2,"z":3},"color":{"r":255,"g":0,"b":7,"a":128},'
           '"file":"../pictures/a.png","list":[1,2.5,"s",true,null,{"x":1,"y":2},[1,2,3,4]],'
           '"big":18446744073709551615,"neg":-2147483649,"esc":"\\u00e9\\ud83d\\ude00\\u0000"}')
    put("doc_reader_object", "members-file.json", b"\x01" + doc.encode())
    put("doc_reader_object", "members-memory.json", b"\x00" + doc.encode())
    put("doc_reader_message", "message.json", doc)
    put("doc_reader_message", "nested.json", '{"m":{"a":{"b":{"c":{"d":[1,2,{"e":null}]}}}}}')


def xml_and_files():
    put("xml_tree", "document.xml", b"\x00<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        b"<!-- settings -->\n<a x=\"1 &amp; 2\" y='&#9;'>\n  <b>text &lt; more</b>\n"
        b"  <b/><![CDATA[raw <data>]]>\n  <?pi target?>\n</a>\n")
    put("xml_tree", "latin1.xml", b"\x01<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xe9</a>")
    put("xml_tree", "cp1252.xml", b"\x00<a attr=\"\x80\x99\">bad \xe9 utf8</a>")
    put("xml_tree", "broken.xml", b"\x00<a><b></a>")
    put("xml_tree", "file-utf16.xml", b"\x02" + '<?xml version="1.0" encoding="UTF-16"?><a b="\u00e9"/>'.encode("utf-16"))
    plain = b"first line\nsecond 12 -3.5e2\r\n\"quoted word\" \\\ncontinued\n"
    put("gzip_bzfile", "plain.txt", plain)
    put("gzip_bzfile", "one.gz", gzip.compress(plain * 10, mtime=0))
    put("gzip_bzfile", "two-members.gz", gzip.compress(b"a\nb\n", mtime=0) + gzip.compress(b"c\n", mtime=0))
    damaged = bytearray(gzip.compress(TEXT, mtime=0))
    damaged[-5] ^= 0xFF
    put("gzip_bzfile", "bad-crc.gz", bytes(damaged))
    put("bfile_readers", "numbers.txt", b"\x00\x01\x02\x0a 12 -7 2147483648 1.5e3 -0.25 1e-400 1e400 nan\n")
    put("bfile_readers", "words.txt", b"\x03\x04\x05\x06\x07\x08\x09 word \"two words\" \"open\n  trimmed  \n"
        b"joined \\\nline\r\n")


def archives():
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "a.txt"), "wb") as f:
            f.write(TEXT)
        os.makedirs(os.path.join(tmp, "dir"))
        with open(os.path.join(tmp, "dir", "b.bin"), "wb") as f:
            f.write(bytes(range(256)) * 4)
        made = {}
        for name, args in {
            "stored.zip": ["zip", "-q", "-0", "-r"],
            "deflate.zip": ["zip", "-q", "-9", "-r"],
            "bzip2.zip": ["zip", "-q", "-Z", "bzip2", "-r"],
            "crypt.zip": ["zip", "-q", "-P", "secret", "-r"],
        }.items():
            run(*args, name, "a.txt", "dir", cwd=tmp)
            made[name] = read(os.path.join(tmp, name))
        for name, method in {"deflate64.zip": "Deflate64", "ppmd.zip": "PPMd"}.items():
            run("7z", "a", "-tzip", "-mm=" + method, name, "a.txt", "dir", cwd=tmp)
            made[name] = read(os.path.join(tmp, name))
        run("bzip2", "-k", "-9", "a.txt", cwd=tmp)
        bz = read(os.path.join(tmp, "a.txt.bz2"))
    for name, data in made.items():
        put("zip_handle", name, data)
    put("zip_handle", "golden.zip", read(os.path.join(ARCHIVE_DATA, "golden.zip")))
    put("zip_handle", "empty.zip", b"PK\x05\x06" + bytes(18))
    raw = zlib.compressobj(9, zlib.DEFLATED, -15)
    put("codec_inflate", "dynamic.bin", raw.compress(TEXT) + raw.flush())
    raw = zlib.compressobj(1, zlib.DEFLATED, -15, 9, zlib.Z_FIXED)
    put("codec_inflate", "fixed.bin", raw.compress(b"abcabcabc" * 10) + raw.flush())
    put("codec_inflate", "stored.bin", b"\x01\x05\x00\xfa\xffhello")
    put("codec_deflate64", "deflate64.bin", zip_items(made["deflate64.zip"])[0][3])
    put("codec_deflate64", "dynamic.bin", read(os.path.join(CORPUS, "codec_inflate", "dynamic.bin")))
    put("codec_bzip2", "a.bz2", bz)
    put("codec_bzip2", "two-streams.bz2", bz + bz)
    put("codec_ppmd", "ppmd.bin", zip_items(made["ppmd.zip"])[0][3])
    put("codec_ppmd", "params-only.bin", b"\x05\x00")
    # Legacy methods: byte 0 the method, bytes 1-3 the uncompressed size.
    def legacy(kind, size, data):
        return bytes([kind, size & 255, (size >> 8) & 255, (size >> 16) & 255]) + data
    shrink = zip_items(read(os.path.join(ARCHIVE_DATA, "shrink.zip")))[0]
    put("codec_legacy", "shrink.bin", legacy(0, shrink[2], shrink[3]))
    implode = zip_items(read(os.path.join(ARCHIVE_DATA, "implode.zip")))[0]
    implode_kind = 5 + (1 if implode[1] & 4 else 0) + (2 if implode[1] & 2 else 0)
    put("codec_legacy", "implode.bin", legacy(implode_kind, implode[2], implode[3]))
    for name in ("reduce_literal", "reduce_match"):
        out = read(os.path.join(ARCHIVE_DATA, name + ".out"))
        put("codec_legacy", name + ".bin", legacy(2, len(out), read(os.path.join(ARCHIVE_DATA, name + ".bin"))))
    put("codec_legacy", "dcl.bin", legacy(9, 0, b"\x00\x04\x82\x24\x25\x8f\x80\x7f"))


EXTENSIONS = ["png", "jpg", "bmp", "tga", "tif", "gif", "psd", "hdr", "exr", "pfm", "ppm", "xpm", "ico", "dds"]


def exr(width, height):
    """A scanline OpenEXR file without compression: half B, G, R channels (written by hand; the
    image tools here cannot write OpenEXR)."""
    def attr(name, kind, data):
        return name.encode() + b"\0" + kind.encode() + b"\0" + struct.pack("<i", len(data)) + data
    channels = b"".join(c + b"\0" + struct.pack("<iB3xii", 1, 0, 1, 1) for c in (b"B", b"G", b"R")) + b"\0"
    window = struct.pack("<iiii", 0, 0, width - 1, height - 1)
    header = (b"\x76\x2f\x31\x01" + struct.pack("<i", 2) + attr("channels", "chlist", channels)
              + attr("compression", "compression", b"\0") + attr("dataWindow", "box2i", window)
              + attr("displayWindow", "box2i", window) + attr("lineOrder", "lineOrder", b"\0")
              + attr("pixelAspectRatio", "float", struct.pack("<f", 1.0))
              + attr("screenWindowCenter", "v2f", struct.pack("<ff", 0, 0))
              + attr("screenWindowWidth", "float", struct.pack("<f", 1.0)) + b"\0")
    lines = []
    for y in range(height):
        data = b"".join(struct.pack("<e", 0.25 * (x + y + c)) for c in range(3) for x in range(width))
        lines.append(struct.pack("<ii", y, len(data)) + data)
    offset, table = len(header) + 8 * height, b""
    for line in lines:
        table += struct.pack("<Q", offset)
        offset += len(line)
    return header + table + b"".join(lines)


def images():
    with tempfile.TemporaryDirectory() as tmp:
        for ext in EXTENSIONS:
            if ext == "dds":
                continue
            path = os.path.join(tmp, "p." + ext)
            try:
                run("convert", "-size", "5x3", "gradient:red-blue", "-alpha", "set", path)
            except subprocess.CalledProcessError:
                continue
            data = read(path)
            if len(data) <= 8192:
                put("image_registry", ext + "." + ext, bytes([EXTENSIONS.index(ext)]) + data)
            if ext == "hdr":
                put("rgbe_header", "magick.hdr", data)
    put("image_registry", "exr.exr", bytes([EXTENSIONS.index("exr")]) + exr(3, 2))
    put("rgbe_header", "flat.hdr", b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\nEXPOSURE=1.0\n\n-Y 2 +X 3\n"
        + bytes([128, 64, 32, 129]) * 6)
    put("rgbe_header", "rle.hdr", b"#?RGBE\nGAMMA=2.2\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 8\n"
        + b"\x02\x02\x00\x08" + b"\x88\x10\x88\x20\x88\x30\x88\x80")


def utf():
    put("utf_converters", "mixed.txt", "plain é € 😀 \u0301".encode())
    put("utf_converters", "illegal.bin", b"ab\xe2( \xc0\x80 \xed\xa0\x80 \xf5\xff \xf0\x9f\x98")
    put("utf_converters", "utf16.bin", "wide é 😀".encode("utf-16-le") + b"\x00\xd8\x41\x00")


def main():
    token_streams()
    channels()
    xml_and_files()
    archives()
    images()
    utf()


if __name__ == "__main__":
    sys.exit(main())
