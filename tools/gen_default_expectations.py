#!/usr/bin/env python3
"""Writes tests/data/default-options-expectations.json.

The conformance examples expect raw HTML and every destination to reach the
output. With default options vellix is safe instead: raw HTML becomes a comment
saying it was omitted, and script-capable destinations become empty. For every
example whose default rendering differs, this records the safe rendering with
the reason, after checking that the two renderings differ in nothing but those
replacements.

Usage: gen_default_expectations.py VELLIX_TOOL EXAMPLES_JSON OUT_JSON
"""
import json
import re
import subprocess
import sys

OMITTED = "<!-- raw HTML omitted -->"


def render(tool, markdown, *flags):
    return subprocess.run([tool, *flags], input=markdown.encode(), capture_output=True,
                          check=True).stdout.decode()


def only_suppressed(safe, unsafe):
    """True when unsafe equals safe with each omission standing for some raw HTML
    and each empty href or src standing for some destination."""
    pattern = ""
    for piece in re.split(r'(<!-- raw HTML omitted -->|(?:href|src)="")', safe):
        if piece == OMITTED:
            pattern += r"(.+?)"
        elif piece in ('href=""', 'src=""'):
            pattern += piece[:-1] + r'[^"]*"'
        else:
            pattern += re.escape(piece)
    return re.fullmatch(pattern, unsafe, re.S) is not None


def main():
    tool, examples_path, out_path = sys.argv[1:4]
    with open(examples_path, encoding="utf-8") as f:
        examples = json.load(f)
    out = []
    for ex in examples:
        safe = render(tool, ex["markdown"])
        if safe == ex["html"]:
            continue
        unsafe = render(tool, ex["markdown"], "--allow-unsafe")
        if unsafe != ex["html"] or not only_suppressed(safe, unsafe):
            sys.exit("example %d differs by more than suppression" % ex["number"])
        reasons = []
        if OMITTED in safe:
            reasons.append("raw HTML is omitted without VELLIX_OPT_ALLOW_UNSAFE")
        if 'href=""' in safe or 'src=""' in safe:
            reasons.append("a script-capable destination is dropped without VELLIX_OPT_ALLOW_UNSAFE")
        out.append({"number": ex["number"], "section": ex["section"],
                    "reason": "; ".join(reasons), "html": safe})
    with open(out_path, "w", encoding="utf-8") as f:
        json.dump(out, f, indent=1, ensure_ascii=False)
        f.write("\n")
    print("%d examples render differently with default options" % len(out))


if __name__ == "__main__":
    main()
