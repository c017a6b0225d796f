#!/usr/bin/env python3
"""Writes the deep inputs of the fuzz targets into OUT/<target>/: nesting a million levels deep
(or as deep as a reader's cap lets the text go) and long chains, which the replay tests run."""
import os
import sys

DEPTH = 1_000_000


def write(out, target, name, data):
    folder = os.path.join(out, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main(out):
    # JSON: arrays and objects nested a million deep; the object walk reads every level.
    write(out, "doc_reader_object", "deep-arrays.json", b"\x00" + b"[" * DEPTH + b"]" * DEPTH)
    write(out, "doc_reader_object", "deep-objects.json",
          b"\x00" + b'{"a":' * DEPTH + b"1" + b"}" * DEPTH)
    write(out, "doc_reader_object", "deep-open.json", b"\x00" + b'{"a":' * DEPTH)
    # Channels: actions nested a million deep (JSON and legacy block) and a long chain of cycle keys.
    write(out, "doc_reader_channel", "deep-actions.json",
          b"\x00" + b'{"actions":[{"name":"a","pose":' * DEPTH + b"{}" + b"}]}" * DEPTH)
    write(out, "channel_legacy", "deep-actions.txt",
          b"\x00\x08" + b'[\nkeys 0\nactions 1\n"a"\n' * DEPTH + b"[\nkeys 0\n]\n" + b"]\n" * DEPTH)
    # Each key cycles one frame back, into the segment of the key before it.
    keys = b"".join(b"%d 5 1 -1 1 0 0 0 1\n" % (2 * i) for i in range(150_000))
    write(out, "channel_legacy", "cycle-chain.txt", b"\x00\x08[\nref false\nkeys 150000\n" + keys + b"]\n")
    # Token streams: a million nested quotes and brackets are plain tokens.
    write(out, "doc_reader_message", "deep-message.json",
          b'{"m":' + b'{"a":' * DEPTH + b"1" + b"}" * (DEPTH + 1))
    write(out, "xml_tree", "deep-open.xml", b"\x00" + b"<a>" * DEPTH)
    write(out, "xml_tree", "deep-closed.xml", b"\x00" + b"<a>" * DEPTH + b"</a>" * DEPTH)
    write(out, "token_stream_memory", "deep-brackets.txt", b"\x09\x05" + b"[" * DEPTH)
    write(out, "token_stream_file", "deep-brackets.txt", b"\x09\x05" + b"[" * DEPTH)
    # UTF-8: a million characters of every length.
    write(out, "utf_converters", "long-mixed.txt", "aé€😀".encode() * (DEPTH // 4))


if __name__ == "__main__":
    main(sys.argv[1])
