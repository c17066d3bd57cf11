#!/usr/bin/python3
"""Builds one TrueType font from the web-font subsets of a typeface.

Usage: make_font.py OUT.ttf IN1.woff [IN2.woff ...]
The subsets (latin, latin-ext, ...) are decompressed and merged so that the
embedded face covers every character any of them carries.
"""
import os
import sys
import tempfile

from fontTools import merge
from fontTools.ttLib import TTFont


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    out, sources = argv[1], argv[2:]
    with tempfile.TemporaryDirectory() as tmp:
        plain = []
        for i, src in enumerate(sources):
            font = TTFont(src)
            font.flavor = None
            path = os.path.join(tmp, f"{i}.ttf")
            font.save(path)
            plain.append(path)
        merged = merge.Merger().merge(plain) if len(plain) > 1 else TTFont(plain[0])
        partial = out + ".part"
        merged.save(partial)
        os.replace(partial, out)


if __name__ == "__main__":
    main(sys.argv)
