#!/usr/bin/env python3
"""Writes src/tesk_latex/output/speech_names.inc: the lower-case Unicode names of the
characters a spoken formula may name (operators, arrows, letters of the math alphabets,
geometric shapes...), from Python's copy of the Unicode Character Database.

Usage: make_speech_names.py <output .inc>
"""
import sys
import unicodedata

RANGES = """0021-0026 0028-0029 002B-002C 002E-002F 003A-0040 005B-0060 007B-007E 00A2-00A7 00A9 00AC 00AE
00B0-00B1 00B6-00B7 00C5-00C6 00D0 00D7-00D8 00DE-00DF 00E5-00E6 00F0 00F7-00F8 00FE 0131 0141-0142 0152-0153
017F 01B5 0237 0254 02DB 0391-03A1 03A3-03A9 03B1-03C9 03D1 03D5-03D6 03DC-03DD 03F0-03F1 03F4-03F6 05D5-05E3
05E5-05EA 2010-2019 201C-201D 2020-2022 2025-2026 2030 2032-2038 203C 2040 2043-2044 2047 2050 2057 20AC 20B2
20DD-20DF 20E4 2102 2107 210A-2113 2115 2118-211D 2124 2127-2129 212C-212D 212F-2138 213C-214B 2190-21EA
21F4-22A6 22A8-2300 2302 2305-2306 2308-230B 2310-2313 2315 2317-2319 231C-2323 232C 2332 2336 2339 233D
233F-2340 2347-2348 2350 2353 2357 235D-235F 2370 237C 2394-2395 239B-23B3 23B6-23B9 23CE 23E0-23E7 23F2
2422-2423 244A 24C8 2506 2571-2572 2580 2584 2588 258C 2590-2593 25A0-25B6 25B8-25BD 25BF-25C0 25C2-25FF
2605-2606 2609-260E 2610-2612 2621 2639-263B 263D-2653 2660-2667 2669-266B 266D-266F 267E 2680-2689 26A5
26AA-26AC 26B2 2713 2720-2721 272A 2736 273D 2767 2772-2773 279B 27C0-27C1 27C3-27C9 27CC 27D0-27FF 2900-2A1C
2A1E-2ADB 2ADD-2AFF 2B12-2B4C 2B50-2B54 2E40 3012 3030 1D15D 1D400-1D454 1D456-1D49C 1D49E-1D49F 1D4A2
1D4A5-1D4A6 1D4A9-1D4AC 1D4AE-1D4B9 1D4BB 1D4BD-1D4C3 1D4C5-1D505 1D507-1D50A 1D50D-1D514 1D516-1D51C
1D51E-1D539 1D53B-1D53E 1D540-1D544 1D546 1D54A-1D550 1D552-1D6A3 1D6A8-1D7CB 1D7CE-1D7FF 1EEF0-1EEF1 1F12F"""

PAIRS = [(0x3D, 0x2237), (0x2212, 0x2236), (0x2212, 0x2237), (0x2236, 0x2212), (0x2236, 0x223C), (0x2236, 0x2248),
         (0x2237, 0x2212), (0x2237, 0x223C), (0x2237, 0x2248), (0x223C, 0x2236), (0x223C, 0x2237), (0x2248, 0x2236),
         (0x2248, 0x2237)]
NEGATED = [0x2266, 0x2267, 0x2A7D, 0x2A7E, 0x2AC5, 0x2AC6, 0x2ADD]
PRIVATE = """F0001 left double ceiling|F0002 right double ceiling|F0003 left double floor|F0004 right double floor|
F0005 circled logical or|F0006 circled logical and|F0007 y junction left|F0008 y junction right|F0009 y junction down|
F000A north north east arrow|F000B north north west arrow|F000C south south east arrow|F000D south south west arrow|
F000E octagon|F000F photon line|F0010 gluon line|F0011 bag element|F0012 reversed bag element|F0013 bag intersection|
F0014 subbag or equal to|F0015 superbag or equal to|F0016 merge|F0017 moo|F0018 upwards accumulate|
F0019 downwards accumulate|F001A upside down downwards accumulate|F001B upside down upwards accumulate|
F001C left right arrow over equals|F001D big bag intersection|F001E big parallel|F001F bell|F0020 left half circle|
F0021 right half circle|F0022 hexastar|F0023 vertical hexastar|F0024 very high frequency|F0025 atari box|
F0026 five pointed asterisk|F0029 brace piece left down|F002A brace piece right down|F002B brace piece left up|
F002C brace piece right up|F002D left hook|F002E right hook"""


def name(cp):
    return unicodedata.name(chr(cp), "").lower()


def main():
    entries = []
    for tok in RANGES.split():
        lo, _, hi = tok.partition("-")
        for cp in range(int(lo, 16), int(hi or lo, 16) + 1):
            n = name(cp)
            if n:
                entries.append(([cp], n))
    for a, b in PAIRS:
        entries.append(([a, b], name(a) + " " + name(b)))
    for c in NEGATED:
        entries.append(([c, 0x338], "not " + name(c)))
    entries.append(([0x1D157, 0x1D165], name(0x1D157) + " " + name(0x1D165)))
    for item in PRIVATE.replace("\n", "").split("|"):
        cp, _, n = item.partition(" ")
        entries.append(([int(cp, 16)], n))
    with open(sys.argv[1], "w", encoding="utf-8") as out:
        out.write("// Written by tools/tesk_latex/make_speech_names.py: do not edit.\n")
        out.write("// { code points (up to two, 0 for none), lower-case name }\n")
        for cps, n in entries:
            a = cps[0]
            b = cps[1] if len(cps) > 1 else 0
            out.write('{0x%X, 0x%X, "%s"},\n' % (a, b, n))
    print(len(entries), "entries")


if __name__ == "__main__":
    main()
