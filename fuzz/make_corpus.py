#!/usr/bin/env python3
"""Writes seed corpora for the fuzz targets from the CommonMark 0.30 conformance examples.

Each seed is the example's Markdown behind the header bytes its target reads first
(option bits, a width, a feeding mode and a count of piece sizes), so seeds start out
as real documents. The tree target gets a few small programs instead.
"""
import json
import os
import sys

HEADERS = {
    "render": b"\x00\x00\x00",
    "feed": b"\x02\x00\x00",
    "roundtrip": b"\x00\x28",
}

# Opcodes of the tree target (see fuzz_tree.cpp).
NEW, SET, BEFORE, AFTER, REPLACE, PREPEND, APPEND, UNLINK, WALK, MERGE, CHECK, RENDER, FREE, \
    PARSE, READ = range(15)
DOC, PARA, TEXT, LINK, LIST, ITEM, EMPH, CUSTOM = 1, 8, 11, 19, 3, 4, 17, 7
LITERAL, URL = 6, 8  # attribute selectors


def text(s):
    b = s.encode("utf-8")
    return bytes([len(b)]) + b


def tree_seeds():
    renders = b"".join(bytes([RENDER, 0, 0, 0, 40, r]) for r in range(5))
    # Built by hand: a paragraph with two texts and a link whose text is its URL.
    build = bytes([1, NEW, DOC, NEW, PARA, NEW, TEXT, NEW, TEXT, NEW, LINK, NEW, TEXT,
                   APPEND, 0, 1, APPEND, 1, 2, APPEND, 1, 3, APPEND, 1, 4, APPEND, 4, 5])
    build += bytes([SET, 2, 0, 0, LITERAL]) + text("abc")
    build += bytes([SET, 3, 0, 0, LITERAL]) + text("def")
    build += bytes([SET, 4, 0, 0, URL]) + text("http://x")
    build += bytes([SET, 5, 0, 0, LITERAL]) + text("http://x")
    build += bytes([WALK, 0, 0, 0, 0, 0, 0]) + renders
    build += bytes([MERGE, 1, 0, CHECK, 0, 0, READ, 2, 0, FREE, 0, 0])
    # Parsed, then edited: parsed nodes moved under built ones and back.
    parsed = bytes([0, PARSE, 0]) + text("# Hi *there*\n\n- a\n- [b](/u 't')\n\n> q\n")
    parsed += bytes([NEW, CUSTOM, APPEND, 0, 2, PREPEND, 1, 3, REPLACE, 4, 5, UNLINK, 2, 0])
    parsed += renders + bytes([WALK, 0, 0, 3, 0, 1, 0, 2, 1, 2, CHECK, 1, 0, CHECK, 0, 0])
    lists = bytes([1, NEW, LIST, NEW, ITEM, NEW, ITEM, NEW, PARA, APPEND, 0, 1, APPEND, 0, 2,
                   APPEND, 1, 3, SET, 0, 0, 0xF0, 3, SET, 0, 0, 0, 1]) + renders
    return {"seed-build": build, "seed-parsed": parsed, "seed-lists": lists}


def render_seeds():
    """Deep containers around paragraphs with lazy lines (the shape byte repeats the first line)."""
    lazy = b"b\n" * 40 + b"c *d* e\n2\\. f\n"
    return {"seed-deep-%d" % i: b"\x00" + width + b"\xff" + prefix + b"\na\n" + lazy
            for i, (prefix, width) in enumerate([(b"- ", b"\x00"), (b">", b"\x14"),
                                                  (b"> 1. ", b"\x00"), (b"* > ", b"\x01")])}


# Documents for the extensions, behind a header whose option byte sets bit 6, so
# that an extension byte follows (every extension but front matter, see
# fuzz_input.h); front matter gets one of its own.
GFM_DOCS = [
    b"| a | b |\n| :- | -: |\n| 1 \\| 2 | `x\\|y` |\n\npara | with pipe\n",
    b"~~gone~~ and ~one~ but ~~~three~~~\n",
    b"- [ ] todo\n- [x] done\n  - [X] nested\n",
    b"see www.example.com, https://x.org/a_(b). and me@mail.example.org.\n[ www.hidden.com\n",
    b"text[^1] and [^note].\n\n[^1]: one\n[^note]: two\n    more\n",
    b"# Title\n\n## Title\n\n<script>x</script> <title>\n",
]
FRONT_MATTER = b"---\ntitle: x\n---\n# after\n"
EXTENSION_HEADERS = {
    "render": (b"\x40\xbf\x00\x00", b"\x40\x40\x00\x00"),
    "feed": (b"\x40\xbf\x00\x00", b"\x40\x40\x00\x00"),
    "roundtrip": (b"\x40\xbf\x00", b"\x40\x40\x28"),
}


def extension_seeds(target):
    gfm, front = EXTENSION_HEADERS[target]
    seeds = {"seed-gfm-%d" % i: gfm + doc for i, doc in enumerate(GFM_DOCS)}
    seeds["seed-front-matter"] = front + FRONT_MATTER
    return seeds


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
    for target in EXTENSION_HEADERS:
        for name, seed in extension_seeds(target).items():
            with open(os.path.join(out_dir, target, name), "wb") as f:
                f.write(seed)
    for name, seed in render_seeds().items():
        with open(os.path.join(out_dir, "render", name), "wb") as f:
            f.write(seed)
    tree_dir = os.path.join(out_dir, "tree")
    os.makedirs(tree_dir, exist_ok=True)
    for name, program in tree_seeds().items():
        with open(os.path.join(tree_dir, name), "wb") as f:
            f.write(program)


if __name__ == "__main__":
    main()
