#!/usr/bin/python3
# Cuts the page's font: Noto Sans Mono CJK JP from Debian's fonts-noto-cjk,
# reduced to the characters the program can show, as WOFF2 at 256 units per
# em, with line metrics of exactly one em and every advance half an em or
# one, and its licence text beside it. (Its CFF outlines stay: in TrueType
# quadratics the file is a twentieth smaller, but an unhinted TrueType font
# goes to FreeType's autohinter, which moves glyphs a pixel off the cells in
# WebKit and Firefox.)
#
#   subset.py --font TTC --face NAME --out FONT.woff2 --licence-from COPYRIGHT
#             --licence-out LICENCE.txt --fixed-forms HEADER
#             --texts TEXT.txt...
#
# The characters: every quoted text in the program's text tables (as written
# and as they come back from Shift-JIS), the fixed forms the converter puts
# out (quoted in HEADER as \x escapes), and printable ASCII (any typed key may
# be echoed). Only the program's screen is drawn in this font; the page's own
# words are in the system's fonts.
# Needs Debian's python3-fonttools and python3-brotli.
import argparse
import re
import sys

from fontTools import subset
from fontTools.misc.roundTools import otRound
from fontTools.ttLib import TTCollection
from fontTools.ttLib.scaleUpem import scale_upem

# Units per em of the cut font: coarser outlines take fewer bytes. At 256 no
# point moves more than 1/512 em (a sixth of a pixel in 80 px text, nothing to
# be seen in the kanji); half an em, a half-width cell, is still a whole 128
# units.
UPEM = 256

QUOTED = re.compile(r'"((?:[^"\\]|\\.)*)"')
ESCAPE = re.compile(r'\\(x[0-9A-Fa-f]{2}|.)')


def text_characters(path):
    """Characters of every quoted text of a text table, escapes left out."""
    found = set()
    with open(path, encoding='utf-8') as f:
        for line in f:
            if line.lstrip().startswith('#'):
                continue
            for m in QUOTED.finditer(line):
                # \r, \n and raw bytes are controls, not characters to draw.
                plain = ESCAPE.sub('', m.group(1))
                found.update(plain)
                # What the terminal gets back from Shift-JIS, should it differ.
                try:
                    found.update(plain.encode('cp932').decode('cp932'))
                except UnicodeError:
                    sys.exit(f'{path}: no Shift-JIS form for {plain!r}')
    return found


def fixed_forms(path):
    """The converter's own output forms: string constants of \\x escapes."""
    found = set()
    with open(path, encoding='utf-8') as f:
        source = f.read()
    for m in re.finditer(r'string_view\s+k\w+\s*=\s*"((?:\\x[0-9A-Fa-f]{2}|[^"\\])*)"', source):
        raw = re.sub(r'\\x([0-9A-Fa-f]{2})', lambda h: chr(int(h.group(1), 16)), m.group(1))
        found.update(raw.encode('latin-1').decode('utf-8'))
    if not found:
        sys.exit(f'{path}: no fixed forms found')
    return found


def licence_text(debian_copyright, font):
    """The font's copyright notice and the SIL OFL 1.1 from Debian's copyright file."""
    with open(debian_copyright, encoding='utf-8') as f:
        lines = f.read().split('\n')
    # The stand-alone licence paragraph, not the field of a Files paragraph.
    body = []
    for at, line in enumerate(lines):
        if line == 'License: SIL-1.1' and (at == 0 or lines[at - 1] == ''):
            for text in lines[at + 1:]:
                if not text.startswith(' '):
                    break
                body.append('' if text == ' .' else text[1:])
            break
    if not body:
        sys.exit(f'{debian_copyright}: no text of the SIL Open Font License 1.1')
    name = font['name']
    notice = name.getDebugName(0)
    family = name.getDebugName(4)
    return (f'{family}\n{notice}\n\n'
            f'The file beside this one is a subset of {family} (Regular), from Debian\'s\n'
            'fonts-noto-cjk package, cut to the characters this program can show.\n'
            'It is licensed under the SIL Open Font License, Version 1.1:\n\n' + '\n'.join(body).rstrip() + '\n')


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--font', required=True)
    p.add_argument('--face', required=True)
    p.add_argument('--out', required=True)
    p.add_argument('--licence-from', required=True)
    p.add_argument('--licence-out', required=True)
    p.add_argument('--fixed-forms', required=True)
    p.add_argument('--texts', nargs='+', required=True)
    args = p.parse_args()

    chars = {chr(c) for c in range(0x20, 0x7F)}
    for path in args.texts:
        chars |= text_characters(path)
    chars |= fixed_forms(args.fixed_forms)

    faces = [f for f in TTCollection(args.font).fonts if f['name'].getDebugName(4) == args.face]
    if not faces:
        sys.exit(f'{args.font}: no face {args.face}')
    font = faces[0]
    cmap = font.getBestCmap()
    # Every character the program can show must be there.
    missing = sorted(c for c in chars if ord(c) not in cmap)
    if missing:
        sys.exit(f'{args.face} lacks {" ".join(f"U+{ord(c):04X}" for c in missing)}')

    # The glyphs for a character followed by a variation selector, only for
    # the selectors the texts hold (none so far): others are never drawn.
    for table in font['cmap'].tables:
        if table.format == 14:
            table.uvsDict = {sel: seqs for sel, seqs in table.uvsDict.items() if chr(sel) in chars}

    options = subset.Options()
    options.flavor = 'woff2'
    # A terminal cell takes no kerning, ligatures or trimmed punctuation.
    options.layout_features = []
    # Hints and subroutines cost more bytes than they give at these sizes.
    options.hinting = False
    options.desubroutinize = True
    options.drop_tables += ['vhea', 'vmtx', 'VORG', 'GPOS', 'GSUB']
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6, 7, 13, 14]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(ord(c) for c in chars))
    subsetter.subset(font)
    upem = font['head'].unitsPerEm
    scale_upem(font, UPEM)

    # Half an em or a whole one, exactly, or the grid's cells drift.
    widths = {advance for advance, _ in font['hmtx'].metrics.values()}
    if not widths <= {UPEM / 2, UPEM}:
        sys.exit(f'advances {sorted(widths)} of {UPEM} units are not all half an em or one')

    # One em per line: the ideographic em box (880 up, 120 down of 1000), which
    # the full-width frame pieces fill, so the frame's lines join from row to
    # row. The same figures in every table, as each platform reads another.
    # Rounded as the outlines were, so the pieces still reach both edges.
    ascent, descent = otRound(880 * UPEM / upem), -otRound(-120 * UPEM / upem)
    if ascent + descent != UPEM:
        sys.exit(f'the em box, {ascent} up and {descent} down, is not {UPEM} units')
    font['hhea'].ascent, font['hhea'].descent, font['hhea'].lineGap = ascent, -descent, 0
    os2 = font['OS/2']
    os2.version = max(os2.version, 4)
    os2.sTypoAscender, os2.sTypoDescender, os2.sTypoLineGap = ascent, -descent, 0
    os2.usWinAscent, os2.usWinDescent = ascent, descent
    os2.fsSelection |= 1 << 7  # USE_TYPO_METRICS

    licence = licence_text(args.licence_from, font)
    font.flavor = 'woff2'
    # The source's dates, not the hour of the build: the same sources cut
    # the same bytes (and a cache name made from the site stays put).
    font.recalcTimestamp = False
    font.save(args.out)
    with open(args.licence_out, 'w', encoding='utf-8') as f:
        f.write(licence)


if __name__ == '__main__':
    main()
