#!/usr/bin/env python3
"""Builds and runs every C and C++ example of README.md and checks that each
prints what the README shows under it (the next ```text block). The examples
are read from the README itself, so they cannot drift from what is tested.

Usage: readme_examples.py --readme README.md --include DIR --library LIBVELLIX.A
       --cc CC --cxx CXX [--sanitize LIST]"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```([\w+-]*)\n(.*?)^```$", re.M | re.S)


def examples(readme):
    """(language, source, expected output) for each C or C++ block."""
    blocks = [(m.group(1), m.group(2)) for m in FENCE.finditer(readme)]
    found = []
    for i, (lang, text) in enumerate(blocks):
        if lang not in ("c", "cpp"):
            continue
        after = [(l, t) for l, t in blocks[i + 1:] if l in ("c", "cpp", "text")]
        if not after or after[0][0] != "text":
            raise SystemExit("README: the %s example is not followed by its output" % lang)
        expected = after[0][1]
        found.append((lang, text, expected))
    return found


def main():
    p = argparse.ArgumentParser()
    for name in ("readme", "include", "library", "cc", "cxx", "sanitize"):
        p.add_argument("--" + name, default="")
    args = p.parse_args()
    with open(args.readme, encoding="utf-8") as f:
        found = examples(f.read())
    langs = sorted({lang for lang, _, _ in found})
    if langs != ["c", "cpp"]:
        print("FAILED: README should show a C and a C++ example, has %r" % langs)
        return 1
    sanitize = (["-fsanitize=" + args.sanitize, "-fno-sanitize-recover=all"]
                if args.sanitize else [])
    failed = 0
    with tempfile.TemporaryDirectory(prefix="vellix-readme-") as work:
        for n, (lang, source, expected) in enumerate(found):
            src = os.path.join(work, "example%d.%s" % (n, lang))
            with open(src, "w", encoding="utf-8") as f:
                f.write(source)
            exe = os.path.join(work, "example%d" % n)
            if lang == "c":
                compile_cmd = [args.cc, "-std=c99"]
            else:
                compile_cmd = [args.cxx, "-std=c++17", "-fno-exceptions"]
            # A sanitized library needs the C++ half of the sanitizer run time.
            link = [args.cxx] if (lang == "cpp" or sanitize) else [args.cc]
            obj = exe + ".o"
            steps = [compile_cmd + ["-Wall", "-Wextra", "-Werror"] + sanitize +
                     ["-I", args.include, "-c", src, "-o", obj],
                     link + sanitize + [obj, args.library, "-o", exe]]
            for cmd in steps:
                done = subprocess.run(cmd, capture_output=True, text=True)
                if done.returncode != 0:
                    print("FAILED: %s example does not build:\n%s%s" %
                          (lang, " ".join(cmd) + "\n", done.stderr))
                    failed += 1
                    break
            else:
                done = subprocess.run([exe], capture_output=True, timeout=60)
                got = done.stdout.decode("utf-8", errors="replace")
                if done.returncode != 0 or got != expected:
                    print("FAILED: %s example exits %d and prints\n%r\nwhere the README shows\n%r"
                          % (lang, done.returncode, got, expected))
                    failed += 1
                else:
                    print("%s example: ok" % lang)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
