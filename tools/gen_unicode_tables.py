#!/usr/bin/env python3
"""gen_unicode_tables.py: writes the case folding and punctuation tables of src/foundation.

Usage: tools/gen_unicode_tables.py PATH_TO_PACKAGE

PATH_TO_PACKAGE is an installed copy of the npm package @unicode/unicode-15.1.0
(for example /tmp/ucd/node_modules/@unicode/unicode-15.1.0). Its Case_Folding/C
and Case_Folding/F modules are read through node, since the package ships them
as compressed JavaScript. Statuses S and T are deliberately not read: the
library does full, non-Turkic folding.

Outputs (paths relative to the repository root):
  src/foundation/case_fold_data.inc   folding table used by utf8_case_fold
  src/foundation/punct_data.inc       non-ASCII punctuation ranges
  tests/data/case_folding.txt         every folding entry, for the tests
  tests/data/unicode_punctuation.txt  every punctuation code point, for the tests
"""

import json
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The punctuation set of CommonMark 0.30: the ASCII punctuation bytes plus the
# Unicode 7.0 categories Pc, Pd, Ps, Pe, Pi, Pf and Po above U+007F. Kept as
# data rather than derived from a newer Unicode release, whose additions
# (U+2E43 onwards) must not count.
NON_ASCII_PUNCTUATION = """
U+00A1, U+00A7, U+00AB, U+00B6-U+00B7, U+00BB, U+00BF, U+037E, U+0387, U+055A-U+055F,
U+0589-U+058A, U+05BE, U+05C0, U+05C3, U+05C6, U+05F3-U+05F4, U+0609-U+060A, U+060C-U+060D,
U+061B, U+061E-U+061F, U+066A-U+066D, U+06D4, U+0700-U+070D, U+07F7-U+07F9, U+0830-U+083E,
U+085E, U+0964-U+0965, U+0970, U+0AF0, U+0DF4, U+0E4F, U+0E5A-U+0E5B, U+0F04-U+0F12, U+0F14,
U+0F3A-U+0F3D, U+0F85, U+0FD0-U+0FD4, U+0FD9-U+0FDA, U+104A-U+104F, U+10FB, U+1360-U+1368,
U+1400, U+166D-U+166E, U+169B-U+169C, U+16EB-U+16ED, U+1735-U+1736, U+17D4-U+17D6,
U+17D8-U+17DA, U+1800-U+180A, U+1944-U+1945, U+1A1E-U+1A1F, U+1AA0-U+1AA6, U+1AA8-U+1AAD,
U+1B5A-U+1B60, U+1BFC-U+1BFF, U+1C3B-U+1C3F, U+1C7E-U+1C7F, U+1CC0-U+1CC7, U+1CD3,
U+2010-U+2027, U+2030-U+2043, U+2045-U+2051, U+2053-U+205E, U+207D-U+207E, U+208D-U+208E,
U+2308-U+230B, U+2329-U+232A, U+2768-U+2775, U+27C5-U+27C6, U+27E6-U+27EF, U+2983-U+2998,
U+29D8-U+29DB, U+29FC-U+29FD, U+2CF9-U+2CFC, U+2CFE-U+2CFF, U+2D70, U+2E00-U+2E2E,
U+2E30-U+2E42, U+3001-U+3003, U+3008-U+3011, U+3014-U+301F, U+3030, U+303D, U+30A0, U+30FB,
U+A4FE-U+A4FF, U+A60D-U+A60F, U+A673, U+A67E, U+A6F2-U+A6F7, U+A874-U+A877, U+A8CE-U+A8CF,
U+A8F8-U+A8FA, U+A92E-U+A92F, U+A95F, U+A9C1-U+A9CD, U+A9DE-U+A9DF, U+AA5C-U+AA5F,
U+AADE-U+AADF, U+AAF0-U+AAF1, U+ABEB, U+FD3E-U+FD3F, U+FE10-U+FE19, U+FE30-U+FE52,
U+FE54-U+FE61, U+FE63, U+FE68, U+FE6A-U+FE6B, U+FF01-U+FF03, U+FF05-U+FF0A, U+FF0C-U+FF0F,
U+FF1A-U+FF1B, U+FF1F-U+FF20, U+FF3B-U+FF3D, U+FF3F, U+FF5B, U+FF5D, U+FF5F-U+FF65,
U+10100-U+10102, U+1039F, U+103D0, U+1056F, U+10857, U+1091F, U+1093F, U+10A50-U+10A58,
U+10A7F, U+10AF0-U+10AF6, U+10B39-U+10B3F, U+10B99-U+10B9C, U+11047-U+1104D, U+110BB-U+110BC,
U+110BE-U+110C1, U+11140-U+11143, U+11174-U+11175, U+111C5-U+111C8, U+111CD, U+11238-U+1123D,
U+114C6, U+115C1-U+115C9, U+11641-U+11643, U+12470-U+12474, U+16A6E-U+16A6F, U+16AF5,
U+16B37-U+16B3B, U+16B44, U+1BC9F
"""
NON_ASCII_PUNCTUATION_COUNT = 665
ASCII_PUNCTUATION = [c for c in range(0x21, 0x7F) if not chr(c).isalnum()]

NODE_READER = """
import c from %s;
import f from %s;
const out = {};
for (const [k, v] of c) out['C' + k] = [v];
for (const [k, v] of f) out['F' + k] = v;
process.stdout.write(JSON.stringify(out));
"""


def read_case_folding(package):
    """Returns {code point: [folded code points]} for statuses C and F."""
    base = os.path.join(os.path.abspath(package), "Case_Folding")
    paths = [json.dumps("file://" + os.path.join(base, s, "code-points.mjs")) for s in "CF"]
    script = NODE_READER % tuple(paths)
    raw = json.loads(
        subprocess.run(["node", "--input-type=module", "-e", script], check=True,
                       capture_output=True, text=True).stdout)
    folding = {}
    for key, value in raw.items():
        cp = int(key[1:])
        if cp in folding:
            sys.exit("code point U+%04X has both a C and an F entry" % cp)
        if not 1 <= len(value) <= 3:
            sys.exit("U+%04X folds to %d code points" % (cp, len(value)))
        folding[cp] = value
    return folding


def parse_ranges(text):
    ranges = []
    for item in text.replace("\n", " ").split(","):
        ends = [int(e.strip()[2:], 16) for e in item.strip().split("-")]
        ranges.append((ends[0], ends[-1]))
    for (a, b), (c, _) in zip(ranges, ranges[1:]):
        if not a <= b < c - 1:
            sys.exit("punctuation ranges out of order or adjacent at U+%04X" % c)
    return ranges


def utf8(cps):
    return "".join(chr(c) for c in cps).encode("utf-8")


def wrap(items, indent="    ", width=100):
    lines, line = [], indent
    for item in items:
        piece = item + ","
        if len(line) + len(piece) + 1 > width and line.strip():
            lines.append(line.rstrip())
            line = indent
        line += piece + " "
    if line.strip():
        lines.append(line.rstrip())
    return "\n".join(lines)


def write(path, text):
    with open(os.path.join(ROOT, path), "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def emit_case_fold(folding):
    keys = sorted(folding)
    pool, offsets = b"", []
    for cp in keys:
        offsets.append(len(pool))
        pool += utf8(folding[cp])
    offsets.append(len(pool))
    if len(pool) >= 65536:
        sys.exit("folding pool too large for 16-bit offsets")
    # Entries are grouped by 256-code-point block; a block's entries are found
    # through block_first and searched by their low byte alone.
    nblocks = (keys[-1] >> 8) + 1
    block_first = []
    i = 0
    for b in range(nblocks + 1):
        while i < len(keys) and (keys[i] >> 8) < b:
            i += 1
        block_first.append(i)
    text = [
        "// case_fold_data.inc: Unicode 15.1 full case folding (statuses C and F).",
        "// Generated by tools/gen_unicode_tables.py; do not edit.",
        "",
        "// %d entries. Entry k folds code point (block << 8) | case_fold_low[k], where"
        % len(keys),
        "// block is the one whose range [case_fold_block_first[block],",
        "// case_fold_block_first[block + 1]) holds k; its UTF-8 folding is",
        "// case_fold_bytes[case_fold_offset[k]] up to case_fold_offset[k + 1].",
        "inline constexpr int32_t case_fold_entries = %d;" % len(keys),
        "inline constexpr int32_t case_fold_blocks = %d;" % nblocks,
        "",
        "inline constexpr uint16_t case_fold_block_first[%d] = {" % (nblocks + 1),
        wrap(str(v) for v in block_first),
        "};",
        "",
        "inline constexpr uint8_t case_fold_low[%d] = {" % len(keys),
        wrap("0x%02X" % (cp & 0xFF) for cp in keys),
        "};",
        "",
        "inline constexpr uint16_t case_fold_offset[%d] = {" % (len(keys) + 1),
        wrap(str(v) for v in offsets),
        "};",
        "",
        "inline constexpr unsigned char case_fold_bytes[%d] = {" % len(pool),
        wrap("0x%02X" % b for b in pool),
        "};",
        "",
    ]
    write("src/foundation/case_fold_data.inc", "\n".join(text))
    fixture = ["# Unicode 15.1 full case folding, statuses C and F: code point; folded code points.",
               "# Generated by tools/gen_unicode_tables.py; do not edit."]
    for cp in keys:
        fixture.append("%04X; %s" % (cp, " ".join("%04X" % c for c in folding[cp])))
    write("tests/data/case_folding.txt", "\n".join(fixture) + "\n")


def emit_punctuation(ranges):
    count = sum(b - a + 1 for a, b in ranges)
    if count != NON_ASCII_PUNCTUATION_COUNT:
        sys.exit("non-ASCII punctuation has %d code points, expected %d"
                 % (count, NON_ASCII_PUNCTUATION_COUNT))
    text = [
        "// punct_data.inc: punctuation above U+007F, as CommonMark 0.30 defines it.",
        "// Generated by tools/gen_unicode_tables.py; do not edit.",
        "",
        "// Sorted, disjoint, inclusive ranges; %d code points in all." % count,
        "inline constexpr int32_t punct_range_count = %d;" % len(ranges),
        "inline constexpr int32_t punct_last = 0x%X;" % ranges[-1][1],
        "",
        "inline constexpr uint32_t punct_ranges[%d][2] = {" % len(ranges),
        wrap("{0x%04X, 0x%04X}" % r for r in ranges),
        "};",
        "",
    ]
    write("src/foundation/punct_data.inc", "\n".join(text))
    cps = ASCII_PUNCTUATION + [c for a, b in ranges for c in range(a, b + 1)]
    fixture = ["# Every punctuation code point of CommonMark 0.30 (%d), one a line." % len(cps),
               "# Generated by tools/gen_unicode_tables.py; do not edit."]
    fixture += ["%04X" % c for c in cps]
    write("tests/data/unicode_punctuation.txt", "\n".join(fixture) + "\n")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    emit_case_fold(read_case_folding(sys.argv[1]))
    emit_punctuation(parse_ranges(NON_ASCII_PUNCTUATION))


if __name__ == "__main__":
    main()
