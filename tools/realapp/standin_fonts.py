"""Writes the stand-in fonts that WPF needs under Wine: Debian's free fonts
renamed to the Windows families the app and WPF ask for.

WPF ends the process when a character has no font at all and no "Arial"
exists, and it finds only fonts listed in the registry; the caller copies
these files into C:\\windows\\Fonts and registers them.

Usage: standin_fonts.py OUTDIR   (prints one "file<TAB>registry name" a line)
"""
import os
import sys

from fontTools.ttLib import TTFont

LIB = "/usr/share/fonts/truetype/liberation2"
SYMBOLA = "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf"

# (source, family, style, file name)
FACES = []
for family, prefix in (("Segoe UI", "segoeui"), ("Arial", "arial")):
    for style, suffix, src in (("Regular", "", "Regular"), ("Bold", "b", "Bold"),
                               ("Italic", "i", "Italic"), ("Bold Italic", "z", "BoldItalic")):
        FACES.append((f"{LIB}/LiberationSans-{src}.ttf", family, style, f"{prefix}{suffix}.ttf"))
FACES.append((SYMBOLA, "Segoe UI Symbol", "Regular", "seguisym.ttf"))
FACES.append((SYMBOLA, "Segoe UI Emoji", "Regular", "seguiemj.ttf"))


def rename(src, family, style, dest):
    font = TTFont(src)
    full = family if style == "Regular" else f"{family} {style}"
    postscript = full.replace(" ", "")
    names = font["name"]
    # Drop typographic names so that the legacy ones below are the only family.
    names.names = [n for n in names.names if n.nameID not in (16, 17, 21, 22)]
    for record in list(names.names):
        value = {1: family, 2: style, 3: f"Norvane stand-in: {full}", 4: full, 6: postscript}.get(record.nameID)
        if value is not None:
            record.string = value
    for nid, value in ((1, family), (2, style), (4, full), (6, postscript)):
        names.setName(value, nid, 3, 1, 0x409)
    font.save(dest)
    return full


def main(out):
    os.makedirs(out, exist_ok=True)
    for src, family, style, name in FACES:
        dest = os.path.join(out, name)
        full = rename(src, family, style, dest + ".tmp")
        os.replace(dest + ".tmp", dest)
        print(f"{name}\t{full} (TrueType)")


if __name__ == "__main__":
    main(sys.argv[1])
