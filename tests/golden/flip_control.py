"""Writes a copy of a Ferrovox replay with green's gun-left press flipped in one update.

    python3 flip_control.py IN.fvr OUT.fvr UPDATE

Walks the layout of docs/replay-format.md up to the controls, splits the run
that holds UPDATE and writes the rest unchanged. Used by the tests to show
that playback notices a changed control at the next recorded hash.
"""
import sys


def varint(data, at):
    value, shift = 0, 0
    while True:
        b = data[at]
        at += 1
        value |= (b & 0x7F) << shift
        shift += 7
        if not b & 0x80:
            return value, at


def put_varint(value):
    out = bytearray()
    while value >= 0x80:
        out.append((value & 0x7F) | 0x80)
        value >>= 7
    out.append(value)
    return bytes(out)


def main():
    src, dst, update = sys.argv[1], sys.argv[2], int(sys.argv[3])
    data = open(src, "rb").read()
    assert data[:4] == b"FVRY" and data[4] == 1, "not a version 1 replay"
    at = 5
    for _ in range(3):  # game version, date, arena name
        at += 1 + data[at]
    at += 78 + 4 + 4 + 8 + 19 * 25 + 4  # tuning, screen, random, fingerprint, arena
    for _ in range(2):  # players: name, kind, label, seed
        at += 1 + data[at]
        at += 1
        at += 1 + data[at]
        at += 8
    updates, at = varint(data, at)
    head = data[:at]
    count, at = varint(data, at)
    runs = []
    for _ in range(count):
        token, at = varint(data, at)
        runs.append(((token >> 12) + 1, token & 0xFFF))
    tail = data[at:]
    assert 0 <= update < updates, "no such update"
    out, start = [], 0
    for n, controls in runs:
        if start <= update < start + n:
            before = update - start
            if before:
                out.append((before, controls))
            out.append((1, controls ^ 0x01))
            if n - before - 1:
                out.append((n - before - 1, controls))
        else:
            out.append((n, controls))
        start += n
    body = put_varint(len(out)) + b"".join(put_varint(((n - 1) << 12) | c) for n, c in out)
    open(dst, "wb").write(head + body + tail)


if __name__ == "__main__":
    main()
