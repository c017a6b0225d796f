#!/usr/bin/env python3
"""Writes the legacy-method fixtures of the archive tests: small zip archives whose single item
is shrunk (method 1) or imploded (method 6) by the test-only encoders below, and raw reduce
streams. Nothing in the program writes these methods; the zip fixtures were accepted only after
`unzip -t` extracted them correctly. Run from this folder: python3 make_legacy_fixtures.py"""
import heapq
import struct
import zlib


class BitWriter:
    """Least significant bit first."""

    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def bits(self, value, width):
        self.acc |= (value & ((1 << width) - 1)) << self.n
        self.n += width
        while self.n >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.n -= 8

    def done(self):
        if self.n:
            self.out.append(self.acc & 0xFF)
        self.acc = self.n = 0
        return bytes(self.out)


def zip_single(name, method, flags, data, plain):
    """A one-item archive, sizes and CRC in the local and central headers."""
    crc = zlib.crc32(plain) & 0xFFFFFFFF
    nm = name.encode()
    local = struct.pack('<IHHHHHIIIHH', 0x04034B50, 10, flags, method, 0, 0x5A21, crc,
                        len(data), len(plain), len(nm), 0) + nm
    central = struct.pack('<IHHHHHHIIIHHHHHII', 0x02014B50, 10, 10, flags, method, 0, 0x5A21,
                          crc, len(data), len(plain), len(nm), 0, 0, 0, 0, 0, 0) + nm
    end = struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, 1, 1, len(central),
                      len(local) + len(data), 0)
    return local + data + central + end


# ---- shrink: LZW with explicit code-size increases and one partial clear ------------------------

def shrink(plain, clear_at=None):
    w = BitWriter()
    size = 9
    table = {}          # (prefix code, byte) -> code
    prefix_of = {}      # code -> prefix code
    next_free = 257

    def emit(code):
        nonlocal size
        while code >= (1 << size):
            w.bits(256, size)
            w.bits(1, size)
            size += 1
        w.bits(code, size)

    def lowest_free(start):
        c = start
        while c < 8192 and c in prefix_of:
            c += 1
        return c

    cur = plain[0]
    for i in range(1, len(plain)):
        c = plain[i]
        if (cur, c) in table:
            cur = table[(cur, c)]
            continue
        emit(cur)
        if clear_at is not None and i >= clear_at:
            clear_at = None
            w.bits(256, size)
            w.bits(2, size)
            # The decoder clears before it defines the entry for (cur, c): free every code that
            # is no other code's prefix, then hand out the lowest free codes again.
            used = {p for p in prefix_of.values() if p >= 257}
            for code in [k for k in prefix_of if k not in used]:
                del prefix_of[code]
            table = {k: v for k, v in table.items() if v in prefix_of}
            next_free = lowest_free(257)
        if next_free < 8192:
            table[(cur, c)] = next_free
            prefix_of[next_free] = cur
            next_free = lowest_free(next_free + 1)
        cur = c
    emit(cur)
    return w.done()


# ---- implode: three Shannon-Fano trees, 8 KiB dictionary ------------------------------------------

def huffman_lengths(freq, limit=16):
    heap = [(f or 1, i, None) for i, f in enumerate(freq)]
    heapq.heapify(heap)
    nodes = {}
    uid = len(freq)
    while len(heap) > 1:
        a = heapq.heappop(heap)
        b = heapq.heappop(heap)
        nodes[uid] = (a[1], b[1])
        heapq.heappush(heap, (a[0] + b[0], uid, None))
        uid += 1
    lengths = [0] * len(freq)
    stack = [(heap[0][1], 0)]
    while stack:
        n, d = stack.pop()
        if n in nodes:
            stack += [(nodes[n][0], d + 1), (nodes[n][1], d + 1)]
        else:
            lengths[n] = max(d, 1)
    assert max(lengths) <= limit
    return lengths


def canonical(lengths):
    """Codes in order of length, then symbol, as the decoder assumes."""
    codes = {}
    code = 0
    for length in range(1, 17):
        for s, l in enumerate(lengths):
            if l == length:
                codes[s] = (code, length)
                code += 1
        code <<= 1
    return codes


def put_code(w, codes, s):
    code, length = codes[s]
    for k in range(length - 1, -1, -1):   # most significant first, each bit complemented
        w.bits(((code >> k) & 1) ^ 1, 1)


def put_tree(w, lengths):
    runs = []
    for l in lengths:
        if runs and runs[-1][0] == l and runs[-1][1] < 16:
            runs[-1][1] += 1
        else:
            runs.append([l, 1])
    w.bits(len(runs) - 1, 8)
    for l, n in runs:
        w.bits(((n - 1) << 4) | (l - 1), 8)


def implode(tokens):
    """tokens: ints (literals) and (length, distance) pairs."""
    lit_f = [0] * 256
    len_f = [0] * 64
    dist_f = [0] * 64
    for t in tokens:
        if isinstance(t, int):
            lit_f[t] += 1
        else:
            length, dist = t
            len_f[min(length - 3, 63)] += 1
            dist_f[(dist - 1) >> 7] += 1
    lit_l, len_l, dist_l = huffman_lengths(lit_f), huffman_lengths(len_f), huffman_lengths(dist_f)
    lit_c, len_c, dist_c = canonical(lit_l), canonical(len_l), canonical(dist_l)
    w = BitWriter()
    put_tree(w, lit_l)
    put_tree(w, len_l)
    put_tree(w, dist_l)
    for t in tokens:
        if isinstance(t, int):
            w.bits(1, 1)
            put_code(w, lit_c, t)
        else:
            length, dist = t
            w.bits(0, 1)
            w.bits((dist - 1) & 0x7F, 7)
            put_code(w, dist_c, (dist - 1) >> 7)
            v = length - 3
            put_code(w, len_c, min(v, 63))
            if v >= 63:
                w.bits(v - 63, 8)
    return w.done()


def expand(tokens):
    out = bytearray()
    for t in tokens:
        if isinstance(t, int):
            out.append(t)
        else:
            length, dist = t
            for _ in range(length):
                out.append(out[-dist] if dist <= len(out) else 0)
    return bytes(out)


# ---- reduce: raw streams (no tool reads them) -----------------------------------------------------

def reduce_stream(items, followers=None):
    """items: bytes of the intermediate stream (after the marker-byte coding); followers maps
    a previous byte to its follower list."""
    followers = followers or {}
    w = BitWriter()
    for prev in range(255, -1, -1):
        f = followers.get(prev, [])
        w.bits(len(f), 6)
        for b in f:
            w.bits(b, 8)
    prev = 0
    for b in items:
        f = followers.get(prev, [])
        if not f:
            w.bits(b, 8)
        elif b in f:
            width = max(1, (len(f) - 1).bit_length())
            w.bits(0, 1)
            w.bits(f.index(b), width)
        else:
            w.bits(1, 1)
            w.bits(b, 8)
        prev = b
    return w.done()


def main():
    text = b''.join(b'%d: the shrink fixture repeats, repeats and repeats itself. ' % (i % 17)
                    for i in range(400))
    open('shrink.zip', 'wb').write(zip_single('shrink.txt', 1, 0, shrink(text, 9000), text))

    tokens = [0x41, (6, 40)]            # a match that reaches before the data: zeros
    tokens += list(b'implode fixture: ')
    tokens += [(12, 17), (70, 17)]      # overlapping matches, one with an extra length byte
    tokens += list(b' and some more literal text to follow, with repeats of text. ')
    tokens += [(30, 62), (5, 200)]
    plain = expand(tokens)
    open('implode.zip', 'wb').write(zip_single('implode.txt', 6, 0x06, implode(tokens), plain))

    # Factor 2 (method 3): 144 is escaped as 144 0; a match is 144, V, low distance byte.
    lit = b'reduce \x90 literal'
    open('reduce_literal.bin', 'wb').write(
        reduce_stream(lit.replace(b'\x90', b'\x90\x00')))
    open('reduce_literal.out', 'wb').write(lit)
    # "abcabcabcab": abc, then 8 bytes from distance 3 (V = 5, low = 2).
    open('reduce_match.bin', 'wb').write(
        reduce_stream(b'abc\x90\x05\x02', {ord('a'): [ord('b')], ord('b'): [ord('c'), ord('x')]}))
    open('reduce_match.out', 'wb').write(b'abcabcabcab')


if __name__ == '__main__':
    main()
