#!/usr/bin/python3
"""The shipped fonts still draw all they must after the build cut them.

- Inter and JetBrains Mono: every character that their source files cover.
- Material Symbols Outlined: every icon name of the source font still forms its ligature, since
  the service may name any icon at run time; and one weight only is left.

usage: font_coverage.py <built assets folder> <node_modules folder>
"""
import glob
import os
import sys

from fontTools.ttLib import TTFont

SOURCES = {
    "inter-regular": "@fontsource/inter/files/inter-latin-400-normal.woff2",
    "inter-medium": "@fontsource/inter/files/inter-latin-500-normal.woff2",
    "inter-semibold": "@fontsource/inter/files/inter-latin-600-normal.woff2",
    "jetbrains-mono-medium": "@fontsource/jetbrains-mono/files/jetbrains-mono-latin-500-normal.woff2",
    "material-symbols-outlined":
        "@fontsource-variable/material-symbols-outlined/files/material-symbols-outlined-latin-wght-normal.woff2",
}
ICONS = "material-symbols-outlined"

failures = []


def fail(message):
    failures.append(message)
    print("FAIL " + message)


def ligature_names(font):
    """Each ligature of the font as the text that forms it, with the glyph it forms."""
    cmap = font.getBestCmap()
    char_of = {}
    for code, glyph in sorted(cmap.items()):
        # Upper and lower case letters share glyphs: names are spelt in lower case.
        if glyph not in char_of or char_of[glyph].isupper():
            char_of[glyph] = chr(code)
    names = {}
    for lookup in font["GSUB"].table.LookupList.Lookup:
        for sub in lookup.SubTable:
            if sub.LookupType == 7:
                sub = sub.ExtSubTable
            if getattr(sub, "LookupType", None) != 4:
                continue
            for first, ligatures in sub.ligatures.items():
                for ligature in ligatures:
                    parts = [first] + list(ligature.Component)
                    if all(p in char_of for p in parts):
                        names["".join(char_of[p] for p in parts)] = ligature.LigGlyph
    return names


def main():
    assets, modules = sys.argv[1], sys.argv[2]
    for name, source in SOURCES.items():
        built = glob.glob(os.path.join(assets, name + "-*.woff2"))
        if len(built) != 1:
            fail(f"{name}: {len(built)} built files")
            continue
        original, cut = TTFont(os.path.join(modules, source)), TTFont(built[0])
        if name != ICONS:
            lost = set(original.getBestCmap()) - set(cut.getBestCmap())
            if lost:
                fail(f"{name}: lost characters {''.join(sorted(map(chr, lost)))!r}")
            else:
                print(f"ok   {name}: all {len(original.getBestCmap())} characters")
            continue
        before, after = ligature_names(original), ligature_names(cut)
        lost = sorted(set(before) - set(after))
        empty = sorted(n for n, g in after.items() if cut["glyf"][g].numberOfContours == 0)
        if len(before) < 1000:
            fail(f"{name}: only {len(before)} icon names read from the source")
        if lost:
            fail(f"{name}: {len(lost)} icon names lost, e.g. {lost[:10]}")
        elif empty:
            fail(f"{name}: {len(empty)} icons drawn empty, e.g. {empty[:10]}")
        else:
            print(f"ok   {name}: all {len(before)} icon names form their icon")
        if "fvar" in cut:
            fail(f"{name}: still variable")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
