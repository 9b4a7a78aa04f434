#!/usr/bin/env python3
"""Writes seed corpora for the fuzz targets from the CommonMark 0.30 conformance examples.

Each seed is the example's Markdown behind the header bytes its target reads first
(option bits and a width or a split count), so seeds start out as real documents.
"""
import json
import os
import sys

HEADERS = {
    "render": b"\x00\x00",
    "feed": b"\x02\x00",
    "roundtrip": b"\x00\x28",
}


def main():
    examples_path, out_dir = sys.argv[1], sys.argv[2]
    with open(examples_path, encoding="utf-8") as f:
        examples = json.load(f)
    for target, header in HEADERS.items():
        target_dir = os.path.join(out_dir, target)
        os.makedirs(target_dir, exist_ok=True)
        for ex in examples:
            path = os.path.join(target_dir, "example-%03d" % ex["number"])
            with open(path, "wb") as f:
                f.write(header + ex["markdown"].encode("utf-8"))
    tree_dir = os.path.join(out_dir, "tree")
    os.makedirs(tree_dir, exist_ok=True)
    # A paragraph with two texts under a document, then a check and a render.
    with open(os.path.join(tree_dir, "seed-build"), "wb") as f:
        f.write(bytes([0, 1, 0, 8, 0, 11, 0, 11, 6, 0, 1, 6, 1, 2, 1, 2, 0, 0, 3, 97, 98, 99,
                       9, 0, 0, 10, 0, 0, 11, 0, 0, 0, 0, 0]))


if __name__ == "__main__":
    main()
