#!/usr/bin/env python3
"""Checks that vellix(3) shows every function that vellix.h exports, with the
header's signature, so that the manual cannot fall behind the header.

Usage: check_manual.py vellix.h vellix.3.md"""
import re
import sys


def normalized(text):
    text = re.sub(r"\s+", " ", text)
    return re.sub(r"\s*([(),*])\s*", r"\1", text).strip()


def main():
    header, manual = (open(p, encoding="utf-8").read() for p in sys.argv[1:3])
    header = re.sub(r"/\*.*?\*/", " ", header, flags=re.S)
    header = re.sub(r"^\s*#.*$", " ", header, flags=re.M)
    signatures = [normalized(m) for m in re.findall(r"VELLIX_EXPORT\s+([^;]*);", header)]
    if len(signatures) < 10:
        print("FAILED: found only %d exported functions in the header" % len(signatures))
        return 1
    shown = normalized(manual)
    missing = [s for s in signatures if s + ";" not in shown]
    for s in missing:
        print("vellix(3) does not show: %s;" % s)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
