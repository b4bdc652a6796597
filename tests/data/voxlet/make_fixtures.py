#!/usr/bin/env python3
"""Writes the small RIFF WAVE files the sound library's tests and its fuzz
target read: well-formed ones in each playable layout and damaged ones, one
fault each. Run from anywhere; the files land beside this script."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def chunk(tag, body, size=None):
    data = tag + struct.pack("<I", len(body) if size is None else size) + body
    return data + (b"\0" if len(body) & 1 else b"")


def riff(*chunks, form=b"WAVE", tag=b"RIFF", size=None):
    body = form + b"".join(chunks)
    return tag + struct.pack("<I", len(body) if size is None else size) + body


def fmt(tag=1, channels=1, rate=22050, bits=16, extra=None, size=None):
    align = channels * bits // 8
    body = struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits)
    if extra is not None:
        body += struct.pack("<H", len(extra)) + extra
    return chunk(b"fmt ", body, size)


def frames16(n, channels):
    return b"".join(struct.pack("<h", (i * 1000 + c * 7) - 4000) for i in range(n) for c in range(channels))


def frames8(n, channels):
    return bytes((128 + i * 9 + c * 3) & 0xFF for i in range(n) for c in range(channels))


PCM_GUID = bytes.fromhex("0100000000001000800000aa00389b71")
FLOAT_GUID = bytes.fromhex("0300000000001000800000aa00389b71")


def extensible(guid, channels=2, bits=16):
    return struct.pack("<HI", bits, 3 if channels == 2 else 4) + guid


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


write("pcm8_mono.wav", riff(fmt(bits=8), chunk(b"data", frames8(10, 1))))
write("pcm8_stereo.wav", riff(fmt(bits=8, channels=2), chunk(b"data", frames8(10, 2))))
write("pcm16_mono.wav", riff(fmt(), chunk(b"data", frames16(10, 1))))
write("pcm16_stereo.wav", riff(fmt(channels=2, rate=44100), chunk(b"data", frames16(10, 2))))
write("data_first.wav", riff(chunk(b"data", frames16(6, 1)), fmt()))
# An odd-sized chunk (with its pad byte) and a list chunk between the two.
write("chunks_between.wav", riff(fmt(), chunk(b"junk", b"abc"), chunk(b"LIST", b"INFOISFT\x04\0\0\0kmv\0"),
                                 chunk(b"data", frames16(6, 1))))
# A trailing half frame is not played: 16-bit stereo with 9 bytes of data.
write("partial_frame.wav", riff(fmt(channels=2), chunk(b"data", frames16(2, 2) + b"\x01")))
write("less_than_frame.wav", riff(fmt(channels=2), chunk(b"data", b"\x01\x02\x03")))
write("empty_data.wav", riff(fmt(), chunk(b"data", b"")))
write("fmt_short.wav", riff(chunk(b"fmt ", struct.pack("<HHIIH", 1, 1, 22050, 44100, 2)), chunk(b"data", frames16(4, 1))))
# IMA ADPCM: its extra bytes are read, then the format is refused.
write("adpcm_extra.wav", riff(fmt(tag=0x11, bits=4, extra=struct.pack("<H", 505)), chunk(b"data", b"\0" * 16)))
write("extensible_pcm.wav", riff(fmt(tag=0xFFFE, channels=2, extra=extensible(PCM_GUID)),
                                 chunk(b"data", frames16(8, 2))))
write("extensible_float.wav", riff(fmt(tag=0xFFFE, channels=2, bits=32, extra=extensible(FLOAT_GUID, bits=32)),
                                   chunk(b"data", b"\0" * 32)))
# The extra size claims more bytes than the format chunk holds.
adpcm_head = struct.pack("<HHIIHH", 0x11, 1, 22050, 11100, 256, 4)
write("extra_past_fmt.wav", riff(chunk(b"fmt ", adpcm_head + struct.pack("<HH", 40, 505)), chunk(b"data", b"\0" * 16)))
# A non-PCM format chunk of 16 bytes has no room for its extra size.
write("non_pcm_no_extra.wav", riff(fmt(tag=3, bits=32), chunk(b"data", b"\0" * 16)))
write("missing_data.wav", riff(fmt(), chunk(b"LIST", b"INFO")))
write("missing_fmt.wav", riff(chunk(b"data", frames16(4, 1))))
# The data chunk says 4000 bytes; the file ends after 20.
write("truncated_data.wav", riff(fmt(), chunk(b"data", frames16(10, 1), size=4000), size=4036))
# The format chunk's size runs past the end of the file.
write("fmt_past_end.wav", riff(chunk(b"fmt ", struct.pack("<HHIIHH", 1, 1, 22050, 44100, 2, 16), size=0x7FFFFFF0)))
write("data_huge.wav", riff(fmt(), chunk(b"data", b"\0\0", size=0xFFFFFFF0)))
write("not_riff.wav", riff(fmt(), chunk(b"data", frames16(4, 1)), tag=b"RIFX"))
write("not_wave.wav", riff(fmt(), chunk(b"data", frames16(4, 1)), form=b"AVI "))
write("tiny.wav", b"RIFF\x04\0\0\0WA")
